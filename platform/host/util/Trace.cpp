#include "util/Trace.h"

#include "util/Text.h"

#include <algorithm>
#include <regex>
#include <string>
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

// The line of text that starts at start, with its "\n" (the last one may
// lack it); start moves on to the next line.
std::string NextLine(const std::string& text, size_t& start)
{
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(start, end - start);
    start = end;
    return line;
}

// Whether the lines at a and b (offsets into expected and actual) are the
// same bytes, without copying either; both offsets move on to the next line.
bool SameLine(const std::string& expected, size_t& a, const std::string& actual, size_t& b)
{
    size_t endA = expected.find('\n', a);
    endA = endA == std::string::npos ? expected.size() : endA + 1;
    size_t endB = actual.find('\n', b);
    endB = endB == std::string::npos ? actual.size() : endB + 1;
    const bool same = endA - a == endB - b && expected.compare(a, endA - a, actual, b, endB - b) == 0;
    if (same) {
        a = endA;
        b = endB;
    }
    return same;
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

TraceCapture::~TraceCapture()
{
    if (disk.is_open()) {
        disk.close();
        std::error_code ignored;
        std::filesystem::remove(diskPath, ignored);
    }
}

bool TraceCapture::KeepOnDisk(const std::filesystem::path& file)
{
    if (disk.is_open())
        return true;
    disk.open(file, std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary);
    if (!disk.is_open())
        return false;
    diskPath = file;
    for (const std::string& piece : pieces)
        disk.write(piece.data(), (std::streamsize)piece.size());
    std::vector<std::string>().swap(pieces);
    return true;
}

void TraceCapture::WriteTo(std::ostream& out) const
{
    if (!disk.is_open()) {
        for (const std::string& piece : pieces)
            out.write(piece.data(), (std::streamsize)piece.size());
        return;
    }
    disk.flush();
    disk.seekg(0);
    char buffer[1 << 16];
    for (size_t left = total; left > 0 && disk;) {
        const size_t want = std::min(left, sizeof buffer);
        disk.read(buffer, (std::streamsize)want);
        const size_t got = (size_t)disk.gcount();
        out.write(buffer, (std::streamsize)got);
        left -= got;
        if (got < want)
            break;
    }
    disk.clear();
    disk.seekp(0, std::ios::end);
}

void TraceCapture::Append(const char* bytes, size_t count)
{
    if (echo)
        echo(std::string(bytes, count));
    total += count;
    if (disk.is_open()) {
        disk.write(bytes, (std::streamsize)count);
        return;
    }
    while (count > 0) {
        if (pieces.empty() || pieces.back().size() == PieceSize) {
            pieces.emplace_back();
            // Small at first, so that a short trace stays small.
            pieces.back().reserve(std::min(PieceSize, std::max<size_t>(4096, total)));
        }
        std::string& last = pieces.back();
        const size_t taken = std::min(count, PieceSize - last.size());
        last.append(bytes, taken);
        bytes += taken;
        count -= taken;
    }
}

std::string TraceCapture::Between(size_t offset, size_t end) const
{
    std::string text = From(offset < end ? offset : total);
    if (end >= offset && text.size() > end - offset)
        text.resize(end - offset);
    return text;
}

std::string TraceCapture::From(size_t offset) const
{
    std::string text;
    if (disk.is_open()) {
        if (offset >= total)
            return text;
        disk.flush();
        disk.seekg((std::streamoff)offset);
        text.resize(total - offset);
        disk.read(&text[0], (std::streamsize)text.size());
        text.resize((size_t)disk.gcount());
        disk.clear();
        disk.seekp(0, std::ios::end);
        return text;
    }
    text.reserve(total - std::min(offset, total));
    size_t start = 0;
    for (const std::string& piece : pieces) {
        if (offset < start + piece.size())
            text.append(piece, offset > start ? offset - start : 0, std::string::npos);
        start += piece.size();
    }
    return text;
}

std::vector<std::string> TraceCapture::TakePieces()
{
    if (disk.is_open())
        return {};
    std::vector<std::string> taken;
    taken.swap(pieces);
    total = 0;
    return taken;
}

std::string TraceCapture::TakeAll()
{
    std::string all = From(0);
    pieces.clear();
    total = 0;
    if (disk.is_open()) {
        disk.close();
        disk.open(diskPath, std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary);
    }
    return all;
}

bool TraceMatches(const std::string& expected, const std::string& actual)
{
    return TraceDifference(expected, actual).empty();
}

std::string TraceDifference(const std::string& expected, const std::string& actual)
{
    // Lines that are the same bytes match whatever they hold; only lines that
    // differ are looked at for banners. No line is copied until then.
    size_t a = 0, b = 0;
    for (size_t number = 1; a < expected.size() || b < actual.size(); ++number) {
        const bool haveExpected = a < expected.size();
        const bool haveActual = b < actual.size();
        if (haveExpected && haveActual && SameLine(expected, a, actual, b))
            continue;
        const std::string expectedLine = haveExpected ? NextLine(expected, a) : std::string();
        const std::string actualLine = haveActual ? NextLine(actual, b) : std::string();
        if (haveExpected && haveActual && PiecesAroundBanners(expectedLine) == PiecesAroundBanners(actualLine))
            continue;
        // Long lines are shown from a little before the first byte where they differ.
        const auto [shownExpected, shownActual] = QuotedDifference(expectedLine, actualLine, SentenceSize);
        std::string difference = "trace differs at line " + std::to_string(number) + "\n";
        difference += "      expected: " + (haveExpected ? shownExpected : "(end of trace)") + "\n";
        difference += "      actual:   " + (haveActual ? shownActual : "(end of trace)");
        return difference;
    }
    return "";
}

}  // namespace host
