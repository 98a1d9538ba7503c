// DebugPrint's formatting. The conversions are printf's, but written here,
// not by the C library: glibc and MinGW write some values differently (a NaN
// with its sign bit set is "-nan" in one and "nan" in the other, a pointer
// "0x1f00" in one and "00001F00" in the other), and a module's trace must
// read the same byte for byte on every target. Numbers are formatted by the
// standard library's exact std::to_chars, so every finite value, huge and
// tiny ones too, has the digits printf would give it.
//
// The forms chosen where C leaves them to the library:
//   NaN          "nan" ("NAN" for %F %E %G %A), whatever its sign bit; the
//                '+' and ' ' flags put "+" or " " before it, as for numbers
//   infinity     "inf" and "-inf" ("INF", "-INF")
//   zero flag    ignored for NaN and infinities (they are padded with spaces)
//   %a           "0x1.8p+1": one hexadecimal digit before the point, the
//                fewest digits after it that hold the value
//   %p           "0x" and lowercase hexadecimal digits; a null pointer "(nil)"
//   %s of null   "(null)"
//   %lc, %ls     each wide character below 256 as that byte, any other as '?'
//   unknown      a conversion this does not know is written as it stands in
//                the format, and takes no argument
// Positional arguments ("%1$d") are refused: the whole line is not written.
#ifndef ZARIK_GSROOT_TRACE_FORMAT_H
#define ZARIK_GSROOT_TRACE_FORMAT_H

#include <cstdarg>
#include <string>

namespace gsroot {
namespace detail {

// Appends format, with the arguments args, to out. False, with what is wrong
// in error and out as it was, for a format that cannot be written.
bool FormatTrace(std::string& out, const char* format, va_list args, std::string& error);

}  // namespace detail
}  // namespace gsroot

#endif
