// Dialogs drawn as pictures, the way the host's window manager would show
// them, and the icon images they show, decoded from the module's resources.
#include "DGState.h"

#include "GSRootControl.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Wunused-function"
#  pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_easy_font.h>
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#  pragma GCC diagnostic pop
#endif

namespace dg {

// ---- icons ---------------------------------------------------------------------

namespace {

// Turns icon resources into RGBA pixels and draws open dialogs into pictures that can be saved as
// PNG. RenderDialog paints frame, title bar and inner area on a Canvas, then hands each visible
// item to DrawItem, which gets its icon through DecodeIconGroup. That picks one image from the
// group's directory and leaves its bytes to DecodeIconImage. RenderDialogPng encodes the finished
// picture in memory before it touches the disk. Nothing is cached between calls: each drawing
// reads the dialog's state and decodes its icons anew. The byte readers here check no bounds, so
// callers test the size first.
uint32_t LE16(const std::vector<uint8_t>& b, size_t at)
{
    return (uint32_t)b[at] | ((uint32_t)b[at + 1] << 8);
}

// The low half is stored first, so the bytes 28 00 00 00 read as 40. Four bytes must exist from at
// onwards.
uint32_t LE32(const std::vector<uint8_t>& b, size_t at)
{
    return LE16(b, at) | (LE16(b, at + 2) << 16);
}

// Lets a decoder set its message and return empty in one statement; a null error means the caller
// does not want the message.
std::optional<Image> Fail(std::string* error, const std::string& what)
{
    if (error) *error = what;
    return std::nullopt;
}

// The largest side of an image DG decodes: a picture as large as a dialog.
constexpr int32_t kMaxImageSide = 4096;

}  // namespace

// Checks every size in the header against the bytes present before the first pixel is read, so the
// pixel loop needs no bounds tests except the one on palette indexes.
std::optional<Image> DecodeIconImage(const std::vector<uint8_t>& bytes, std::string* error)
{
    static const uint8_t kPng[4] = {0x89, 'P', 'N', 'G'};
    if (bytes.size() >= 4 && std::equal(kPng, kPng + 4, bytes.begin()))
        return Fail(error, "PNG-compressed icon images are not supported");
    // The fixed fields read below end at byte 35, so this test must come before them.
    if (bytes.size() < 40) return Fail(error, "icon image of " + std::to_string(bytes.size()) + " bytes is shorter than its 40-byte header");
    uint32_t headerSize  = LE32(bytes, 0);
    // Read as signed, so a value with the top bit set turns negative and fails the range test
    // below instead of passing as a huge size.
    int32_t  width       = (int32_t)LE32(bytes, 4);
    int32_t  height2     = (int32_t)LE32(bytes, 8);
    uint32_t planes      = LE16(bytes, 12);
    uint32_t bpp         = LE16(bytes, 14);
    uint32_t compression = LE32(bytes, 16);
    uint32_t colorsUsed  = LE32(bytes, 32);
    if (headerSize < 40 || headerSize > bytes.size())
        return Fail(error, "icon image header size " + std::to_string(headerSize) + " is not that of a BITMAPINFOHEADER");
    // Icons are at most 256 pixels a side, but dialog pictures are icon
    // images too and may be as large as a dialog; the bound keeps a forged
    // header from asking for an image of gigabytes (the bytes must be there).
    if (width < 1 || width > kMaxImageSide)
        return Fail(error, "icon image width " + std::to_string(width) + " is out of range");
    // The stored height counts the colour rows and the mask rows together: a 32-pixel icon says
    // 64. A negative height is refused here too.
    if (height2 < 2 || height2 > 2 * kMaxImageSide || height2 % 2 != 0)
        return Fail(error, "icon image height " + std::to_string(height2) +
                               " is not twice an image height (colour and mask bitmaps)");
    if (planes != 1) return Fail(error, "icon image has " + std::to_string(planes) + " planes");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return Fail(error, "icon image of " + std::to_string(bpp) + " bits a pixel is not supported");
    if (compression != 0) return Fail(error, "compressed icon images are not supported");

    const int height = height2 / 2;
    uint64_t paletteCount = 0;
    if (bpp <= 8) {
        // A count of 0 means the full palette for the depth, 16 colours at 4 bits. A smaller count
        // is allowed, which is why each pixel's index is checked later.
        paletteCount = colorsUsed ? colorsUsed : (1u << bpp);
        if (paletteCount > (1u << bpp))
            return Fail(error, "icon image palette of " + std::to_string(colorsUsed) + " colours is too large for " +
                                   std::to_string(bpp) + " bits a pixel");
    } else {
        // At 24 and 32 bits the pixels hold their own colours; a palette may still be present and
        // only shifts where the colour bitmap begins.
        paletteCount = colorsUsed;
    }
    // Rows are padded to whole 32-bit words. A width of 17 at 4 bits is 68 bits, hence 3 words or
    // 12 bytes; its mask row is 17 bits, hence 4 bytes. The sums are done in 64 bits so that
    // header values cannot wrap them.
    const uint64_t colorStride = (((uint64_t)width * bpp + 31) / 32) * 4;
    const uint64_t maskStride  = (((uint64_t)width + 31) / 32) * 4;
    const uint64_t paletteAt   = headerSize;
    const uint64_t colorAt     = paletteAt + paletteCount * 4;
    const uint64_t maskAt      = colorAt + colorStride * height;
    // For 32x32 at 4 bits with a 40-byte header and 16 colours: colours at 104, mask at 616, end
    // at 744.
    const uint64_t end         = maskAt + maskStride * height;
    // The limit of 256 matters for 24 and 32 bits, where the count has not been tested yet. Once
    // end fits, every row offset below lies inside bytes.
    if (paletteCount > 256 || end > bytes.size())
        return Fail(error, "icon image of " + std::to_string(width) + "x" + std::to_string(height) + " at " +
                               std::to_string(bpp) + " bits a pixel needs " + std::to_string(end) +
                               " bytes but has " + std::to_string(bytes.size()));

    Image image;
    image.width  = width;
    image.height = height;
    image.rgba.assign((size_t)width * height * 4, 0);
    for (int y = 0; y < height; ++y) {
        const size_t row     = (size_t)(height - 1 - y);   // bottom row first
        const size_t colorRow = (size_t)(colorAt + colorStride * row);
        const size_t maskRow  = (size_t)(maskAt + maskStride * row);
        for (int x = 0; x < width; ++x) {
            uint8_t r = 0, g = 0, b = 0, a = 255;
            if (bpp <= 8) {
                size_t bit   = (size_t)x * bpp;
                uint8_t byte = bytes[colorRow + bit / 8];
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 gives bit 8 and a
                // shift of 4, the upper half of byte 1; x = 3 gives bit 12 and a shift of 0, the
                // lower half. The depths allowed here divide 8, so no pixel straddles two bytes.
                uint32_t index = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                if (index >= paletteCount)
                    return Fail(error, "icon image pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                           ") uses colour " + std::to_string(index) + " of a palette of " +
                                           std::to_string(paletteCount));
                size_t entry = (size_t)(paletteAt + index * 4);
                // Palette entries are four bytes, stored blue, green, red; the fourth is not used.
                b = bytes[entry];
                g = bytes[entry + 1];
                r = bytes[entry + 2];
            } else {
                size_t at = colorRow + (size_t)x * (bpp / 8);
                b = bytes[at];
                g = bytes[at + 1];
                r = bytes[at + 2];
                // Only 32-bit images carry alpha of their own; the others stay opaque unless the
                // mask says otherwise.
                if (bpp == 32) a = bytes[at + 3];
            }
            // The mask has one bit a pixel, highest bit first, and a set bit makes the pixel
            // transparent whatever alpha the colour bitmap gave.
            bool masked = (bytes[maskRow + x / 8] >> (7 - x % 8)) & 1;
            if (masked) a = 0;
            uint8_t* p = &image.rgba[((size_t)y * width + x) * 4];
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = a;
        }
    }
    return image;
}

