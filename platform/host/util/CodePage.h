// The code page a plan's texts are held in. A drawing's texts are held as
// the architect's own system holds them, one byte a character in the
// drawing's single-byte code page, so that the module sees that page's
// bytes; a scenario's own plan holds its texts as the file gives them, in
// UTF-8. One small value, carried with the plan from where it is read to
// where its texts are shown (result.json, the page, a saved session), which
// show them as UTF-8.
//
// The pages' tables are generated from Python's codecs by
// make_code_pages.py (CodePageTables.cpp), the same on both targets.
#ifndef ZARIK_HOST_CODE_PAGE_H
#define ZARIK_HOST_CODE_PAGE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

namespace codepages {
struct Table {
    const char* name;       // as a drawing's $DWGCODEPAGE names it: "ANSI_1251", "DOS866"
    uint16_t    high[128];  // the characters of bytes 0x80 to 0xFF; 0: none
};
extern const Table  tables[];
extern const size_t tableCount;
}  // namespace codepages

class CodePage {
public:
    // Texts as given, in UTF-8: a scenario's own plan.
    constexpr CodePage() = default;
    // The single-byte page a drawing's $DWGCODEPAGE names, whatever the case
    // of its letters ("ANSI_1251", "dos866", "ISO8859-2", "MACINTOSH"); none
    // when it names no page of the tables.
    static std::optional<CodePage> Named(std::string_view name);
    // Code page 1252, Western European: a drawing that names no page.
    static CodePage Western();

    // Texts as given, in UTF-8.
    bool Utf8() const { return table == nullptr; }
    // "ANSI_1251"; "UTF-8" for texts as given.
    std::string Name() const;
    // The character (its code point) a byte stands for; -1 when the page has
    // none there (for texts as given: any byte past ASCII).
    int CodePoint(unsigned char byte) const;
    // The byte that stands for a character; -1 when the page lacks it (for
    // texts as given: anything past ASCII).
    int Byte(long codePoint) const;

    bool operator==(const CodePage& other) const { return table == other.table; }
    bool operator!=(const CodePage& other) const { return table != other.table; }

private:
    explicit CodePage(const codepages::Table* table) : table(table) {}
    const codepages::Table* table = nullptr;
};

// Whether a $DWGCODEPAGE names a double-byte page (ANSI_932, ANSI_936,
// ANSI_949, ANSI_950, ANSI_1361, DOS932, BIG5, GB2312, KSC5601, JOHAB),
// which the host does not hold texts in.
bool IsDoubleByteCodePage(std::string_view name);

// A plan's text as UTF-8, for JSON and the page: texts as given stay as
// they are; a code page's bytes become their characters, and a byte the
// page has no character for is shown as \xNN (two capital hexadecimal
// digits, as the summary quotes bytes), never replaced.
std::string ShownText(std::string_view text, CodePage page);
// Whether ShownText gives the text back unchanged (texts as given, or
// ASCII throughout), so that callers can skip the copy.
bool ShownAsItIs(std::string_view text, CodePage page);

}  // namespace host

#endif
