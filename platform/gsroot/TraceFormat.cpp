#include "TraceFormat.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <type_traits>

namespace gsroot {
namespace detail {

namespace {

// A width or precision beyond this is taken for a broken format, not a wish
// for a line of gigabytes.
constexpr int LargestField = 1 << 20;

// The size an argument was passed with. None also stands for Microsoft's I32. LongDouble matters
// to the floating-point conversions only; the integer ones read an int for it.
enum class Length { None, Char, Short, Long, LongLong, Size, PtrDiff, IntMax, LongDouble };

// One parsed conversion. The initial values mean "not given", so each '%' needs a new one, or
// flags would carry over from the one before.
struct Directive {
    bool   left = false;   // '-'
    bool   plus = false;   // '+'
    bool   space = false;  // ' '
    bool   alt = false;    // '#'
    bool   zero = false;   // '0'
    int    width = 0;
    int    precision = -1;  // none given
    Length length = Length::None;
    char   conversion = 0;
};

// Writes sign, prefix and body into out, padded to the directive's width: on the
// right for '-', with zeros between prefix and body when zeroPad, else with
// spaces on the left.
void Pad(std::string& out, const Directive& directive, const std::string& sign, const char* prefix, const std::string& body,
         bool zeroPad)
{
    const size_t prefixSize = std::char_traits<char>::length(prefix);
    const size_t size = sign.size() + prefixSize + body.size();
    // Compared before subtracting, because the sizes are unsigned and a text longer than the width
    // would wrap to a huge fill. "%#08x" with 255 has the prefix "0x" and the body "ff", so fill
    // is 4 and the result is "0x0000ff".
    const size_t fill = (size_t)directive.width > size ? (size_t)directive.width - size : 0;
    if (!directive.left && !zeroPad)
        out.append(fill, ' ');
    out += sign;
    out.append(prefix, prefixSize);
    if (!directive.left && zeroPad)
        out.append(fill, '0');
    out += body;
    if (directive.left)
        out.append(fill, ' ');
}

// Changes a to z by arithmetic, not by toupper, so the locale has no say.
void Upper(std::string& text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
}

// ---- integers -----------------------------------------------------------------------------

void FormatInteger(std::string& out, const Directive& directive, bool negative, unsigned long long magnitude)
{
    const char c = directive.conversion;
    const int base = c == 'o' ? 8 : (c == 'x' || c == 'X') ? 16 : 10;
    // Room enough for a 64-bit number in base 8, which takes 22 digits.
    char digits[72];
    std::string body;
    // A precision of 0 writes no digit for 0.
    if (!(magnitude == 0 && directive.precision == 0)) {
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, magnitude, base);
        body.assign(digits, written.ptr);
    }
    // Precision is the least number of digits, sign not counted: "%+.3d" with 7 gives "+007".
    if (directive.precision > 0 && body.size() < (size_t)directive.precision)
        body.insert(0, (size_t)directive.precision - body.size(), '0');
    if (c == 'X')
        Upper(body);

    // The octal '#' puts a 0 into the body only if none leads it yet, so it must come after the
    // precision's zeros: 8 gives "010" with "%#o" and with "%#.3o" alike, and "%#.0o" with 0 still
    // writes "0". The hexadecimal mark stays apart as prefix, so that Pad can set zeros behind it.
    const char* prefix = "";
    if (directive.alt && c == 'o' && (body.empty() || body[0] != '0'))
        body.insert(0, 1, '0');
    if (directive.alt && magnitude != 0 && c == 'x')
        prefix = "0x";
    if (directive.alt && magnitude != 0 && c == 'X')
        prefix = "0X";

