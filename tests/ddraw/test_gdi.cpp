// GDI over bitmaps we write ourselves: BITMAP records, colour tables, BitBlt and StretchBlt onto
// 16-bit, 32-bit and palettised surfaces, and handles that are not what they should be.
#include "platform/gdi/gdi.h"
#include "platform/gdi/objects.h"
#include "tests/ddraw/corpus.h"
#include "tests/ddraw/fixture.h"
#include "tests/support/programrun.h"
#include "tools/bmpgen/bmpwriter.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

namespace {

using raster::Format;

std::string writefile(const std::string& name, const std::vector<uint8_t>& bytes) {
    // A folder of the process's own, removed when it ends: ctest runs the tests side by side.
    static const std::string folder = makefolder("demo3d-gdi");
    const std::string path = folder + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_TRUE(out.good()) << path;
    return path;
}

// 4 x 2, palette red, green, blue; rows (0 1 2 1) and (2 2 0 0).
IndexedImage smallindexed() {
    IndexedImage image;
    image.width = 4;
    image.height = 2;
    image.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    image.indices = {0, 1, 2, 1, 2, 2, 0, 0};
    return image;
}

// 3 x 2 true colour; pixel (x, y) = (40x + 1, 100y + 2, 7).
RgbImage smallrgb() {
    RgbImage image;
    image.width = 3;
    image.height = 2;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.pixels.push_back(Rgb8{uint8_t(40 * x + 1), uint8_t(100 * y + 2), 7});
    return image;
}

// A run-length bitmap (compression 1 = 8 bits, 2 = 4 bits) of the declared size with a black
// and white colour table and the given data.
std::vector<uint8_t> runlengthfile(int width, int height, int compression,
                                   const std::vector<uint8_t>& data) {
    return encoderunlength(width, height, compression, {{0, 0, 0}, {255, 255, 255}}, data);
}

// Every row of width pixels as runs of at most 255 of index 1, ended by an end of line; an end
// of bitmap after the last row.
std::vector<uint8_t> solidrows(int width, int height) {
    std::vector<uint8_t> data;
    for (int y = 0; y < height; ++y) {
        for (int left = width; left > 0; left -= 255)
            data.insert(data.end(), {uint8_t(std::min(left, 255)), 1});
        data.insert(data.end(), {0, 0});
    }
    data.insert(data.end(), {0, 1});
    return data;
}

HBITMAP load(const std::string& path) {
    return static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                           LR_LOADFROMFILE | LR_CREATEDIBSECTION));
}

class GdiTest : public DirectDrawTest {
  protected:
    // Copies the bitmap onto the surface with BitBlt at (x, y), or StretchBlt to width x height.
    void copy(HBITMAP bitmap, const ComPtr<IDirectDrawSurface4>& s, int width = 0, int height = 0) {
        BITMAP info{};
        ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), 24);
        HDC memory = CreateCompatibleDC(nullptr);
        ASSERT_NE(memory, nullptr);
        const HGDIOBJ previous = SelectObject(memory, bitmap);
        EXPECT_NE(previous, nullptr);
        HDC dc = nullptr;
        ASSERT_EQ(s->GetDC(&dc), DD_OK);
        if (width == 0) {
            EXPECT_TRUE(BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY));
        } else {
            EXPECT_TRUE(StretchBlt(dc, 0, 0, width, height, memory, 0, 0, info.bmWidth,
                                   info.bmHeight, SRCCOPY));
        }
        EXPECT_EQ(s->ReleaseDC(dc), DD_OK);
        EXPECT_EQ(SelectObject(memory, previous), bitmap);
        EXPECT_TRUE(DeleteDC(memory));
    }
};

TEST_F(GdiTest, GetObjectDescribesTheFileAsLoaded) {
    SKIP_WITHOUT_CORPUS("bmp");
    struct Case {
        const char* file;
        int width, height, bits, widthBytes;
    } cases[] = {
        {"g/pal1.bmp", 127, 64, 1, 16},    {"g/pal4.bmp", 127, 64, 4, 64},
        {"g/pal8.bmp", 127, 64, 8, 128},   {"g/pal8topdown.bmp", 127, 64, 8, 128},
        {"g/rgb16.bmp", 127, 64, 16, 256}, {"g/rgb24.bmp", 127, 64, 24, 384},
        {"g/rgb32.bmp", 127, 64, 32, 508},
    };
    for (const Case& c : cases) {
        HBITMAP bitmap = load(corpusdir() + c.file);
        ASSERT_NE(bitmap, nullptr) << c.file;
        BITMAP info{};
        info.bmBits = 0xDEAD;
        EXPECT_EQ(GetObjectA(bitmap, 23, &info), 0) << c.file;
        ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), 24) << c.file;
        EXPECT_EQ(info.bmType, 0);
        EXPECT_EQ(info.bmWidth, c.width) << c.file;
        EXPECT_EQ(info.bmHeight, c.height) << c.file;
        EXPECT_EQ(info.bmWidthBytes, c.widthBytes) << c.file;
        EXPECT_EQ(info.bmPlanes, 1);
        EXPECT_EQ(info.bmBitsPixel, c.bits) << c.file;
        EXPECT_EQ(info.bmBits, 0u);
        EXPECT_TRUE(DeleteObject(bitmap));
    }
}