// Never scales: the result has the size of the chosen image, which may differ from the one wanted,
// so the caller must place it.
std::optional<Image> DecodeIconGroup(GSResModule module, Int32 groupId, int wantWidth, int wantHeight,
                                     std::string* error)
{
    std::string name = "icon " + std::to_string(groupId) + " of resource module " + detail::ModuleName(module);
    std::optional<gsroot::Resource> group = gsroot::FindModuleResource(module, gsroot::ResType_IconGroup, groupId);
    if (!group) return Fail(error, "no " + name);
    const std::vector<uint8_t>& dir = group->bytes;
    // The directory starts with three 16-bit words: 0, the type (1 for icons) and the number of
    // images. The size test comes first so that the words can be read.
    if (dir.size() < 6 || LE16(dir, 0) != 0 || LE16(dir, 2) != 1)
        return Fail(error, name + ": its icon directory is malformed");
    const uint32_t count = LE16(dir, 4);
    if (count == 0) return Fail(error, name + " has no images");
    // Each entry takes 14 bytes after the 6-byte head, so three images need 48 bytes.
    if (dir.size() < 6 + 14 * (size_t)count)
        return Fail(error, name + ": its icon directory of " + std::to_string(count) + " images is truncated");

    // The image closest in size to the one wanted, else the largest.
    size_t best = 0;
    long   bestScore = 0;
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = 6 + 14 * (size_t)i;
        // A side is stored in one byte, where 0 stands for 256.
        long w = dir[at] ? dir[at] : 256;
        long h = dir[at + 1] ? dir[at + 1] : 256;
        // With a size wanted, the score is the negated sum of the differences: for 32x32 wanted, a
        // 48x48 image scores -32 and a 24x24 one -16, so the latter wins. Otherwise the area is
        // the score.
        long score = (wantWidth > 0 && wantHeight > 0) ? -(std::labs(w - wantWidth) + std::labs(h - wantHeight)) : w * h;
        // The first entry is taken unconditionally, since negative scores would never beat the
        // initial 0. On a tie the earlier entry stays.
        if (i == 0 || score > bestScore) {
            best      = at;
            bestScore = score;
        }
    }
    // The last two bytes of an entry are the id of the image resource.
    Int32 imageId = (Int32)LE16(dir, best + 12);
    std::optional<gsroot::Resource> image = gsroot::FindModuleResource(module, gsroot::ResType_Icon, imageId);
    if (!image) return Fail(error, name + " names image " + std::to_string(imageId) + ", which the module lacks");
    // The decoder's message is caught apart so that the icon and image it concerns can be put
    // before it.
    std::string why;
    std::optional<Image> decoded = DecodeIconImage(image->bytes, &why);
    if (!decoded) return Fail(error, name + ", image " + std::to_string(imageId) + ": " + why);
    return decoded;
}

