/*
 * Turns the calls on a session's tape into rows of text and answers ranges of those rows as JSON.
 * Take appends the finished calls on the module's thread, while Answer and Count read them from
 * other threads under the same mutex. ReadCallQuery checks a request's parameters and fills the
 * query that Answer works from. Rows are only ever appended, so a row's position stays valid and
 * the result of the last filter can be extended instead of built again.
 */
#include "serve/CallRows.h"

#include "HostTable.h"
#include "calls/CallDecode.h"
#include "calls/CallText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace host {

namespace {

// A whole number of the parameter named; false with why.
bool ReadNumber(const std::map<std::string, std::string>& parameters, const char* name, long long low,
                long long high, long long* value, std::string* why)
{
    // A missing parameter counts as success and leaves *value alone, so the value the caller put
    // there serves as the default.
    const auto found = parameters.find(name);
    if (found == parameters.end())
        return true;
    const std::string& text = found->second;
    char* end = nullptr;
    errno = 0;
    // For an empty text end stays null, which is why text.empty() is tested before *end. "12x"
    // stops at the x and is refused, a number too large for long long sets errno, and the isspace
    // test refuses the leading blanks strtoll would skip.
    const long long read = text.empty() ? 0 : std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || read < low || read > high || std::isspace((unsigned char)text[0])) {
        *why = std::string("the parameter ") + name + " is " + (text.empty() ? "empty" : "\"" + text + "\"") +
               ": it must be a whole number from " + std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    *value = read;
    return true;
}

std::string Lowered(std::string text)
{
    // The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
    for (char& c : text)
        c = (char)std::tolower((unsigned char)c);
    return text;
}

// Negative numbers are looked up among the GSRoot names, the others among the host's entries. The
// result is never null: a number without a name gives "entry".
const char* NameOf(Int16 entry)
{
    const char* name = entry >= 0 ? api::EntryName(entry) : calls::GSRootName(entry);
    return name != nullptr ? name : "entry";
}

// Whether the line names the element of plan index: "index=N" (a header)
// or "elemIndex=N" (a list of elements).
bool NamesElement(const std::string& line, Int32 index)
{
    const std::string number = std::to_string(index);
    // Searches the part both spellings share and steps 5 characters on, the length of "ndex=",
    // after each miss. For element 12 "index=12," matches, while "index=123" does not, because a
    // digit follows the number.
    for (size_t at = line.find("ndex="); at != std::string::npos; at = line.find("ndex=", at + 5)) {
        if (at == 0 || (line[at - 1] != 'i' && line[at - 1] != 'I'))
            continue;
        const size_t digits = at + 5;
        if (line.compare(digits, number.size(), number) == 0 &&
            (digits + number.size() == line.size() || !std::isdigit((unsigned char)line[digits + number.size()])))
            return true;
    }
    return false;
}

}  // namespace

// Fields whose parameter is absent keep the query's defaults. After a false result the query may
// be partly filled and should not be used.
bool ReadCallQuery(const std::map<std::string, std::string>& parameters, CallQuery* query, std::string* why)
{
    long long from = 0, count = (long long)query->count, step = 0;
    if (!ReadNumber(parameters, "from", 0, INT32_MAX, &from, why) ||
        !ReadNumber(parameters, "count", 0, (long long)CallRowsLimit, &count, why))
        return false;
    query->from = (size_t)from;
    query->count = (size_t)count;
    const auto stepText = parameters.find("step");
    // An empty step means any step, while an empty from or count is refused by ReadNumber.
    if (stepText != parameters.end() && !stepText->second.empty()) {
        if (!ReadNumber(parameters, "step", -1, INT32_MAX, &step, why))
            return false;
        query->step = (Int32)step;
    }
    // The assignment below tells the two names apart by their second letter, 'n' in entry and 'l'
    // in element, so a third name would need another test.
    for (const char* name : {"entry", "element"}) {
        const auto found = parameters.find(name);
        if (found == parameters.end())
            continue;
        if (found->second.size() > 200) {
            *why = std::string("the parameter ") + name + " is longer than 200 characters";
            return false;
        }
        (name[1] == 'n' ? query->entry : query->element) = found->second;
    }
    return true;
}

