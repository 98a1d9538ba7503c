// Small text helpers for reports: quoting with visible escapes, XML escaping,
// and turning arbitrary bytes into valid UTF-8 for JSON and SVG output.
#ifndef ZARIK_HOST_TEXT_H
#define ZARIK_HOST_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

// "text" in double quotes with \n, \t, \", \\ and other control or non-ASCII
// bytes shown as escapes (\xNN), so that every byte is visible.
std::string Quoted(const std::string& bytes);
// The bytes escaped as Quoted escapes them, without the quotes.
std::string Escaped(const std::string& bytes);

// How much of a text a message quotes: a text of at most whole bytes is
// quoted whole, of a longer one only shown bytes. Messages quote names
// (ids, titles, menu items, keys, element texts) by NameSize, and texts
// meant to be read whole (prompts, alerts, problems, trace lines, web
// addresses) by SentenceSize.
struct ExcerptSize {
    size_t whole;
    size_t shown;
};
constexpr ExcerptSize NameSize{64, 40};
constexpr ExcerptSize SentenceSize{200, 160};

// A text from outside the host (a scenario, the module) as a message quotes
// it: Quoted whole when it is short; else a piece of it, "..." for what is
// left out, and its length:
//   "Room 12"
//   "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa..." (1048576 bytes)
//   "...aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa..." (1048576 bytes, from byte 491)
// The piece starts at byte from (counted from 0; the message counts from 1)
// and never splits a UTF-8 sequence.
std::string QuotedExcerpt(const std::string& bytes, ExcerptSize size = NameSize, size_t from = 0);
// The offset of the first byte where a and b differ (the shorter one's
// length when it is the start of the other; a's length when they are equal).
size_t FirstDifference(const std::string& a, const std::string& b);
// Two texts a message sets side by side (actual, expected), each as
// QuotedExcerpt; a long one shown from a little before difference, the
// first byte where they differ, so that the difference is in view.
std::pair<std::string, std::string> QuotedDifference(const std::string& a, const std::string& b,
                                                     ExcerptSize size, size_t difference);
std::pair<std::string, std::string> QuotedDifference(const std::string& a, const std::string& b,
                                                     ExcerptSize size = NameSize);
// A name a message shows without quotes (an element id: t1): as it is when
// short and of printable ASCII without quotes; else as QuotedExcerpt.
std::string NameText(const std::string& name);
// bytes with every invalid UTF-8 sequence replaced by U+FFFD.
std::string ValidUtf8(const std::string& bytes);
// The length of the valid UTF-8 sequence at text[at] (1 for ASCII), or 0 when
// none starts there: overlong forms, surrogates and code points past U+10FFFF
// are none.
size_t Utf8SequenceLength(std::string_view text, size_t at);
// The code point of the valid UTF-8 sequence of this length at text[at]
// (as Utf8SequenceLength measured it).
char32_t Utf8CodePoint(std::string_view text, size_t at, size_t length);
// Appends a code point (at most U+10FFFF, no surrogate) as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);
// Whether bytes are valid UTF-8 throughout.
bool IsUtf8(const std::string& bytes);
// Text for an XML document: valid UTF-8, markup characters escaped, control
// characters XML cannot hold replaced by U+FFFD.
std::string XmlEscaped(const std::string& bytes);
// The name of known a mistyped given most likely meant, or empty: one that
// differs from it only by the case of its letters; unless caseOnly, else
// the nearest within two edits (a letter added, left out, changed or two
// swapped), for names of three bytes or more. For suggestions in messages
// ("did you mean ...?"); a given name longer than NameSize.whole gets none.
std::string ClosestName(const std::string& given, const std::vector<std::string>& known, bool caseOnly = false);
// "0x0804A000"
std::string Hex32(unsigned long value);

}  // namespace host

#endif
