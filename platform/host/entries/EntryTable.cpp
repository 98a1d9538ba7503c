// The host's table of entries: every area's rows, gathered in entry order.
// Adding an entry: its work and its row in the file of its area (or a new
// area: its file, its line in Entries.h and below, its source in
// CMakeLists.txt).
#include "entries/EntryTable.h"

#include "entries/Entries.h"

#include <algorithm>
#include <stdexcept>

namespace host {

namespace {

constexpr int declaredEntries[] = {
#define ENTRY_NUMBER(number, id, name, Proc) number,
    API_HOST_ENTRIES(ENTRY_NUMBER)
#undef ENTRY_NUMBER
};

std::vector<entries::EntryRow> Gather()
{
    using namespace entries;
    std::vector<EntryRow> rows;
    for (const EntryRows area : {MenuEntries(), PaletteEntries(), UndoEntries(), InputEntries(), ElementEntries(),
                                 DragEntries(), SelectionEntries()})
        rows.insert(rows.end(), area.rows, area.rows + area.count);
    std::sort(rows.begin(), rows.end(), [](const EntryRow& a, const EntryRow& b) { return a.number < b.number; });
    // Each entry of the interface implemented once: a mistake of the rows,
    // found the first time the table is used.
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i].number == rows[i - 1].number)
            throw std::logic_error("entry " + std::to_string(rows[i].number) + " has two rows");
    for (int number : declaredEntries)
        if (std::none_of(rows.begin(), rows.end(), [number](const EntryRow& row) { return row.number == number; }))
            throw std::logic_error("entry " + std::to_string(number) + " has no row");
    return rows;
}

}  // namespace

const std::vector<entries::EntryRow>& HostEntries()
{
    static const std::vector<entries::EntryRow> rows = Gather();
    return rows;
}

const entries::EntryRow* FindHostEntry(int number)
{
    for (const entries::EntryRow& row : HostEntries())
        if (row.number == number)
            return &row;
    return nullptr;
}

const calls::EntryForms& HostEntryForms()
{
    static const calls::EntryForms forms = [] {
        calls::EntryForms byNumber{};
        for (const entries::EntryRow& row : HostEntries())
            byNumber[(size_t)row.number] = &row.form;
        return byNumber;
    }();
    return forms;
}

const std::vector<SessionEntry>& ImplementedEntries()
{
    static const std::vector<SessionEntry> implemented = [] {
        std::vector<SessionEntry> all;
        for (const entries::EntryRow& row : HostEntries())
            all.push_back({row.number, row.address, row.recorded});
        return all;
    }();
    return implemented;
}

bool IsImplementedEntry(int number)
{
    return FindHostEntry(number) != nullptr;
}

std::string EntriesNamingOneElement()
{
    std::vector<int> numbers;
    for (const entries::EntryRow& row : HostEntries())
        if (row.names == entries::Names::OneElement)
            numbers.push_back(row.number);
    std::string list;
    for (size_t i = 0; i < numbers.size(); ++i)
        list += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") + std::to_string(numbers[i]);
    return list;
}

}  // namespace host