// Row sizes of the widest pictures the loader accepts (2^26 pixels), where width x depth passes
// 2^31: a record stands in for a 256 MiB file. A row size the record's 32-bit field cannot hold
// is refused, the record left as it was.
TEST_F(GdiTest, GetObjectRowSizesOfTheWidestBitmaps) {
    struct Case {
        int width, bits;
        LONG widthBytes; // 0: refused
    } cases[] = {
        {1 << 26, 32, 1 << 28},
        {1 << 26, 24, 3 << 26},
        {(1 << 26) - 1, 32, (1 << 28) - 4},
        {(1 << 26) + 1, 24, (3 << 26) + 4},
        {(1 << 29) - 1, 32, std::numeric_limits<LONG>::max() - 3}, // the widest row that fits
        {1 << 29, 32, 0},
        {std::numeric_limits<int>::max(), 32, 0},
    };
    for (const Case& c : cases) {
        auto record = std::make_unique<gdi::Bitmap>();
        record->width = c.width;
        record->height = 1;
        record->bitsPerPixel = c.bits;
        HGDIOBJ bitmap = gdi::addbitmap(std::move(record));
        BITMAP info{};
        info.bmWidth = -1;
        const int written = GetObjectA(bitmap, sizeof info, &info);
        if (c.widthBytes == 0) {
            EXPECT_EQ(written, 0) << c.width << " x " << c.bits;
            EXPECT_EQ(info.bmWidth, -1);
        } else {
            ASSERT_EQ(written, 24) << c.width << " x " << c.bits;
            EXPECT_EQ(info.bmWidth, c.width);
            EXPECT_EQ(info.bmWidthBytes, c.widthBytes) << c.width << " x " << c.bits;
        }
        EXPECT_TRUE(DeleteObject(bitmap));
    }
}

// A run-length bitmap whose data could not fill the picture it declares is refused before it is
// decoded (a 120-byte file would otherwise take 64 MiB); real run-length pictures load.
TEST_F(GdiTest, RunLengthBitmapsTooSmallForTheirSizeAreRefused) {
    struct Case {
        const char* name;
        int width, height, compression;
        std::vector<uint8_t> data;
        bool loads;
    } cases[] = {
        {"4-bit, 8192 x 8192 from 58 bytes", 8192, 8192, 2, std::vector<uint8_t>(56, 0x11), false},
        {"8-bit, 8192 x 8192 ended at once", 8192, 8192, 1, {0, 1}, false},
        {"8-bit, 4096 x 4096 in solid rows", 4096, 4096, 1, solidrows(4096, 4096), true},
        {"8-bit, 1000 x 3 in solid rows", 1000, 3, 1, solidrows(1000, 3), true},
        {"4-bit, 4 x 2", 4, 2, 2, {4, 0x10, 0, 0, 4, 0x01, 0, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            writefile("demo3d_rle.bmp", runlengthfile(c.width, c.height, c.compression, c.data));
        testing::internal::CaptureStderr();
        HBITMAP bitmap = load(path);
        const std::string errors = testing::internal::GetCapturedStderr();
        if (!c.loads) {
            EXPECT_EQ(bitmap, nullptr);
            EXPECT_NE(errors.find(path + ": its run-length data"), std::string::npos) << errors;
            continue;
        }
        ASSERT_NE(bitmap, nullptr) << errors;
        BITMAP info{};
        ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), 24);
        EXPECT_EQ(info.bmWidth, c.width);
        EXPECT_EQ(info.bmHeight, c.height);
        EXPECT_TRUE(DeleteObject(bitmap));
    }
}

