// Small text helpers for reports: quoting with visible escapes, XML escaping,
// and turning arbitrary bytes into valid UTF-8 for JSON and SVG output.
#ifndef ZARIK_HOST_TEXT_H
#define ZARIK_HOST_TEXT_H

#include <string>

namespace host {

// "text" in double quotes with \n, \t, \", \\ and other control or non-ASCII
// bytes shown as escapes (\xNN), so that every byte is visible.
std::string Quoted(const std::string& bytes);
// bytes with every invalid UTF-8 sequence replaced by U+FFFD.
std::string ValidUtf8(const std::string& bytes);
// Text for an XML document: valid UTF-8, markup characters escaped, control
// characters XML cannot hold replaced by U+FFFD.
std::string XmlEscaped(const std::string& bytes);
// "0x0804A000"
std::string Hex32(unsigned long value);

}  // namespace host

#endif
