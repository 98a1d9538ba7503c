// Dialog pictures and the icon images in them.
#include "DGTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using Strings = std::vector<std::string>;

// Colours are packed as red, green, blue and alpha from the top byte down, so `& 0xFF` further on
// reads the alpha alone.
constexpr uint32_t kFace = 0xD4D0C8FFu;   // (212, 208, 200)
constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0x00C800FFu, kBlack = 0x000000FFu, kGray = 0x808080FFu;
constexpr uint32_t kBlue = 0x0000FFFFu, kYellow = 0xFFFF00FFu;

// Binary mode matters because a PNG signature holds \r\n, which text mode would change on Windows.
// A file that cannot be opened gives an empty vector, so check the size before indexing.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads b[at] to b[at + 3] with no bounds check, so the caller makes sure of the size first. The
// casts come before the shifts because a byte of 0x80 or more, promoted to int, would not fit when
// shifted by 24.
uint32_t BigEndian32(const std::vector<uint8_t>& b, size_t at)
{
    return ((uint32_t)b[at] << 24) | ((uint32_t)b[at + 1] << 16) | ((uint32_t)b[at + 2] << 8) | b[at + 3];
}

// A scratch folder of the test's own, removed afterwards.
std::filesystem::path ScratchFolder()
{
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("dg-tests-" + std::to_string((unsigned long)std::rand()));
    // A folder of the same name may be left from an earlier run. It is emptied first, since the
    // tests compare the folder's whole content.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

class Render : public DGTest {
protected:
    void SetUp() override
    {
        DGTest::SetUp();
        folder = ScratchFolder();
    }
    void TearDown() override
    {
        // The overload with an error code does not throw when the folder cannot be removed, so the
        // base class's TearDown still runs.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        DGTest::TearDown();
    }
    Int16 Open(Int32 resId)
    {
        return dgFt.CreateModelessDialog(resId, TestCallback, 0, DG_MODELESS_DEFAULT);
    }
    // A pixel of the inner area.
    static uint32_t Inner(const dg::Image& image, int x, int y)
    {
        // Skips the frame on the left, and the frame and title bar above, so tests can use the
        // dialog's own item coordinates: Inner(image, 0, 0) is the first pixel below the title
        // bar.
        return image.Pixel(dg::RenderFrame + x, dg::RenderFrame + dg::RenderTitleBar + y);
    }
    std::filesystem::path folder;
};

TEST_F(Render, WritesAPngOfTheDialogsSize)
{
    Int16 id = Open(kPalette);
    // The path is UTF-8 on both targets, a folder and file of any name.
    std::filesystem::path path = folder / std::filesystem::u8path(u8"Grundriß façade é.png");
    ASSERT_TRUE(dg::RenderDialogPng(id, path.u8string()));
    std::vector<uint8_t> png = ReadFile(path);
    // 33 bytes are the 8-byte signature and the whole IHDR chunk: length 4, type 4, data 13,
    // checksum 4. The reads below stay within them.
    ASSERT_GE(png.size(), 33u);
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
    EXPECT_EQ(BigEndian32(png, 8), 13u);
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(BigEndian32(png, 16), (uint32_t)(60 + 2 * dg::RenderFrame));
    EXPECT_EQ(BigEndian32(png, 20), (uint32_t)(40 + dg::RenderTitleBar + 2 * dg::RenderFrame));
    // The folder must hold this one file under exactly this name, so a leftover temporary file or
    // a misencoded name fails here.
    EXPECT_EQ(std::vector<std::filesystem::path>({path}),
              std::vector<std::filesystem::path>(std::filesystem::directory_iterator(folder), {}));

    // A second picture replaces the first.
    dgFt.SetItemValue(id, 1, 1);
    ASSERT_TRUE(dg::RenderDialogPng(id, path.u8string()));
    // Item 1 is now selected and drawn differently, so equal bytes would mean that the first
    // picture was still there.
    EXPECT_NE(ReadFile(path), png);
}

TEST_F(Render, RefusesWhatItCannotWriteAndLeavesNothingBehind)
{
    Int16 id = Open(kPalette);
    std::filesystem::path missing = folder / "no-such-folder" / "x.png";
    EXPECT_FALSE(dg::RenderDialogPng(id, missing.u8string()));
    EXPECT_FALSE(dg::RenderDialogPng(999, (folder / "y.png").u8string()));
    // Neither refused call may leave a file, and the first may not create the missing folder
    // either.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    Strings problems = TakeProblems();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_HAS(problems[0], "cannot write");
    EXPECT_HAS(problems[1], "no dialog 999");
}

TEST_F(Render, DrawsIconsSelectionAndDimming)
{
    Int16 id = Open(kPalette);
    std::optional<dg::Image> image = dg::RenderDialog(id);
    ASSERT_TRUE(image);
    EXPECT_EQ(Inner(*image, 50, 30), kFace);
    EXPECT_EQ(Inner(*image, 5, 5), kRed);      // item 1, 4 bits a pixel
    EXPECT_EQ(Inner(*image, 0, 0), kFace);     // its see-through corner
    EXPECT_EQ(Inner(*image, 11, 11), kBlack);  // its bottom-right pixel: rows are bottom-up
    EXPECT_EQ(Inner(*image, 17, 5), kGreen);   // item 2, 8 bits a pixel
    EXPECT_EQ(Inner(*image, 0, 20), kBlack);   // the text button's border
    EXPECT_EQ(image->Pixel(dg::RenderFrame + 2, dg::RenderFrame + 1), 0x0A246AFFu);   // the title bar

    // A selected member is drawn pressed: a dark frame over its edge.
    dgFt.SetItemValue(id, 1, 1);
    // A disabled item still showing its layout icon is dimmed...
    dgFt.DisableItem(id, 3);
    // An image is a picture of one moment, so the dialog has to be rendered again after each
    // change.
    image = dg::RenderDialog(id);
    // This corner showed the face colour through the icon before; now the pressed frame covers it,
    // while the icon's middle stays red.
    EXPECT_EQ(Inner(*image, 0, 0), 0x404040FFu);
    EXPECT_EQ(Inner(*image, 5, 5), kRed);
    // The exact blend is left open: the pixel only has to differ from both the full red and the
    // background.
    uint32_t dimmed = Inner(*image, 29, 5);
    EXPECT_NE(dimmed, kRed);
    EXPECT_NE(dimmed, kFace);
    // ...one the add-on gave a grayed icon of its own is drawn as it is.
    dgFt.SetItemIcon(id, 3, kGrayIcon);
    image = dg::RenderDialog(id);
    // Item 3 is still disabled here, so the exact gray shows that no dimming was laid over the
    // add-on's icon.
    EXPECT_EQ(Inner(*image, 29, 5), kGray);
}

TEST_F(Render, DrawsLaterItemsOverEarlierOnes)
{
    Int16 id = Open(kAbout);
    std::optional<dg::Image> image = dg::RenderDialog(id);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 80 + 2 * dg::RenderFrame);
    EXPECT_EQ(Inner(*image, 5, 5), kBlue);
    // Yellow has to win where the small picture lies on the large blue one; painted in the other
    // order, the blue would hide it.
    EXPECT_EQ(Inner(*image, 55, 45), kYellow);
}