// A file that ends inside the header it declares is refused: the decoder would read the rest as
// zeros, and a few bytes could declare a picture of 2^26 pixels.
TEST_F(GdiTest, BitmapsCutInsideTheirHeaderAreRefused) {
    const std::vector<uint8_t> whole = encodeindexed(smallindexed());
    auto cut = [&](size_t bytes) {
        return std::vector<uint8_t>(whole.begin(), whole.begin() + long(bytes));
    };
    // 31 bytes: 256895 x 256 at 4 bits, its compression field cut off.
    const std::vector<uint8_t> wide = {0x42, 0x4d, 0xe6, 0xf1, 0xce, 0xdd, 0, 0,    0,    3, 0,
                                       0,    0,    0,    0x28, 0,    0,    0, 0x7f, 0xeb, 3, 0,
                                       0,    1,    0,    0,    0x32, 0,    4, 0,    2};
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool loads;
    } cases[] = {
        {"whole", whole, true},
        {"cut before the compression", cut(30), false},
        {"cut one byte short of the header", cut(53), false},
        {"a wide picture in 31 bytes", wide, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writefile("demo3d_cut.bmp", c.bytes);
        testing::internal::CaptureStderr();
        HBITMAP bitmap = load(path);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(bitmap != nullptr, c.loads) << errors;
        if (bitmap) {
            EXPECT_TRUE(DeleteObject(bitmap));
        } else {
            EXPECT_NE(errors.find(path + ": the file is too short for its header"),
                      std::string::npos)
                << errors;
        }
    }
}

TEST_F(GdiTest, ColourTableOfTheSelectedBitmap) {
    SKIP_WITHOUT_CORPUS("bmp");
    HBITMAP bitmap = load(writefile("demo3d_small8.bmp", encodeindexed(smallindexed())));
    ASSERT_NE(bitmap, nullptr);
    HDC memory = CreateCompatibleDC(nullptr);
    RGBQUAD entries[256];
    EXPECT_EQ(GetDIBColorTable(memory, 0, 256, entries), 2u); // the default bitmap: black, white
    SelectObject(memory, bitmap);
    for (RGBQUAD& e : entries)
        e = RGBQUAD{9, 9, 9, 9};
    ASSERT_EQ(GetDIBColorTable(memory, 0, 256, entries), 3u);
    EXPECT_EQ(entries[0].rgbRed, 255);
    EXPECT_EQ(entries[0].rgbBlue, 0);
    EXPECT_EQ(entries[1].rgbGreen, 255);
    EXPECT_EQ(entries[2].rgbBlue, 255);
    EXPECT_EQ(entries[2].rgbReserved, 0);
    EXPECT_EQ(entries[3].rgbRed, 9); // past the table: untouched
    EXPECT_EQ(GetDIBColorTable(memory, 2, 5, entries), 1u);
    EXPECT_EQ(entries[0].rgbBlue, 255);
    EXPECT_EQ(GetDIBColorTable(memory, 3, 5, entries), 0u);
    DeleteDC(memory);
    DeleteObject(bitmap);

    struct Case {
        const char* file;
        UINT entries;
    } cases[] = {{"g/pal1.bmp", 2}, {"g/pal4.bmp", 12}, {"g/pal8.bmp", 252}, {"g/rgb24.bmp", 0}};
    for (const Case& c : cases) {
        HBITMAP corpus = load(corpusdir() + c.file);
        memory = CreateCompatibleDC(nullptr);
        SelectObject(memory, corpus);
        EXPECT_EQ(GetDIBColorTable(memory, 0, 256, entries), c.entries) << c.file;
        DeleteDC(memory);
        DeleteObject(corpus);
    }
}

TEST_F(GdiTest, BitBltConvertsToTheSurfaceFormat) {
    HBITMAP indexed = load(writefile("demo3d_small8.bmp", encodeindexed(smallindexed())));
    HBITMAP rgb = load(writefile("demo3d_small24.bmp", encodergb(smallrgb(), 24)));
    ASSERT_NE(indexed, nullptr);
    ASSERT_NE(rgb, nullptr);

    ComPtr<IDirectDrawSurface4> s565 = plain(4, 2, Format::RGB565);
    copy(indexed, s565);
    const uint32_t red = 0xF800, green = 0x07E0, blue = 0x001F;
    const uint32_t expected[8] = {red, green, blue, green, blue, blue, red, red};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(rawpixel(s565, i % 4, i / 4), expected[i]) << i;

    ComPtr<IDirectDrawSurface4> fromRgb = plain(3, 2, Format::RGB565);
    copy(rgb, fromRgb);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(rawpixel(fromRgb, x, y),
                      raster::packargb(Format::RGB565, uint32_t(40 * x + 1) << 16 |
                                                           uint32_t(100 * y + 2) << 8 | 7));
    DeleteObject(indexed);
    DeleteObject(rgb);
}

