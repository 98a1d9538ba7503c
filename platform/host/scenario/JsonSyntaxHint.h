// A hint for a JSON syntax error, from the text around the place the parser
// stopped: what a person most likely wrote there ("a comma before `]`?").
// The parser's own message says what it expected; the hint says why.
#ifndef ZARIK_HOST_JSON_SYNTAX_HINT_H
#define ZARIK_HOST_JSON_SYNTAX_HINT_H

#include <string>

namespace host {

// The hint for a syntax error at byte stop (from 0) of text, the parser
// saying what, or empty when no rule of the table fits.
std::string JsonSyntaxHint(const std::string& text, size_t stop, const std::string& what);

}  // namespace host

#endif