TEST_F(DGTest, DecodesIconGroupsOfTheModule)
{
    std::optional<dg::Image> red = dg::DecodeIconGroup(fixture, kRedIcon);
    ASSERT_TRUE(red);
    EXPECT_EQ(red->width, 12);
    EXPECT_EQ(red->height, 12);
    // Only the alpha is compared, as the colour beneath a masked pixel does not matter.
    EXPECT_EQ(red->Pixel(0, 0) & 0xFF, 0u);   // masked: transparent
    EXPECT_EQ(red->Pixel(1, 0), kRed);
    EXPECT_EQ(red->Pixel(11, 11), kBlack);
    std::optional<dg::Image> blue = dg::DecodeIconGroup(fixture, kBlueIcon);
    ASSERT_TRUE(blue);
    EXPECT_EQ(blue->width, 80);
    EXPECT_EQ(blue->height, 60);
    EXPECT_EQ(blue->Pixel(40, 30), kBlue);

    std::string error;
    EXPECT_FALSE(dg::DecodeIconGroup(fixture, 555, 0, 0, &error));
    EXPECT_HAS(error, "no icon 555");
}

// A 2x2 icon image, 4 bits a pixel: header, palette, colour rows, mask rows.
std::vector<uint8_t> TinyIcon(int bpp = 4, int height2 = 4, uint32_t colorsUsed = 0, uint8_t pixels = 0x10)
{
    // With the defaults the image has 40 header bytes, 16 palette entries of 4, two colour rows of
    // 4 and two mask rows of 4: 120 bytes, the size the truncated case expects.
    std::vector<uint8_t> b(40, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        // Header numbers are little-endian: the lowest byte goes first.
        for (int i = 0; i < 4; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, 2);
    // The height field counts the colour rows and the mask rows together, so a 2-pixel-high icon
    // says 4.
    put32(8, (uint32_t)height2);
    b[12] = 1;
    b[14] = (uint8_t)bpp;
    put32(32, colorsUsed);
    // A colour count of 0 stands for the full palette, 16 entries at 4 bits a pixel.
    uint32_t palette = colorsUsed ? colorsUsed : 16;
    for (uint32_t i = 0; i < palette; ++i) {
        // Entries are stored blue, green, red, reserved, so entry 1 is blue 10.
        uint8_t entry[4] = {(uint8_t)(i * 10), 0, 0, 0};
        b.insert(b.end(), entry, entry + 4);
    }
    // The high half of a byte is the left pixel: 0x10 gives pixel 0 colour 1 and pixel 1 colour 0.
    // Rows are padded to 4 bytes.
    for (int row = 0; row < 2; ++row) b.insert(b.end(), {pixels, 0, 0, 0});   // colour rows
    // Mask bits run from the highest down, so 0x40 sets the bit of pixel 1 and leaves pixel 0
    // opaque.
    for (int row = 0; row < 2; ++row) b.insert(b.end(), {0x40, 0, 0, 0});     // mask: pixel 1 out
    return b;
}

TEST(IconImage, DecodesAndRefusesMalformedImages)
{
    std::optional<dg::Image> tiny = dg::DecodeIconImage(TinyIcon());
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->Pixel(0, 0), 0x00000AFFu);   // palette entry 1: blue 10
    EXPECT_EQ(tiny->Pixel(1, 0) & 0xFF, 0u);

    std::vector<uint8_t> truncated = TinyIcon();
    truncated.pop_back();
    // Also shorter than 40 bytes, so the expected message requires the PNG signature to be
    // recognised before the header length is checked.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0, 0, 0, 0};
    // Each image is paired with a part of the message it must give, so a refusal for another
    // reason fails too.
    const std::pair<std::vector<uint8_t>, const char*> bad[] = {
        {truncated, "needs 120 bytes but has 119"},
        {TinyIcon(5), "5 bits a pixel is not supported"},
        {TinyIcon(4, 3), "height 3 is not twice"},
        {TinyIcon(4, 4, 2, 0x30), "uses colour 3 of a palette of 2"},
        {TinyIcon(4, 4, 17), "palette of 17 colours is too large"},
        {png, "PNG-compressed"},
        {std::vector<uint8_t>(39, 0), "shorter than its 40-byte header"},
    };
    for (const auto& c : bad) {
        std::string error;
        EXPECT_FALSE(dg::DecodeIconImage(c.first, &error));
        EXPECT_HAS(error, c.second);
    }
    std::vector<uint8_t> full = TinyIcon();
    // Cuts the good image at each length from 0 to 119; every one must be refused, wherever the
    // cut falls. The full 120 bytes are left out, as they decode.
    for (size_t size = 0; size < full.size(); ++size)
        EXPECT_FALSE(dg::DecodeIconImage(std::vector<uint8_t>(full.begin(), full.begin() + size))) << size;
}

}  // namespace
