/*
 * Writes each logged call as two lines, one compact and one readable, to two temporary files, and
 * later copies them to the summary, to a file of their own or to JSON. Take gathers lines in
 * memory and passes them to WriteOut in batches; Finish writes what is left and lists the handles
 * still alive. WriteSummary, WriteFile and WriteJson open the temporary files afresh, so Finish
 * has to come before them, or the last lines and the handles alive would be missing.
 */
#include "calls/CallLog.h"

#include "HostTable.h"
#include "calls/CallDecode.h"
#include "calls/CallText.h"
#include "session/ErrorCodes.h"
#include "util/AtomicFile.h"

#include <atomic>
#include <iterator>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#if defined(_WIN32)
#  include <process.h>
#  define getpid _getpid
#else
#  include <unistd.h>
#endif

namespace host {
namespace calls {

namespace {

namespace fs = std::filesystem;

// A name of the temporary folder this process has not used.
std::string TemporaryPath(const char* what)
{
    // The process id keeps processes apart and the counter keeps names within one process apart:
    // in process 4321 the first log gets zarik-host-calls-4321-0.json and
    // zarik-host-calls-4321-1.txt.
    static std::atomic<unsigned> made{0};
    const std::string name = std::string("zarik-host-calls-") + std::to_string((long)getpid()) + "-" +
                             std::to_string(made++) + "." + what;
    return (fs::temp_directory_path() / name).u8string();
}

// Lines written out a batch at a time.
constexpr size_t WriteOutAt = 1 << 20;

std::string EntryTitle(int entry)
{
    if (entry == GSRootAllocate || entry == GSRootFree)
        return std::string("GSRoot ") + GSRootName(entry);
    const char* name = api::EntryName(entry);
    return std::to_string(entry) + " " + (name != nullptr ? name : "entry");
}

std::string Padded(const std::string& text, size_t width, bool right)
{
    // Text as wide as the column or wider is kept whole, which also keeps the subtraction below
    // from wrapping around.
    if (text.size() >= width)
        return text;
    return right ? std::string(width - text.size(), ' ') + text : text + std::string(width - text.size(), ' ');
}

}  // namespace

std::set<int> ParseCallEntries(const std::string& list)
{
    std::set<int> entries;
    size_t from = 0;
    while (from <= list.size()) {
        // With no comma left, find gives npos and min turns it into the list's end. For
        // "144,FreeHandle" the words end at 3 and 14, and from becomes 15, which ends the loop. An
        // empty word, as after a trailing comma, is refused below.
        const size_t comma = std::min(list.find(',', from), list.size());
        const std::string word = list.substr(from, comma - from);
        from = comma + 1;
        if (word == "AllocateHandle") {
            entries.insert(GSRootAllocate);
            continue;
        }
        if (word == "FreeHandle") {
            entries.insert(GSRootFree);
            continue;
        }
        int number = -1;
        // At most three digits, so stoi cannot overflow. A longer number such as "0144" is looked
        // up as a name instead.
        if (!word.empty() && word.size() <= 3 && word.find_first_not_of("0123456789") == std::string::npos) {
            number = std::stoi(word);
        } else {
            for (int entry = 0; entry < API_HostTableSize; ++entry) {
                const char* name = api::EntryName(entry);
                if (name != nullptr && word == name)
                    number = entry;
            }
        }
        if (number < 0 || number >= API_HostTableSize || api::EntryName(number) == nullptr)
            throw std::runtime_error("no host entry " + (word.size() <= 64 ? "\"" + word + "\"" : "\"" + word.substr(0, 40) + "...\"") +
                                     " (an entry's number or name, AllocateHandle or FreeHandle)");
        entries.insert(number);
    }
    return entries;
}

CallLog::CallLog(CallLogOptions given)
    : options(std::move(given)), compactPath(TemporaryPath("json")), readablePath(TemporaryPath("txt"))
{
    compactFile.open(fs::u8path(compactPath), std::ios::binary | std::ios::trunc);
    readableFile.open(fs::u8path(readablePath), std::ios::binary | std::ios::trunc);
    if (!compactFile || !readableFile)
        throw std::runtime_error(fs::u8path(compactPath).parent_path().u8string() +
                                 ": cannot write the call log's files there");
}

CallLog::~CallLog()
{
    compactFile.close();
    readableFile.close();
    // With an error code remove reports failure without throwing, as a destructor needs. The files
    // are closed first, since Windows may refuse to remove open ones.
    std::error_code ignored;
    fs::remove(fs::u8path(compactPath), ignored);
    fs::remove(fs::u8path(readablePath), ignored);
}

void CallLog::WriteOut(std::string& pending, std::ofstream& file)
{
    file.write(pending.data(), (std::streamsize)pending.size());
    pending.clear();
    if (!file)
        throw std::runtime_error("the call log's file cannot be written (is the temporary folder full?)");
}

void CallLog::Take(const CallTape& tape, const TapeCall& call)
{
    // Calls left out here count neither in logged nor in the table.
    if (!options.entries.empty() && options.entries.count(call.entry) == 0)
        return;
    ++logged;
    AppendLines(compact, readable, tape, call);
    // CopyLines later splits the files at these newlines.
    compact += '\n';
    readable += '\n';
    if (options.table) {
        EntryFigures& entry = figures[call.entry];
        ++entry.calls;
        // AllocateHandle fails with a 0 handle. FreeHandle's result is a handle number too, so
        // only entries from 0 up have theirs compared with NoError.
        const bool failed = call.entry == GSRootAllocate ? call.result == 0 : call.entry >= 0 && call.result != NoError;
        entry.errors += failed ? 1 : 0;
        entry.seconds += call.seconds;
    }
    if (compact.size() >= WriteOutAt)
        WriteOut(compact, compactFile);
    if (readable.size() >= WriteOutAt)
        WriteOut(readable, readableFile);
}

void CallLog::Finish(CallTape& tape)
{
    // The flush comes first because the tape's last calls still have to pass through Take, which
    // adds to the texts written out next.
    tape.Flush();
    WriteOut(compact, compactFile);
    WriteOut(readable, readableFile);
    compactFile.flush();
    readableFile.flush();
    size_t count = 0;
    std::string lines;
    for (size_t n = 0; n < tape.Handles().size(); ++n)
        if (tape.Handles()[n].freedBy == 0) {
            ++count;
            // Handles are numbered from 1, since 0 stands for null: the one at index 0 is h1.
            lines.append("  ").append(HandleSourceText(tape, (UInt32)n + 1)).append("\n");
        }
    if (count != 0)
        alive = "handles alive at the end (" + std::to_string(count) + "):\n" + lines;
}

void CallLog::CopyLines(const std::string& path, const std::function<void(const std::string& line)>& each) const
{
    std::ifstream in(fs::u8path(path), std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        each(line);
}

void CallLog::WriteSummary(std::ostream& out) const
{
    out << "host calls (" << logged << "):";
    if (options.file) {
        out << " in " << *options.file << "\n";
    } else {
        out << "\n";
        std::string lines;
        CopyLines(readablePath, [&](const std::string& line) {
            lines.append("  ").append(line).append("\n");
            // Indented lines go out in batches, so a long log is not held in memory whole.
            if (lines.size() >= WriteOutAt) {
                out << lines;
                lines.clear();
            }
        });
        out << lines;
    }
    out << alive;
    if (!options.table)
        return;
    out << "host calls by entry (the times differ from run to run):\n";
    out << "  " << Padded("entry", 36, false) << Padded("calls", 10, true) << Padded("errors", 10, true)
        << Padded("time (ms)", 12, true) << "\n";
    // The entries in number order, then GSRoot's AllocateHandle and FreeHandle.
    std::vector<std::pair<int, EntryFigures>> rows(figures.lower_bound(0), figures.end());
    // GSRoot's entries sort below 0, and walking backwards from there takes the one nearest 0
    // first.
    for (auto gsroot = std::make_reverse_iterator(figures.lower_bound(0)); gsroot != figures.rend(); ++gsroot)
        rows.push_back(*gsroot);
    for (const auto& [entry, figure] : rows) {
        char time[32];
        std::snprintf(time, sizeof time, "%.3f", figure.seconds * 1e3);
        out << "  " << Padded(EntryTitle(entry), 36, false) << Padded(std::to_string(figure.calls), 10, true)
            << Padded(std::to_string(figure.errors), 10, true) << Padded(time, 12, true) << "\n";
    }
}

void CallLog::WriteFile() const
{
    if (!options.file)
        return;
    WriteFileAtomically(*options.file, [this](std::ostream& out) {
        std::ifstream in(fs::u8path(readablePath), std::ios::binary);
        // Inserting an empty stream buffer sets the output's failbit, so with no calls logged the
        // copy is skipped.
        if (logged != 0)
            out << in.rdbuf();
        out << alive;
    });
}

void CallLog::WriteJson(JsonWriter& out) const
{
    out.BeginObject();
    out.Key("calls");
    out.BeginArray();
    // Each compact line becomes one JSON string; the handles alive and the table are not written
    // here.
    CopyLines(compactPath, [&out](const std::string& line) { out.String(line); });
    out.EndArray();
    out.EndObject();
}

}  // namespace calls
}  // namespace host
