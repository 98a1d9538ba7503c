// A drawing's text values and the host's text: decoding a TEXT's or an
// MTEXT's value from the drawing's encoding into the plain text the host
// holds (one byte a character in the drawing's code page), and encoding a
// changed text back into the value with the drawing's own escapes and
// formatting kept where the characters around them did not change.
//
// A value is read as ezdxf reads it: first its characters, each one written
// plainly, as "\U+XXXX", as AutoCAD's multibyte "\M+NXXXX", or in caret
// notation ("^J" a line feed, "^ " a caret); then, over those characters,
// TEXT's "%%" codes or MTEXT's formatting codes, each code reading the
// argument ezdxf's MTextParser reads ("\C1" its digits, "\H2.5x" its
// number, "\f" up to its ';').
#ifndef ZARIK_HOST_DXF_TEXT_H
#define ZARIK_HOST_DXF_TEXT_H

#include "util/CodePage.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host::dxf {

// How a drawing writes its texts, and the code page the host holds them in.
struct TextCoding {
    bool     utf8 = false;                // the values are UTF-8 (R2007 on); else the page's bytes
    CodePage page = CodePage::Western();  // the host's: the drawing's $DWGCODEPAGE
};

// The coding of a drawing: utf8 for R2007 and later, codePage its
// $DWGCODEPAGE as the header writes it (empty: none). Before R2007 a page
// the host cannot hold texts in (double-byte, or none it knows) is refused:
// throws DxfError naming it. A UTF-8 drawing whose page the host cannot
// hold texts in is held in code page 1252, and *note says so.
TextCoding DrawingCoding(bool utf8, const std::string& codePage, std::string* note);

// One piece of a value: a character, or formatting that holds none (an
// MTEXT code such as "\fArial|b1;", a brace, TEXT's "%%u").
struct TextPiece {
    enum class Kind : uint8_t {
        Character,
        LoneBackslash,  // MTEXT's '\' before a letter that is no code: a character, "\\" when that letter changes
        EndBackslash,   // the '\' of MTEXT's "\A" at the end: "\\" when something follows the 'A'
        LoneCaret,      // a '^' at the end: a character, "^ " when something follows it
        Formatting,
        // MTEXT codes without their ';', which what follows could join: the
        // ';' is added when a character written anew would.
        OpenDigits,     // "\C1", "\c255": a digit would
        OpenNumber,     // "\H2.5", "\W0.8x", "\T2", "\Q15": a digit, '.', 'e', 'x', ...
        OpenAlign,      // "\A1": a ';'
        OpenToEnd,      // "\fArial", "\p...", a stack: anything
        StrayBackslash, // MTEXT's '\' at the very end, which stands for nothing: dropped then
    };
    uint32_t begin = 0, length = 0;  // in the value's raw text
    int16_t  host = -1;              // the host's byte for it; -1: formatting, or '?' for a lacking character
    Kind     kind = Kind::Character;
    bool     lacking = false;        // a character the host's code page lacks, held as '?'
};

struct TextValue {
    std::string            raw;   // the value as the drawing writes it; empty for a plain one
    std::vector<TextPiece> pieces;  // empty: plain, each byte of raw one character, the host's own
    std::string            host;  // the characters in the host's code page, '?' for those it lacks
    int                    unmapped = 0;  // characters held as '?'
    bool                   mtext = false;
    TextCoding             coding;

    bool Plain() const { return pieces.empty(); }
};

// The value read. mtext: MTEXT's formatting codes (MTEXT, MULTILEADER
// content, dimension text), else TEXT's "%%" codes.
TextValue DecodeText(std::string_view raw, bool mtext, const TextCoding& coding);

// The value that holds changed, written so that every piece whose character
// the change left as it was keeps its bytes, formatting included (for a
// change that keeps the length, each character in place; otherwise the
// common start and end), a '?' the module left where the drawing has a
// character the host's code page lacks gets that character back, and a
// character written anew that needs it is written in caret notation (a
// control character, a '^'), or escaped in an MTEXT ('\', '{', '}', a line
// end as "\P").
std::string EncodeText(const TextValue& old, const std::string& changed);

// Where a chunk of a value written from byte at on may end, at most most
// bytes on (an MTEXT's 250-byte chunks): never inside a UTF-8 character of
// a UTF-8 drawing, nor between a caret and its character (ezdxf never ends
// a chunk with a caret); one character on at least.
size_t ChunkEnd(std::string_view value, size_t at, size_t most, const TextCoding& coding);

// Where a value's "\U+XXXX" and "\M+NXXXX" stand, as the reading finds
// them: [begin, end) in its bytes, in order.
std::vector<std::pair<size_t, size_t>> EscapesOf(std::string_view raw, const TextCoding& coding);

// Where a value's "%%" codes stand (TEXT's "%%d", "%%%", "%%nnn", "%%u" and
// the like; MTEXT's "%%d", "%%p", "%%c"), as the reading finds them:
// [begin, end) in its bytes, in order.
std::vector<std::pair<size_t, size_t>> PercentCodesOf(std::string_view raw, bool mtext, const TextCoding& coding);

}  // namespace host::dxf

#endif
