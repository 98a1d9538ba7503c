// A drawing's text values and the host's text: decoding a TEXT's or an
// MTEXT's value from the drawing's encoding into the plain text the host
// holds (code page 1252, one byte a character), and encoding a changed text
// back into the value with the drawing's own escapes and formatting kept
// where the characters around them did not change.
#ifndef ZARIK_HOST_DXF_TEXT_H
#define ZARIK_HOST_DXF_TEXT_H

#include <string>
#include <string_view>
#include <vector>

namespace host::dxf {

// One piece of a value: a character (its code point) or formatting that
// holds none (an MTEXT code such as "\fArial|b1;", a brace, TEXT's "%%u").
struct TextPiece {
    std::string raw;         // the piece as the value writes it
    int         codePoint;   // -1: formatting only
};

struct TextValue {
    std::vector<TextPiece> pieces;
    std::string            host;      // the characters in code page 1252, '?' for those it lacks
    int                    unmapped = 0;  // characters held as '?'
};

// The value read. utf8: the drawing holds UTF-8 (R2007 on), else code page
// 1252. mtext: MTEXT's formatting codes, else TEXT's "%%" codes.
TextValue DecodeText(std::string_view raw, bool mtext, bool utf8);

// The value that holds changed, written so that every piece whose character
// the change left as it was keeps its bytes, formatting included (for a
// change that keeps the length, each character in place; otherwise the
// common start and end), and a '?' the module left where the drawing has a
// character code page 1252 lacks gets that character back.
std::string EncodeText(const TextValue& old, const std::string& changed, bool mtext, bool utf8);

// Code page 1252's byte for a code point, or 0 when it has none.
unsigned char Cp1252Byte(int codePoint);
int           Cp1252CodePoint(unsigned char byte);

}  // namespace host::dxf

#endif
