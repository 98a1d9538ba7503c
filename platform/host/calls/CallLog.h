// The call log of `run --calls`, on disk as it is made: the tape hands over
// each call once it is complete (CallTape::SetSink), and its two lines, the
// summary's and result.json's, go to two files of the system's temporary
// folder at once, so that a run of a million elements logs in bounded
// memory. When the run is over the summary and result.json take the lines in
// from there; the files go with the log.
//
// Like strace, the log can be limited to some entries (by number or name;
// AllocateHandle and FreeHandle for GSRoot's handle events), its readable
// lines written to a file of their own instead of the summary, and summed
// up as a table of each entry's calls, errors and time. The times differ
// from run to run: only the table holds them, which no compared output has.
#ifndef ZARIK_HOST_CALLS_CALL_LOG_H
#define ZARIK_HOST_CALLS_CALL_LOG_H

#include "calls/CallTape.h"
#include "util/JsonWriter.h"

#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>

namespace host {
namespace calls {

struct CallLogOptions {
    std::set<int>              entries;  // the entries logged (GSRootAllocate, GSRootFree too); empty: all
    std::optional<std::string> file;     // the readable lines' own file, instead of the summary
    bool                       table = false;  // the table of calls, errors and time per entry
};

// "144,ACAPI_Element_Change,AllocateHandle" as the entries' numbers; throws
// std::runtime_error naming what is no entry of the host table.
std::set<int> ParseCallEntries(const std::string& list);

class CallLog {
public:
    // Throws std::runtime_error when the temporary files cannot be made.
    explicit CallLog(CallLogOptions options);
    ~CallLog();
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;

    // The tape's sink.
    void Take(const CallTape& tape, const TapeCall& call);
    // The run is over: the tape's last calls and the handles left alive.
    void Finish(CallTape& tape);

    // The summary's part: "host calls (N):" and every line (or where they
    // are), the handles alive at the end, and the table when asked for.
    void WriteSummary(std::ostream& out) const;
    // The lines' own file, when one was asked for. Throws std::runtime_error.
    void WriteFile() const;
    // result.json's "hostCalls": {"calls": [compact line, ...]}.
    void WriteJson(JsonWriter& out) const;

private:
    struct EntryFigures {
        long long calls = 0;
        long long errors = 0;
        double    seconds = 0;
    };

    void WriteOut(std::string& pending, std::ofstream& file);
    void CopyLines(const std::string& path, const std::function<void(const std::string& line)>& each) const;

    CallLogOptions                 options;
    std::string                    compactPath, readablePath;
    std::ofstream                  compactFile, readableFile;
    std::string                    compact, readable;  // lines not yet written out
    long long                      logged = 0;
    std::string                    alive;  // "handles alive at the end" and its lines
    std::map<int, EntryFigures>    figures;
};

}  // namespace calls
}  // namespace host

#endif