// ---- drawing ------------------------------------------------------------------------

namespace {

struct Color {
    uint8_t r, g, b;
};

constexpr Color kFace      = {212, 208, 200};
constexpr Color kFrame     = {64, 64, 64};
constexpr Color kTitleBar  = {10, 36, 106};
constexpr Color kTitleText = {255, 255, 255};
constexpr Color kShadow    = {64, 64, 64};
constexpr Color kHighlight = {255, 255, 255};
constexpr Color kText      = {0, 0, 0};
constexpr Color kGrayText  = {128, 128, 128};
constexpr Color kMissing   = {200, 0, 0};

// A picture being painted. Every drawing method ends in Blend, which alone writes pixels, so
// clipping and bounds hold for all of them.
class Canvas {
public:
    Canvas(int width, int height) : image_{width, height, std::vector<uint8_t>((size_t)width * height * 4, 255)} {}

    // Drawing stays inside the clip rect, in picture coordinates.
    void Clip(const Rect& r) { clip_ = r; }
    void NoClip() { clip_ = Rect{0, 0, image_.width, image_.height}; }

    // Alpha runs from 0 (pixel kept) to 255 (pixel replaced). Blending 212 at alpha 150 over 0
    // gives 31800 / 255 = 124. The result is always opaque.
    void Blend(int x, int y, Color c, int alpha)
    {
        // The clip rect may reach beyond the picture, so the picture's own bounds are tested as
        // well.
        if (!clip_.Contains(x, y) || x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
        uint8_t* p = &image_.rgba[((size_t)y * image_.width + x) * 4];
        p[0] = (uint8_t)((c.r * alpha + p[0] * (255 - alpha)) / 255);
        p[1] = (uint8_t)((c.g * alpha + p[1] * (255 - alpha)) / 255);
        p[2] = (uint8_t)((c.b * alpha + p[2] * (255 - alpha)) / 255);
        p[3] = 255;
    }
    void Fill(const Rect& r, Color c, int alpha = 255)
    {
        // A rect with zero or negative width or height paints nothing, which callers that shrink
        // small rects rely on.
        for (int y = r.top; y < r.top + r.height; ++y)
            for (int x = r.left; x < r.left + r.width; ++x) Blend(x, y, c, alpha);
    }
    void Frame(const Rect& r, Color topLeft, Color bottomRight)
    {
        Fill({r.left, r.top, r.width, 1}, topLeft);
        Fill({r.left, r.top, 1, r.height}, topLeft);
        // Drawn after the top and left edges, so the top-right and bottom-left corners take the
        // bottomRight colour.
        Fill({r.left, r.top + r.height - 1, r.width, 1}, bottomRight);
        Fill({r.left + r.width - 1, r.top, 1, r.height}, bottomRight);
    }
    void Picture(const Image& picture, int left, int top)
    {
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const uint8_t* p = &picture.rgba[((size_t)y * picture.width + x) * 4];
                if (p[3] != 0) Blend(left + x, top + y, Color{p[0], p[1], p[2]}, p[3]);
            }
    }
    // One line of text in the built-in font, its top-left corner at (left, top).
    void Text(const std::string& text, int left, int top, Color c)
    {
        static char vertices[64 * 1024];
        // The font functions take a writable, NUL-terminated char pointer, hence the copy. Text
        // beyond 200 bytes is not drawn.
        std::string line = text.substr(0, 200);
        int quads = stb_easy_font_print(0, 0, &line[0], nullptr, vertices, sizeof vertices);
        for (int q = 0; q < quads; ++q) {
            // Each quad is four vertices of 16 bytes, 64 in all. The first vertex and the third,
            // 32 bytes on, are opposite corners, enough to fill the rectangle.
            const float* v0 = reinterpret_cast<const float*>(vertices + q * 64);
            const float* v2 = reinterpret_cast<const float*>(vertices + q * 64 + 32);
            int x0 = left + (int)v0[0], y0 = top + (int)v0[1];
            int x1 = left + (int)v2[0], y1 = top + (int)v2[1];
            Fill({x0, y0, x1 - x0, y1 - y0}, c);
        }
    }
    static int TextWidth(const std::string& text)
    {
        // Cut at the same length as in Text, so that centring uses the width actually drawn.
        std::string line = text.substr(0, 200);
        return stb_easy_font_width(&line[0]);
    }

