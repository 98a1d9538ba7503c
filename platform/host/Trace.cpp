#include "Trace.h"

#include "Text.h"

#include <algorithm>
#include <regex>
#include <vector>

namespace host {

namespace {

// The banner, with the two parts that depend on when the module was built.
const std::regex& BannerPattern()
{
    static const std::regex pattern(
        "zarik accessories Add-On, built on "
        "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) ( [1-9]|[12][0-9]|3[01]) [0-9]{4}"
        ", at ([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]\n");
    return pattern;
}

// The lines of text, each with its "\n"; the last one may lack it.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

// The line's text around its banners: banners+1 pieces. Two lines match when
// their pieces are equal, whatever dates and times their banners carry.
std::vector<std::string> PiecesAroundBanners(const std::string& line)
{
    std::vector<std::string> pieces;
    size_t from = 0;
    for (auto match = std::sregex_iterator(line.begin(), line.end(), BannerPattern()); match != std::sregex_iterator();
         ++match) {
        pieces.push_back(line.substr(from, (size_t)match->position() - from));
        from = (size_t)(match->position() + match->length());
    }
    pieces.push_back(line.substr(from));
    return pieces;
}

}  // namespace

void TraceCapture::Append(const char* bytes, size_t count)
{
    std::string piece(bytes, count);
    all += piece;
    if (echo)
        echo(piece);
}

std::string TraceCapture::TakeWindow()
{
    std::string window = all.substr(windowStart);
    windowStart = all.size();
    return window;
}

bool TraceMatches(const std::string& expected, const std::string& actual)
{
    return TraceDifference(expected, actual).empty();
}

std::string TraceDifference(const std::string& expected, const std::string& actual)
{
    const std::vector<std::string> expectedLines = Lines(expected);
    const std::vector<std::string> actualLines = Lines(actual);
    const size_t count = std::max(expectedLines.size(), actualLines.size());
    for (size_t i = 0; i < count; ++i) {
        const bool haveExpected = i < expectedLines.size();
        const bool haveActual = i < actualLines.size();
        if (haveExpected && haveActual && PiecesAroundBanners(expectedLines[i]) == PiecesAroundBanners(actualLines[i]))
            continue;
        std::string difference = "trace differs at line " + std::to_string(i + 1) + "\n";
        difference += "      expected: " + (haveExpected ? Quoted(expectedLines[i]) : "(end of trace)") + "\n";
        difference += "      actual:   " + (haveActual ? Quoted(actualLines[i]) : "(end of trace)");
        return difference;
    }
    return "";
}

}  // namespace host