// Takes over what the tape and the plan have gained since the last call. The positions taken and
// idsTaken are used outside the lock, so only one thread may call this.
bool CallRows::Take(const calls::CallTape& tape, const Plan& plan)
{
    const auto& tapeCalls = tape.Calls();
    std::vector<Row> fresh;
    for (; taken < tapeCalls.size(); ++taken) {
        const calls::TapeCall& call = tapeCalls[taken];
        // The loop stops without counting this call, so the next Take starts with it again and
        // rows stay in the tape's order. Calls with a negative entry number are not held back.
        if (call.entry >= 0 && !call.returned)
            break;
        fresh.push_back({call.step, call.entry, calls::ReadableCall(tape, call)});
    }
    std::vector<std::pair<std::string, Int32>> ids;
    for (; idsTaken < plan.Elements().size(); ++idsTaken)
        ids.emplace_back(plan.Elements()[idsTaken].id, plan.Elements()[idsTaken].index);
    // The lines and ids are built before the lock is taken, so readers wait only while they are
    // appended.
    std::lock_guard<std::mutex> lock(mutex);
    for (auto& id : ids)
        indexOf.emplace(std::move(id.first), id.second);  // the first of an id, as the plan's look-ups
    rows.insert(rows.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    return !fresh.empty();
}

size_t CallRows::Count() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return rows.size();
}

bool CallRows::Passes(const Row& row, const CallQuery& query, Int32 index) const
{
    if (query.step && row.step != *query.step)
        return false;
    if (!query.entry.empty()) {
        // A query of digits must equal the whole number, so "5" finds entry 5 and not 55. Anything
        // else is searched for inside the name, regardless of case.
        const bool number = std::all_of(query.entry.begin(), query.entry.end(), [](char c) { return std::isdigit((unsigned char)c); });
        if (number ? std::to_string(row.entry) != query.entry
                   : Lowered(NameOf(row.entry)).find(Lowered(query.entry)) == std::string::npos)
            return false;
    }
    return query.element.empty() || NamesElement(row.line, index);
}

Json CallRows::Answer(const CallQuery& query) const
{
    std::lock_guard<std::mutex> lock(mutex);
    Json answer = {{"recorded", recorded}, {"count", rows.size()}, {"from", query.from}};
    Json list = Json::array();
    auto add = [&](size_t n) {
        const Row& row = rows[n];
        // n is the row's place among all rows, counted from 1, so a filtered answer still shows
        // the unfiltered numbering.
        list.push_back({{"n", n + 1}, {"step", row.step}, {"entry", row.entry}, {"name", NameOf(row.entry)},
                        {"line", row.line}});
    };
    if (query.entry.empty() && query.element.empty() && !query.step) {
        // With 250 rows, from 200 and count 100 this adds rows 200 to 249; a from past the end
        // gives an empty list.
        for (size_t n = query.from; n < rows.size() && n < query.from + query.count; ++n)
            add(n);
        answer["total"] = rows.size();
    } else {
        Int32 index = 0;
        if (!query.element.empty()) {
            const auto found = indexOf.find(query.element);
            index = found == indexOf.end() ? -1 : found->second;
        }
        // The newlines keep entry "ab" apart from entry "a" with element "b". The range is left
        // out of the key, so scrolling reuses the cached rows.
        const std::string key = query.entry + '\n' + query.element + '\n' +
                                (query.step ? std::to_string(*query.step) : std::string());
        // One filter is cached for all readers, under the mutex although this method is const; a
        // different filter starts the scan from row 0.
        if (key != cachedKey) {
            cachedKey = key;
            cachedRows.clear();
            cachedUpTo = 0;
        }
        // Only rows added since the last request are scanned. For an unknown element cachedUpTo
        // stays 0, so once its id has been taken the same query scans from the start.
        if (index >= 0)
            for (; cachedUpTo < rows.size(); ++cachedUpTo)
                if (Passes(rows[cachedUpTo], query, index))
                    cachedRows.push_back((uint32_t)cachedUpTo);
        for (size_t k = query.from; k < cachedRows.size() && k < query.from + query.count; ++k)
            add(cachedRows[k]);
        answer["total"] = cachedRows.size();
    }
    answer["calls"] = std::move(list);
    return answer;
}

}  // namespace host