    std::string sign;
    if (c == 'd' || c == 'i') {
        if (negative)
            sign = "-";
        else if (directive.plus)
            sign = "+";
        else if (directive.space)
            sign = " ";
    }
    // Either a precision or '-' switches the '0' flag off: "%05.2d" with 7 is padded with three
    // spaces before "07".
    Pad(out, directive, sign, prefix, body, directive.zero && !directive.left && directive.precision < 0);
}

// Types narrower than int arrive promoted, so hh and h must read an int and cut it down
// afterwards: "%hhd" with 300 gives 44.
void SignedArgument(std::string& out, const Directive& directive, va_list& args)
{
    long long value;
    switch (directive.length) {
    case Length::Char:     value = (signed char)va_arg(args, int); break;
    case Length::Short:    value = (short)va_arg(args, int); break;
    case Length::Long:     value = va_arg(args, long); break;
    case Length::LongLong: value = va_arg(args, long long); break;
    // Read as size_t and then seen as signed, so that (size_t)-1 gives -1 even where size_t is
    // narrower than long long.
    case Length::Size:     value = (long long)(std::make_signed_t<size_t>)va_arg(args, size_t); break;
    case Length::PtrDiff:  value = va_arg(args, ptrdiff_t); break;
    case Length::IntMax:   value = va_arg(args, intmax_t); break;
    default:               value = va_arg(args, int); break;
    }
    const bool negative = value < 0;
    // The magnitude of the most negative value, without overflowing.
    const unsigned long long magnitude = negative ? 0ULL - (unsigned long long)value : (unsigned long long)value;
    FormatInteger(out, directive, negative, magnitude);
}

// Like SignedArgument, but cut to unsigned types: "%hhu" with -1 gives 255. The value is its own
// magnitude, so no sign is ever passed on.
void UnsignedArgument(std::string& out, const Directive& directive, va_list& args)
{
    unsigned long long value;
    switch (directive.length) {
    case Length::Char:     value = (unsigned char)va_arg(args, unsigned int); break;
    case Length::Short:    value = (unsigned short)va_arg(args, unsigned int); break;
    case Length::Long:     value = va_arg(args, unsigned long); break;
    case Length::LongLong: value = va_arg(args, unsigned long long); break;
    case Length::Size:     value = va_arg(args, size_t); break;
    case Length::PtrDiff:  value = (unsigned long long)(std::make_unsigned_t<ptrdiff_t>)va_arg(args, ptrdiff_t); break;
    case Length::IntMax:   value = va_arg(args, uintmax_t); break;
    default:               value = va_arg(args, unsigned int); break;
    }
    FormatInteger(out, directive, false, value);
}

// ---- floating point ---------------------------------------------------------------------------

template <typename Float>
std::string ToChars(Float value, std::chars_format format, int precision)
{
    // Short results fit here. When one does not, to_chars says so and the number is made again in
    // a larger text, whose size is bounded because ReadDirective limits the precision.
    char small[512];
    std::to_chars_result written = std::to_chars(small, small + sizeof small, value, format, precision);
    if (written.ec == std::errc())
        return std::string(small, written.ptr);
    // Fixed notation of the largest long double has 4933 digits before the point.
    std::string text((size_t)precision + 5000, '\0');
    written = std::to_chars(&text[0], &text[0] + text.size(), value, format, precision);
    // Cut to what was written; a failure gives an empty text, not a row of null characters.
    text.resize(written.ec == std::errc() ? (size_t)(written.ptr - text.data()) : 0);
    return text;
}

// "%.<precision>f" of a magnitude that is a whole number of sixteenths
// below 2^48, with a precision of 4 or more: its decimal digits end within
// four places, so they are written exactly without a general conversion (a
// module's coordinates are such numbers). False for any other.
template <typename Float>
bool ExactFixed(std::string& body, Float magnitude, int precision)
{
    const Float sixteenths = magnitude * 16;  // exact: a power of two
    if (precision < 4 || precision > 64 || !(magnitude < (Float)281474976710656.0) ||
        sixteenths != std::floor(sixteenths))
        return false;
    const unsigned long long whole = (unsigned long long)sixteenths;
    char text[96];
    std::to_chars_result written = std::to_chars(text, text + 24, whole / 16);
    char* at = written.ptr;
    *at++ = '.';
    const unsigned fraction = (unsigned)(whole % 16) * 625;  // ten-thousandths
    *at++ = (char)('0' + fraction / 1000);
    *at++ = (char)('0' + fraction / 100 % 10);
    *at++ = (char)('0' + fraction / 10 % 10);
    *at++ = (char)('0' + fraction % 10);
    for (int place = 4; place < precision; ++place)
        *at++ = '0';
    body.assign(text, at);
    return true;
}

// The exponent of value written as "%.<precision>e" writes it.
template <typename Float>
int ScientificExponent(Float value, int precision)
{
    // Read from the rounded text, because rounding can raise the exponent: 999999.7 with precision
    // 5 becomes "1.00000e+06", so the answer is 6, not 5.
    const std::string text = ToChars(value, std::chars_format::scientific, precision);
    const size_t e = text.find('e');
    return e == std::string::npos ? 0 : std::atoi(text.c_str() + e + 1);
}

// Puts a point into a number that has none, before its exponent if any: the
// '#' flag's "always a decimal point".
void EnsurePoint(std::string& body, char exponentLetter)
{
    // "3" becomes "3." and "1e+06" becomes "1.e+06". Hexadecimal text needs 'p' as its exponent
    // letter, since 'e' is a digit there.
    if (body.find('.') != std::string::npos)
        return;
    const size_t exponent = body.find(exponentLetter);
    body.insert(exponent == std::string::npos ? body.size() : exponent, 1, '.');
}

template <typename Float>
void FormatFloat(std::string& out, const Directive& directive, Float value)
{
    const char c = directive.conversion;
    const bool upper = c == 'F' || c == 'E' || c == 'G' || c == 'A';
    const char lower = (char)(upper ? c - 'A' + 'a' : c);

    std::string sign;
    const bool nan = std::isnan(value);
    if (!nan && std::signbit(value))
        sign = "-";
    else if (directive.plus)
        sign = "+";
    else if (directive.space)
        sign = " ";

    if (nan || std::isinf(value)) {
        Pad(out, directive, sign, "", upper ? (nan ? "NAN" : "INF") : (nan ? "nan" : "inf"), false);
        return;
    }

    const Float magnitude = std::fabs(value);
    std::string body;
    const char* prefix = "";
    switch (lower) {
    case 'f':
        if (!ExactFixed(body, magnitude, directive.precision < 0 ? 6 : directive.precision))
            body = ToChars(magnitude, std::chars_format::fixed, directive.precision < 0 ? 6 : directive.precision);
        if (directive.alt)
            EnsurePoint(body, 'e');
        break;
    case 'e':
        body = ToChars(magnitude, std::chars_format::scientific, directive.precision < 0 ? 6 : directive.precision);
        if (directive.alt)
            EnsurePoint(body, 'e');
        break;
    case 'g': {
        const int significant = directive.precision < 0 ? 6 : directive.precision == 0 ? 1 : directive.precision;
        if (!directive.alt) {
            body = ToChars(magnitude, std::chars_format::general, significant);
        } else {
            // "%#g" keeps its trailing zeros: the choice of "%e" or "%f" that
            // "%g" makes, without the removal.
            const int exponent = ScientificExponent(magnitude, significant - 1);
            if (significant > exponent && exponent >= -4)
                body = ToChars(magnitude, std::chars_format::fixed, significant - 1 - exponent);
            else
                body = ToChars(magnitude, std::chars_format::scientific, significant - 1);
            EnsurePoint(body, 'e');
        }
        break;
    }
    default: {  // 'a'
        if (directive.precision < 0) {
            char text[64];
            const std::to_chars_result written =
                std::to_chars(text, text + sizeof text, magnitude, std::chars_format::hex);
            body.assign(text, written.ec == std::errc() ? written.ptr : text);
        } else {
            body = ToChars(magnitude, std::chars_format::hex, directive.precision);
        }
        if (directive.alt)
            EnsurePoint(body, 'p');
        prefix = upper ? "0X" : "0x";
        break;
    }
    }
    if (upper)
        Upper(body);
    Pad(out, directive, sign, prefix, body, directive.zero && !directive.left);
}

// ---- characters, strings, pointers --------------------------------------------------------------

// What a wint_t argument arrives as: MinGW's is 16 bits, promoted to int.
using PromotedWint = std::conditional_t<(sizeof(wint_t) < sizeof(int)), int, wint_t>;

// A negative wchar_t, possible where that type is signed, arrives as a huge number and so becomes
// '?'.
char NarrowCharacter(unsigned long wide)
{
    return wide < 256 ? (char)wide : '?';
}

// The precision is the greatest number of characters taken, wide or narrow: "%.3s" with "abcdef"
// gives "abc". Padding is with spaces even when the '0' flag is given.
void FormatString(std::string& out, const Directive& directive, va_list& args)
{
    std::string body;
    if (directive.length == Length::Long) {
        const wchar_t* text = va_arg(args, const wchar_t*);
        if (text == nullptr)
            text = L"(null)";
        for (size_t i = 0; text[i] != L'\0' && (directive.precision < 0 || i < (size_t)directive.precision); ++i)
            body += NarrowCharacter((unsigned long)text[i]);
    } else {
        const char* text = va_arg(args, const char*);
        if (text == nullptr)
            text = "(null)";
        // Never reads past the precision: the text need not be terminated there.
        size_t size = 0;
        while ((directive.precision < 0 || size < (size_t)directive.precision) && text[size] != '\0')
            ++size;
        body.assign(text, size);
    }
    Pad(out, directive, "", "", body, false);
}

// Precision and the '0' flag have no effect here; a width pads with spaces, and the address has no
// leading zeros.
void FormatPointer(std::string& out, const Directive& directive, va_list& args)
{
    const void* pointer = va_arg(args, const void*);
    if (pointer == nullptr) {
        Pad(out, directive, "", "", "(nil)", false);
        return;
    }
    char digits[24];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, (uintptr_t)pointer, 16);
    Pad(out, directive, "", "0x", std::string(digits, written.ptr), false);
}

// count is what this FormatTrace call has appended so far, without what out held before. The
// length names the type pointed to, which must be that of the caller's variable.
void StoreCount(const Directive& directive, va_list& args, size_t count)
{
    switch (directive.length) {
    case Length::Char:     *va_arg(args, signed char*) = (signed char)count; break;
    case Length::Short:    *va_arg(args, short*) = (short)count; break;
    case Length::Long:     *va_arg(args, long*) = (long)count; break;
    case Length::LongLong: *va_arg(args, long long*) = (long long)count; break;
    case Length::Size:     *va_arg(args, size_t*) = count; break;
    case Length::PtrDiff:  *va_arg(args, ptrdiff_t*) = (ptrdiff_t)count; break;
    case Length::IntMax:   *va_arg(args, intmax_t*) = (intmax_t)count; break;
    default:               *va_arg(args, int*) = (int)count; break;
    }
}

// ---- the format -----------------------------------------------------------------------------------

// Reads a field's digits at *at; false when there are too many.
bool ReadNumber(const char*& at, int& number)
{
    // The limit is tested after each digit, so number stays far below what an int holds. No digits
    // at all read as 0: "%.f" has precision 0.
    number = 0;
    while (*at >= '0' && *at <= '9') {
        number = number * 10 + (*at++ - '0');
        if (number > LargestField)
            return false;
    }
    return true;
}

// Reads one conversion after its '%' into directive, taking '*' fields from args.
// False, with error set, for what cannot be formatted.
bool ReadDirective(const char*& at, Directive& directive, va_list& args, std::string& error)
{
    // Flags may come in any order and repeat. A leading 0 is taken here, so "%08d" is the flag '0'
    // and the width 8.
    for (;; ++at) {
        if (*at == '-') directive.left = true;
        else if (*at == '+') directive.plus = true;
        else if (*at == ' ') directive.space = true;
        else if (*at == '#') directive.alt = true;
        else if (*at == '0') directive.zero = true;
        else if (*at == '\'') {}  // grouping: none in the C locale
        else break;
    }
    if (*at == '*') {
        ++at;
        // A negative width means '-' and its absolute value: -6 pads on the right to 6. INT32_MIN
        // cannot be negated in an int, so it becomes a width that the limit below refuses.
        const int width = va_arg(args, int);
        directive.left = directive.left || width < 0;
        directive.width = width < 0 ? (width == INT32_MIN ? LargestField + 1 : -width) : width;
    } else if (!ReadNumber(at, directive.width)) {
        error = "a width over " + std::to_string(LargestField);
        return false;
    }
    if (*at == '$') {
        error = "positional arguments (\"%n$\") are not supported";
        return false;
    }
    if (*at == '.') {
        ++at;
        if (*at == '*') {
            ++at;
            const int precision = va_arg(args, int);
            // A negative precision from the arguments counts as none given.
            directive.precision = precision < 0 ? -1 : precision;
        } else if (!ReadNumber(at, directive.precision)) {
            error = "a precision over " + std::to_string(LargestField);
            return false;
        }
    }
    // Catches the '*' fields, which did not pass through ReadNumber.
    if (directive.width > LargestField || directive.precision > LargestField) {
        error = "a width or precision over " + std::to_string(LargestField);
        return false;
    }

    // Longer spellings are tried first: testing 'h' before "hh" would leave the second 'h' to be
    // taken as the conversion.
    if (at[0] == 'h' && at[1] == 'h') { directive.length = Length::Char; at += 2; }
    else if (at[0] == 'h') { directive.length = Length::Short; at += 1; }
    else if (at[0] == 'l' && at[1] == 'l') { directive.length = Length::LongLong; at += 2; }
    else if (at[0] == 'l') { directive.length = Length::Long; at += 1; }
    else if (at[0] == 'q') { directive.length = Length::LongLong; at += 1; }
    else if (at[0] == 'j') { directive.length = Length::IntMax; at += 1; }
    else if (at[0] == 'z') { directive.length = Length::Size; at += 1; }
    else if (at[0] == 't') { directive.length = Length::PtrDiff; at += 1; }
    else if (at[0] == 'L') { directive.length = Length::LongDouble; at += 1; }
    // Microsoft's sizes, which Windows code writes.
    else if (at[0] == 'I' && at[1] == '6' && at[2] == '4') { directive.length = Length::LongLong; at += 3; }
    else if (at[0] == 'I' && at[1] == '3' && at[2] == '2') { directive.length = Length::None; at += 3; }
    else if (at[0] == 'I') { directive.length = Length::Size; at += 1; }
    // A format that ends inside a conversion gives 0 here and leaves at on the terminator, so
    // FormatTrace writes the unfinished piece as it stands and its loop ends.
    directive.conversion = *at;
    if (*at != '\0')
        ++at;
    return true;
}

}  // namespace