    // Moves the pixels out, so it must be the last call on a canvas.
    Image Take() { return std::move(image_); }

private:
    Image image_;
    // Initialized from image_, so it must stay declared after it.
    Rect  clip_{0, 0, image_.width, image_.height};
};

constexpr int kFontHeight = 7;   // capital letters of the built-in font

// A red frame with two diagonals from the top corners. They run for the shorter side only: in a
// 30x20 rect each takes 20 steps and they end short of the opposite corners.
void DrawMissingIcon(Canvas& canvas, const Rect& r)
{
    canvas.Frame(r, kMissing, kMissing);
    int n = std::min(r.width, r.height);
    for (int i = 0; i < n; ++i) {
        canvas.Blend(r.left + i, r.top + i, kMissing, 255);
        canvas.Blend(r.left + r.width - 1 - i, r.top + i, kMissing, 255);
    }
}

// originX and originY are where the inner area's (0, 0) lies in the picture. Drawing is clipped by
// the canvas's current clip rect, not by the item's own rect, so a large icon or long text can run
// over its neighbours.
void DrawItem(Canvas& canvas, const detail::Dialog& d, const detail::ItemState& item, int originX, int originY)
{
    const ItemLayout& layout = item.layout;
    Rect r{originX + layout.rect.left, originY + layout.rect.top, layout.rect.width, layout.rect.height};
    // A value counts as selection only for members of a radio group.
    bool selected = layout.group != 0 && item.value != 0;

    if (layout.kind == DG_ITEM_BUTTON) {
        canvas.Fill(r, kFace);
        canvas.Frame(r, kText, kText);
        // Dark at the top left and light at the bottom right makes the button look pressed in.
        if (selected) canvas.Frame({r.left + 1, r.top + 1, r.width - 2, r.height - 2}, kShadow, kHighlight);
        int w = Canvas::TextWidth(layout.text);
        canvas.Text(layout.text, r.left + (r.width - w) / 2, r.top + (r.height - kFontHeight) / 2,
                    item.enabled ? kText : kGrayText);
        return;
    }

    std::optional<Image> icon;
    // An id of 0 and an icon that cannot be decoded end alike, as the missing icon mark; the
    // reason is not asked for.
    if (item.iconId != 0) icon = DecodeIconGroup(d.module, item.iconId, r.width, r.height);
    if (!icon) {
        DrawMissingIcon(canvas, r);
    } else if (layout.kind == DG_ITEM_PICTURE) {
        canvas.Picture(*icon, r.left, r.top);
    } else {
        // Centred, since the closest image may differ in size: a 32-pixel icon in a 40-pixel
        // button starts 4 pixels in.
        canvas.Picture(*icon, r.left + (r.width - icon->width) / 2, r.top + (r.height - icon->height) / 2);
    }
    // The add-on shows a disabled item by giving it a grayed icon of its own;
    // DG dims it only while it still shows the icon of the layout.
    if (!item.enabled && item.iconId == layout.iconId) canvas.Fill(r, kFace, 150);
    // Drawn after the dimming, so the selection frame keeps its full strength on a disabled item.
    if (selected && layout.kind == DG_ITEM_ICONBUTTON) {
        canvas.Frame(r, kShadow, kShadow);
        canvas.Frame({r.left + 1, r.top + 1, r.width - 2, r.height - 2}, kShadow, kFace);
    }
}

}  // namespace

