/*
 * Turns an element's stored geometry into SVG text. ShapeOf finds the shape, and the Append
 * functions add its fills, lines and texts to strings the caller owns. Points and text positions
 * are shifted by the shape's dx and dy in plan units and only then mapped through the PlanFrame.
 * Fills come back as bare path data for the caller to wrap, whereas lines and texts are added as
 * finished SVG elements.
 */
#include "report/ShapeSvg.h"

#include "util/Text.h"

#include <algorithm>
#include <vector>

namespace host {

namespace {

// Adds one subpath to d, which may already hold others: a path of points A, B, C gives "M A L B L
// C", with a space before the M when d is not empty. Every kind but Open is closed with Z.
void AppendPath(std::string& d, const PlanFrame& frame, const PlanGeometry& geometry, const ElementShape& shape,
                const GeometryPath& path)
{
    for (uint32_t i = 0; i < path.count; ++i) {
        d += i == 0 ? (d.empty() ? "M" : " M") : " L";
        d += PictureNumber(frame.X(geometry.X(path.first + i) + shape.dx));
        d += ',';
        d += PictureNumber(frame.Y(geometry.Y(path.first + i) + shape.dy));
    }
    if (path.kind != GeometryPath::Open)
        d += " Z";
}

// A line's characters (UTF-8: the bytes that do not continue another).
size_t Characters(const std::string& line)
{
    size_t count = 0;
    for (char c : line)
        count += ((unsigned char)c & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

// The text's lines, those wider than wrap (in characters, 0 none) broken
// after their last space that keeps them within it. The text is UTF-8: a
// character is a byte that does not continue another.
std::vector<std::string> LinesOf(const std::string& text, double wrap)
{
    // Starts with one empty line, so callers may read lines[0] and subtract 1 from the size even
    // for an empty text.
    std::vector<std::string> lines(1);
    size_t characters = 0, lastSpace = std::string::npos;
    for (char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            lines.emplace_back();
            characters = 0, lastSpace = std::string::npos;
            continue;
        }
        std::string& line = lines.back();
        line += c;
        // Only a character's first byte is counted and can cause a break; the bytes that continue
        // it are appended to whichever line is then last.
        if (((unsigned char)c & 0xC0) == 0x80)
            continue;
        ++characters;
        if (c == ' ')
            lastSpace = line.size() - 1;
        // With wrap 10, "hello big world" breaks at the w, the 11th character: "hello big" stays,
        // the space is dropped and "w" begins the next line. A word with no space before it is not
        // split.
        if (wrap > 0 && (double)characters > wrap && lastSpace != std::string::npos) {
            std::string rest = line.substr(lastSpace + 1);
            line.resize(lastSpace);
            lines.push_back(std::move(rest));
            characters = 0, lastSpace = std::string::npos;
            // The carried-over part already counts towards the new line. It is read through
            // lines.back() because push_back may have moved the strings and left the reference
            // line dangling.
            for (char r : lines.back())
                characters += ((unsigned char)r & 0xC0) != 0x80 ? 1 : 0;
        }
    }
    return lines;
}

}  // namespace

// Without a geometry or a valid index, which counts from 1, the result is an empty shape.
ElementShape ShapeOf(const PlanGeometry* geometry, const Element& element)
{
    if (geometry == nullptr || element.index < 1)
        return {};
    return geometry->Shape((size_t)element.index - 1, element.box);
}

void AppendFills(std::string& d, const PlanFrame& frame, const PlanGeometry& geometry, const ElementShape& shape)
{
    for (size_t p = 0; p < shape.pathCount; ++p)
        if (shape.paths[p].kind == GeometryPath::Filled)
            AppendPath(d, frame, geometry, shape, shape.paths[p]);
}

void AppendLines(std::string& svg, const PlanFrame& frame, const PlanGeometry& geometry, const ElementShape& shape,
                 const char* stroke)
{
    if (shape.pathCount == 0)
        return;
    std::string d, solids;
    // Solid paths are gathered apart because they are filled with the stroke colour. Filled ones
    // get just their outline here, their inside coming from AppendFills.
    for (size_t p = 0; p < shape.pathCount; ++p)
        AppendPath(shape.paths[p].kind == GeometryPath::Solid ? solids : d, frame, geometry, shape, shape.paths[p]);
    if (!solids.empty())
        svg += "    <path class=\"solid\" d=\"" + solids + "\" fill=\"" + stroke + "\" stroke=\"" + stroke + "\"/>\n";
    if (!d.empty())
        svg += "    <path class=\"drawn\" d=\"" + d + "\" fill=\"none\" stroke=\"" + stroke +
               "\" stroke-linejoin=\"round\"/>\n";
}

void AppendTexts(std::string& svg, const PlanFrame& frame, const PlanGeometry& geometry, const ElementShape& shape,
                 const Element& element, CodePage page)
{
    for (size_t t = 0; t < shape.textCount; ++t) {
        const GeometryText& text = shape.texts[t];
        // OwnText takes the element's current text, so one geometry can serve plans whose texts
        // differ.
        const std::string held =
            text.text == GeometryText::OwnText ? element.text.value_or("") : std::string(geometry.Characters(text));
        if (held.empty())
            continue;
        // The wrap width divided by one character's width: 100 over 8 gives 12.5, so the 13th
        // character causes a break. Fitted texts are stretched instead of wrapped.
        const double wrap = text.fit == 0 && text.wrapWidth > 0
                                ? text.wrapWidth / (TypeAdvance * text.height * text.widthFactor)
                                : 0;
        const std::vector<std::string> lines = LinesOf(ShownText(held, page), wrap);
        double height = text.height, widthFactor = text.widthFactor;
        // A first line of natural length 50 with wrapWidth 100 doubles the height for fit 1, or
        // the width factor for other fits. An empty first line is skipped, as its natural length
        // of 0 would be divided by.
        if (text.fit != 0 && Characters(lines[0]) != 0) {
            // Made to run its length: an aligned text by its height, a fit one by its width.
            const double natural = (double)Characters(lines[0]) * TypeAdvance * height * widthFactor;
            (text.fit == 1 ? height : widthFactor) *= text.wrapWidth / natural;
        }
        const double h = height * frame.scale, advance = text.lineAdvance * frame.scale;
        // The first line's baseline below the reference point (picture y downwards).
        const double block = h + advance * (double)(lines.size() - 1);
        double first = 0;
        // With h 10, advance 15 and three lines, block is 40. Middle puts the baselines at -10, 5
        // and 20, so the block spans -20 to 20; bottom puts them at -33, -18 and -3; top starts at
        // 10.
        switch (text.vAlign) {
            case 1: first = -0.3 * h - advance * (double)(lines.size() - 1); break;  // bottom: below the descenders
            case 2: first = h - block / 2; break;                                     // middle
            case 3: first = h; break;                                                 // top
            default: break;                                                           // baseline
        }
        // SVG applies these from right to left: widen, rotate, then move to the reference point.
        // The angle is negated because picture y runs downwards.
        const std::string place = "translate(" + PictureNumber(frame.X(text.x + shape.dx)) + " " +
                                  PictureNumber(frame.Y(text.y + shape.dy)) + ") rotate(" +
                                  PictureNumber(-text.rotation) + ") scale(" + PictureNumber(widthFactor) + " 1)";
        if (h < SmallestReadableText) {
            // Too small to read here: where the text stands, as bars.
            svg += "    <g class=\"text-bars\" transform=\"" + place + "\" fill=\"" + textBarFill + "\">";
            for (size_t i = 0; i < lines.size(); ++i) {
                const double width = (double)lines[i].size() * TextAdvance * h;
                const double baseline = first + advance * (double)i;
                // hAlign 0, 1 or 2 shifts the bar left by none, half or all of its width. The
                // height is kept to at least 1 so that tiny texts still show.
                svg += "<rect x=\"" + PictureNumber(-width * text.hAlign / 2) + "\" y=\"" + PictureNumber(baseline - h) +
                       "\" width=\"" + PictureNumber(width) + "\" height=\"" + PictureNumber(std::max(h, 1.0)) + "\"/>";
            }
            svg += "</g>\n";
            continue;
        }
        const char* const anchor = text.hAlign == 1 ? "middle" : text.hAlign == 2 ? "end" : "start";
        svg += "    <text class=\"drawn\" transform=\"" + place + "\" font-size=\"" + PictureNumber(h / CapitalsOfSize) +
               "\" text-anchor=\"" + anchor + "\" fill=\"" + drawnTextFill + "\">";
        for (size_t i = 0; i < lines.size(); ++i)
            svg += "<tspan x=\"0\" y=\"" + PictureNumber(first + advance * (double)i) + "\">" + XmlEscaped(lines[i]) +
                   "</tspan>";
        svg += "</text>\n";
    }
}

}  // namespace host