bool FormatTrace(std::string& out, const char* format, va_list args, std::string& error)
{
    const size_t start = out.size();
    // The helpers take va_list&, and where va_list is an array type the parameter args is only a
    // pointer and would not bind to that. Hence a local copy, which va_end must close on every
    // path.
    va_list next;
    va_copy(next, args);
    bool written = true;
    for (const char* at = format; *at != '\0';) {
        if (*at != '%') {
            const char* plain = at;
            while (*at != '\0' && *at != '%')
                ++at;
            out.append(plain, (size_t)(at - plain));
            continue;
        }
        const char* begin = at++;
        Directive directive;
        if (!ReadDirective(at, directive, next, error)) {
            written = false;
            break;
        }
        switch (directive.conversion) {
        case 'd': case 'i':
            SignedArgument(out, directive, next);
            break;
        case 'u': case 'o': case 'x': case 'X':
            UnsignedArgument(out, directive, next);
            break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
            // A float argument arrives as a double, so only 'L' reads a long double.
            if (directive.length == Length::LongDouble)
                FormatFloat(out, directive, va_arg(next, long double));
            else
                FormatFloat(out, directive, va_arg(next, double));
            break;
        case 'c':
            if (directive.length == Length::Long)
                Pad(out, directive, "", "", std::string(1, NarrowCharacter((unsigned long)(wint_t)va_arg(next, PromotedWint))), false);
            else
                Pad(out, directive, "", "", std::string(1, (char)va_arg(next, int)), false);
            break;
        case 's':
            FormatString(out, directive, next);
            break;
        case 'p':
            FormatPointer(out, directive, next);
            break;
        case 'n':
            StoreCount(directive, next, out.size() - start);
            break;
        // Flags and width between the two signs are dropped: "%5%" gives "%".
        case '%':
            out += '%';
            break;
        default:
            // begin still points at the '%', so flags, width and length are written too.
            out.append(begin, (size_t)(at - begin));
            break;
        }
    }
    va_end(next);
    // Takes back what this call appended before the refusal.
    if (!written)
        out.resize(start);
    return written;
}

}  // namespace detail
}  // namespace gsroot