// The loader's way onto a palettised surface: a palette from the colour table (in another
// order here, so that copying indices and matching colours give different results), then BitBlt.
TEST_F(GdiTest, PalettisedBitmapOntoAPalettisedSurfaceCopiesTheIndices) {
    HBITMAP indexed = load(writefile("demo3d_small8.bmp", encodeindexed(smallindexed())));
    ASSERT_NE(indexed, nullptr);
    PALETTEENTRY entries[256] = {};
    entries[0] = {0, 0, 255, 0};
    entries[2] = {255, 0, 0, 0};
    ComPtr<IDirectDrawPalette> palette;
    ASSERT_EQ(dd4->CreatePalette(DDPCAPS_8BIT, entries, palette.put(), nullptr), DD_OK);
    ComPtr<IDirectDrawSurface4> p8 = plain(4, 2, Format::P8);
    ASSERT_EQ(p8->SetPalette(palette.get()), DD_OK);
    copy(indexed, p8);
    const uint32_t indices[8] = {0, 1, 2, 1, 2, 2, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(rawpixel(p8, i % 4, i / 4), indices[i]) << i;

    // A true-colour bitmap onto the same surface takes the nearest palette entries.
    RgbImage image;
    image.width = 2;
    image.height = 1;
    image.pixels = {{250, 5, 0}, {0, 10, 240}};
    HBITMAP rgb = load(writefile("demo3d_tiny24.bmp", encodergb(image, 24)));
    ComPtr<IDirectDrawSurface4> nearest = plain(2, 1, Format::P8);
    ASSERT_EQ(nearest->SetPalette(palette.get()), DD_OK);
    copy(rgb, nearest);
    EXPECT_EQ(rawpixel(nearest, 0, 0), 2u);
    EXPECT_EQ(rawpixel(nearest, 1, 0), 0u);
    DeleteObject(indexed);
    DeleteObject(rgb);
}

TEST_F(GdiTest, StretchBltSamplesTheNearestPixel) {
    HBITMAP indexed = load(writefile("demo3d_small8.bmp", encodeindexed(smallindexed())));
    ComPtr<IDirectDrawSurface4> big = plain(8, 4, Format::XRGB8888);
    copy(indexed, big, 8, 4);
    const uint32_t colours[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    const int indices[8] = {0, 1, 2, 1, 2, 2, 0, 0};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(rawpixel(big, x, y), colours[indices[(y / 2) * 4 + x / 2]]) << x << "," << y;
    DeleteObject(indexed);
}

TEST_F(GdiTest, BadHandlesAndFilesFailWithoutHarm) {
    SKIP_WITHOUT_CORPUS("bmp");
    const auto junkdc = reinterpret_cast<HDC>(uintptr_t(0x1234567));
    const auto junkobject = reinterpret_cast<HGDIOBJ>(uintptr_t(0x7654321));
    BITMAP info{};
    RGBQUAD entries[4];
    EXPECT_EQ(GetObjectA(nullptr, sizeof info, &info), 0);
    EXPECT_EQ(GetObjectA(junkobject, sizeof info, &info), 0);
    EXPECT_EQ(SelectObject(junkdc, junkobject), nullptr);
    EXPECT_EQ(GetDIBColorTable(junkdc, 0, 4, entries), 0u);
    EXPECT_FALSE(BitBlt(junkdc, 0, 0, 1, 1, junkdc, 0, 0, SRCCOPY));
    EXPECT_FALSE(StretchBlt(nullptr, 0, 0, 1, 1, nullptr, 0, 0, 1, 1, SRCCOPY));
    EXPECT_FALSE(DeleteDC(junkdc));
    EXPECT_FALSE(DeleteObject(junkobject));

    EXPECT_EQ(load("/nonexistent/folder/none.bmp"), nullptr);
    const std::string good = corpusdir() + "g/pal8.bmp";
    EXPECT_EQ(LoadImageA(nullptr, good.c_str(), 1 /* an icon */, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, good.c_str(), IMAGE_BITMAP, 0, 0, 0), nullptr);
    EXPECT_EQ(load(writefile("demo3d_empty.bmp", {})), nullptr);

    // A selected bitmap is not deleted; once its DC is gone it is, and its handle is dead.
    HBITMAP bitmap = load(good);
    HDC memory = CreateCompatibleDC(nullptr);
    SelectObject(memory, bitmap);
    EXPECT_FALSE(DeleteObject(bitmap));
    ComPtr<IDirectDrawSurface4> s = plain(8, 8, Format::RGB565);
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    EXPECT_FALSE(BitBlt(memory, 0, 0, 1, 1, dc, 0, 0, SRCCOPY));    // into a memory DC: no
    EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, memory, 0, 0, 0x00EE0086)); // another ROP: no
    EXPECT_FALSE(BitBlt(dc, 0, 0, -1, 1, memory, 0, 0, SRCCOPY));
    EXPECT_TRUE(BitBlt(dc, -100, -100, 200, 200, memory, 0, 0, SRCCOPY)); // clipped
    EXPECT_FALSE(DeleteDC(dc)); // the surface's DC goes with ReleaseDC
    EXPECT_EQ(s->ReleaseDC(dc), DD_OK);
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_FALSE(DeleteDC(memory));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(GetObjectA(bitmap, sizeof info, &info), 0);
}

} // namespace