// Paints from back to front, moving the clip rect between the parts. An inner area of 200x100
// gives a picture of 204x122.
std::optional<Image> RenderDialog(Int16 dialogId)
{
    std::shared_ptr<detail::Dialog> d = detail::FindDialog(dialogId);
    if (!d) return std::nullopt;
    const int innerW = d->layout.width, innerH = d->layout.height;
    const int width  = innerW + 2 * RenderFrame;
    const int height = innerH + RenderTitleBar + 2 * RenderFrame;
    Canvas canvas(width, height);

    // Covers the whole picture; what the title bar and inner area leave uncovered remains as the
    // border.
    canvas.Fill({0, 0, width, height}, kFrame);
    // Title bar: the title on the left, the close box on the right.
    Rect bar{RenderFrame, RenderFrame, innerW, RenderTitleBar};
    canvas.Fill(bar, kTitleBar);
    const Rect closeBox = RenderCloseBox(innerW);
    // The title stops 2 pixels before the close box, so a long one cannot run under it. In a
    // dialog too narrow for both, the width is held at 0 and no title shows.
    canvas.Clip({bar.left, bar.top, std::max(0, closeBox.left - 2 - bar.left), bar.height});
    canvas.Text(d->layout.title, bar.left + 4, bar.top + (RenderTitleBar - kFontHeight) / 2, kTitleText);
    // The close box lies outside the title's clip rect, so the clip must be widened again before
    // it is drawn.
    canvas.Clip(bar);
    canvas.Fill(closeBox, kFace);
    canvas.Frame(closeBox, kHighlight, kShadow);
    // The cross takes columns 3 to 10 of the 14-pixel box; 13 - i mirrors them from 10 down to 3.
    for (int i = 3; i < 11; ++i) {
        canvas.Blend(closeBox.left + i, closeBox.top + i, kText, 255);
        canvas.Blend(closeBox.left + 13 - i, closeBox.top + i, kText, 255);
    }

    Rect inner{RenderFrame, RenderFrame + RenderTitleBar, innerW, innerH};
    // Keeps items that reach past the inner area from painting over the title bar and border.
    canvas.Clip(inner);
    canvas.Fill(inner, kFace);
    // Items are painted in stored order, so a later one covers an earlier one where they overlap.
    for (const detail::ItemState& item : d->items) {
        if (!d->Visible(item)) continue;
        DrawItem(canvas, *d, item, inner.left, inner.top);
    }
    return canvas.Take();
}

namespace {

// The PNG writer's output callback: context is the vector RenderDialogPng passed, and each call
// appends its piece.
void AppendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool RenderDialogPng(Int16 dialogId, const std::string& path)
{
    std::optional<Image> image = RenderDialog(dialogId);
    if (!image) {
        detail::ReportProblem("RenderDialogPng: no dialog " + std::to_string(dialogId));
        return false;
    }
    std::vector<uint8_t> png;
    // The rows have no padding, so the stride is width * 4.
    if (!stbi_write_png_to_func(AppendBytes, &png, image->width, image->height, 4, image->rgba.data(),
                                image->width * 4) ||
        png.empty()) {
        detail::ReportProblem("RenderDialogPng: the picture of dialog " + std::to_string(dialogId) +
                              " could not be encoded");
        return false;
    }

    // Written beside the target and renamed over it, so that a failed write
    // leaves whatever was at path untouched.
    namespace fs = std::filesystem;
    const fs::path target = fs::u8path(path);  // UTF-8, as every path the host hands over
    fs::path temp = target;
    // Appended to the full target name, so the temporary file is in the same directory and the
    // rename stays within one file system.
    temp += ".dg-partial";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), (std::streamsize)png.size());
        // Closed before the test, because the last buffered bytes may fail only when flushed. A
        // failed open also leaves the stream in error, so this one check covers opening, writing
        // and closing.
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            detail::ReportProblem("RenderDialogPng: cannot write " + path);
            return false;
        }
    }
    std::error_code ec;
    // The error_code form reports failure without throwing, so the temporary file can still be
    // removed and false returned.
    fs::rename(temp, target, ec);
    if (ec) {
        // A separate code, so that a failed removal does not replace the rename's error in the
        // message.
        std::error_code ignored;
        fs::remove(temp, ignored);
        detail::ReportProblem("RenderDialogPng: cannot write " + path + ": " + ec.message());
        return false;
    }
    return true;
}

}  // namespace dg
