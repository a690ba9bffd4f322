/*
 * Checks the reader of machine profiles along its whole path: a file becomes text, the text
 * becomes records, and the records are checked for completeness. The helpers parse and sourcefile
 * expect success and report a failure themselves, while tests of bad input call the host functions
 * directly and examine the error text. One shared set of expectations, expectbuiltinmachine, is
 * applied both to the compiled-in profile and to the shipped file, so the two cannot drift apart
 * unnoticed in what it checks.
 */
#include "platform/readers/profile.h"
#include "platform/readers/textlines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The name "test.profile" only labels error messages; no file is opened. A failed parse marks the
// test as failed but still returns the profile, so the caller's checks run on whatever was filled
// in.
host::Profile parse(const std::string& text) {
    host::Profile p;
    std::string error;
    EXPECT_TRUE(host::parseprofile(text, "test.profile", p, error)) << error;
    return p;
}

// The path starts from the source folder fixed at build time, so the test works from any current
// directory.
std::string sourcefile(const std::string& relative) {
    std::string text, error;
    EXPECT_TRUE(host::readtextfile(std::string(DEMO3D_SOURCE_DIR) + "/" + relative, text, error))
        << error;
    return text;
}

TEST(Profile, ReadsEveryRecordKind) {
    // The raw string keeps quotes and # as typed. A # inside quotes belongs to the text, as the
    // device's description shows, while one that starts a line makes it a comment.
    host::Profile p = parse(R"(# a comment
driver name="display" description="Primary Display Driver"
driver name="two" description="Second" guid={01234567-89AB-CDEF-0123-456789ABCDEF}
device name="Reference Rasterizer" description="Ref # not a comment" guid={00000001-0002-0003-0405-060708090A0B} hardware=1 renderdepths=16,32 zdepths=24 rastercaps=0x40010 texturecaps=3 filtercaps=0x3 shadecaps=8 srcblendcaps=2 destblendcaps=1 zcmpcaps=0xff mintexture=2 maxtexture=256
mode 800 600 16
desktop 1280 1024 32
memory total=16777216 free=0x800000
zformat flags=0x4400 bits=32 zmask=0xffffff00 stencil=8 stencilmask=0xff
textureformat flags=0x41 bits=16 r=0x7c00 g=0x3e0 b=0x1f a=0x8000 fourcc=0
keyboard name="Keyboard" guid={6F1D2B61-D5A0-11CF-BFC7-444553540000}
)");
    ASSERT_EQ(p.drivers.size(), 2u);
    // hasGuid depends on whether the record has a guid field at all, so a driver without one can
    // be told from a driver with a GUID.
    EXPECT_FALSE(p.drivers[0].hasGuid);
    EXPECT_EQ(p.drivers[0].description, "Primary Display Driver");
    EXPECT_TRUE(p.drivers[1].hasGuid);
    EXPECT_EQ(p.drivers[1].guid.Data1, 0x01234567u);
    EXPECT_EQ(p.drivers[1].guid.Data2, 0x89ABu);
    EXPECT_EQ(p.drivers[1].guid.Data3, 0xCDEFu);
    // The first three groups of the text are read as numbers, but the last two are eight single
    // bytes in the order written, so they are compared as bytes.
    const uint8_t data4[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(std::memcmp(p.drivers[1].guid.Data4, data4, 8), 0);

    ASSERT_EQ(p.devices.size(), 1u);
    const host::DeviceInfo& d = p.devices[0];
    EXPECT_EQ(d.name, "Reference Rasterizer");
    EXPECT_EQ(d.description, "Ref # not a comment");
    EXPECT_TRUE(d.hardware);
    // Depths in the file are plain bit counts and are stored as DirectDraw's flags: 16 gives
    // 0x400, 24 gives 0x200 and 32 gives 0x100. The list 16,32 therefore becomes 0x500.
    EXPECT_EQ(d.renderDepths, 0x400u | 0x100u);
    EXPECT_EQ(d.zDepths, 0x200u);
    EXPECT_EQ(d.rasterCaps, 0x40010u);
    EXPECT_EQ(d.textureCaps, 3u);
    EXPECT_EQ(d.textureFilterCaps, 3u);
    EXPECT_EQ(d.shadeCaps, 8u);
    EXPECT_EQ(d.srcBlendCaps, 2u);
    EXPECT_EQ(d.destBlendCaps, 1u);
    EXPECT_EQ(d.zCmpCaps, 0xFFu);
    EXPECT_EQ(d.minTextureSize, 2u);
    EXPECT_EQ(d.maxTextureSize, 256u);

    EXPECT_EQ(p.modes, (std::vector<host::ModeInfo>{{800, 600, 16}}));
    EXPECT_EQ(p.desktop, (host::ModeInfo{1280, 1024, 32}));
    EXPECT_EQ(p.videoMemoryTotal, 16777216u);
    EXPECT_EQ(p.videoMemoryFree, 0x800000u);
    // Both kinds of format share one structure. After the bit count, a z format fills the slots
    // with stencil bits, z mask and stencil mask, leaving the last at 0; a texture format puts its
    // red, green, blue and alpha masks in the same four. Changing the order of the fields would
    // alter the meaning of both lists.
    EXPECT_EQ(p.zFormats,
              (std::vector<host::PixelFormatInfo>{{0x4400, 0, 32, 8, 0xffffff00, 0xff, 0}}));
    EXPECT_EQ(p.textureFormats,
              (std::vector<host::PixelFormatInfo>{{0x41, 0, 16, 0x7c00, 0x3e0, 0x1f, 0x8000}}));
    ASSERT_EQ(p.keyboards.size(), 1u);
    EXPECT_EQ(p.keyboards[0].guid.Data1, 0x6F1D2B61u);
}

// Without a desktop record the last mode in the file is taken, here 800 x 600 x 32, so the order
// of mode lines matters.
TEST(Profile, DesktopDefaultsToTheLastMode) {
    host::Profile p = parse("mode 640 480 16\nmode 800 600 32\n");
    EXPECT_EQ(p.desktop, (host::ModeInfo{800, 600, 32}));
}

TEST(Profile, BadLinesGiveFileAndLine) {
    struct Case {
        const char* text;
        const char* where; // expected start of the message
    };
    const Case cases[] = {
        {"mode 800 600 16\nscreen 1 2 3\n", "test.profile:2: unknown record 'screen'"},
        {"mode 800 600\n", "test.profile:1: "},
        {"mode 800 six 16\n", "test.profile:1: 'six' is not"},
        {"mode 800 600 16 4\n", "test.profile:1: "},
        {"mode 0 600 16\n", "test.profile:1: "},
        // A side whose surface size wraps 32 bits to nothing, and a depth wider than a pixel.
        {"mode 32768 32768 32\n", "test.profile:1: '32768' is not a size from 1 to 16384"},
        {"desktop 800 16385 32\n", "test.profile:1: '16385' is not a size"},
        {"mode 800 600 33\n", "test.profile:1: '33' is not a pixel depth"},
        {"mode 800 600 0x20\r\nmode 640 480 -16\r\n", "test.profile:2: '-16' is not a pixel"},
        {"\n\ndriver name=\"display\n", "test.profile:3: a quoted text is not closed"},
        {"device colour=1\n", "test.profile:1: 'device' has no field 'colour'"},
        {"device hardware=2\n", "test.profile:1: '2' is not a valid value for hardware"},
        {"device renderdepths=16,15\n", "test.profile:1: "},
        {"device rastercaps=0x1g\n", "test.profile:1: "},
        {"device rastercaps=0x100000000\n", "test.profile:1: "},
        {"driver guid={1234}\n", "test.profile:1: '{1234}' is not a valid value for guid"},
        {"memory total\n", "test.profile:1: 'total' is not a field of the form name=value"},
        {"# ok\nzformat flags=0x400 depth=16\n", "test.profile:2: 'zformat' has no field 'depth'"},
    };
    for (const Case& c : cases) {
        host::Profile p;
        std::string error;
        EXPECT_FALSE(host::parseprofile(c.text, "test.profile", p, error)) << c.text;
        // Asks whether the message starts with the expected text; what follows it is left open.
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << "got: " << error;
    }
}

TEST(Profile, FilesThatCannotBeReadAreNamed) {
    const std::string folder = std::filesystem::temp_directory_path().string();
    // A FIFO with no writer would block an ordinary open forever; a sparse file past the limit.
    const std::string fifo = folder + "/demo3d-profile-fifo-" + std::to_string(getpid());
    const std::string huge = folder + "/demo3d-profile-huge-" + std::to_string(getpid());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    { std::ofstream(huge, std::ios::binary).put('#'); }
    // One byte past the limit is the smallest size that must be refused. Growing the file this way
    // writes no data, so it takes hardly any disk space.
    std::filesystem::resize_file(huge, host::maxTextFileBytes + 1);
    struct Case {
        std::string path, reason;
    };
    const Case cases[] = {
        {folder, "it is a folder"},          {folder + "/no-such-demo3d.profile", "No such file"},
        {"/dev/zero", "not a regular file"}, // endless: refused without reading it
        {fifo, "not a regular file"},        {huge, "larger than 16 MiB"},
    };
    for (const Case& c : cases) {
        std::string text, error;
        EXPECT_FALSE(host::readtextfile(c.path, text, error)) << c.path;
        // The path has to open the message, while the reason may stand anywhere after it, since
        // the system's own wording can surround it.
        EXPECT_EQ(error.rfind(c.path + ": cannot be read: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::filesystem::remove(fifo);
    std::filesystem::remove(huge);
}

// Parsing accepts a profile that lacks records; only checkprofile asks for a complete machine.
// This split lets the example files, which need not describe a whole machine, go through the
// parser alone.
TEST(Profile, IncompleteMachineIsRefused) {
    std::string error;
    EXPECT_FALSE(host::checkprofile(parse("mode 640 480 16\n"), "m.profile", error));
    EXPECT_EQ(error, "m.profile: the profile has no driver record");
    EXPECT_TRUE(host::checkprofile(host::builtinprofile(), "builtin", error)) << error;
}

TEST(Profile, ExampleFilesParse) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(DEMO3D_SOURCE_DIR) +
                                                                 "/profiles/examples")) {
        SCOPED_TRACE(entry.path().string());
        host::Profile p =
            parse(sourcefile("profiles/examples/" + entry.path().filename().string()));
        // A file with nothing but comments parses without error too, so the result must also
        // differ from an empty profile.
        EXPECT_NE(p, host::Profile{}) << "an example file adds records";
        ++files;
    }
    // Without this count an empty folder would pass, as the loop would never run. The eight kinds
    // are driver, device, mode, desktop, memory, zformat, textureformat and keyboard.
    EXPECT_GE(files, 8) << "one example per record kind";
}

// The machine of the built-in profile, with the outcomes that the set-up code's rules of choice
// rely on.
void expectbuiltinmachine(const host::Profile& p) {
    ASSERT_EQ(p.drivers.size(), 1u);
    EXPECT_FALSE(p.drivers[0].hasGuid);

    // The sizes are asserted because the lines below index the list. The order is part of what is
    // checked: a software device, the hardware one, then the reference rasterizer.
    ASSERT_EQ(p.devices.size(), 3u);
    EXPECT_FALSE(p.devices[0].hardware);
    const host::DeviceInfo& hw = p.devices[1];
    EXPECT_TRUE(hw.hardware);
    // The hardware device renders at 16 and 32 bits but not 24, while its z depths include all
    // three.
    EXPECT_EQ(hw.renderDepths, 0x400u | 0x100u);
    EXPECT_EQ(hw.zDepths, 0x400u | 0x200u | 0x100u);
    // The capability checks test single bits, so further bits may be set without failing; the
    // depths above are compared whole.
    EXPECT_TRUE(hw.rasterCaps & 0x40000) << "W-buffering";
    EXPECT_TRUE(hw.rasterCaps & 0x10) << "z test";
    EXPECT_EQ(hw.textureCaps & 3u, 3u) << "POW2 and perspective";
    EXPECT_EQ(hw.textureFilterCaps & 3u, 3u) << "nearest and linear";
    EXPECT_FALSE(p.devices[2].hardware);
    EXPECT_EQ(p.devices[2].name, "Reference Rasterizer");

    const std::vector<host::ModeInfo> modes{{640, 480, 16}, {800, 600, 16}, {1024, 768, 16},
                                            {640, 480, 32}, {800, 600, 32}, {1024, 768, 32}};
    EXPECT_EQ(p.modes, modes);
    EXPECT_EQ(p.desktop, (host::ModeInfo{1024, 768, 32}));
    // 16 shifted left by 20 is 16,777,216 bytes, or 16 MiB, with all of it free.
    EXPECT_EQ(p.videoMemoryTotal, 16u << 20);
    EXPECT_EQ(p.videoMemoryFree, 16u << 20);

    // Looks for flags of exactly 0x400, which passes over the 0x4400 entry with stencil bits. Two
    // entries qualify and the first wins, so placing the 32-bit one ahead of the 16-bit one would
    // change the choice.
    auto firstplainz =
        std::find_if(p.zFormats.begin(), p.zFormats.end(),
                     [](const host::PixelFormatInfo& f) { return f.flags == 0x400; });
    ASSERT_NE(firstplainz, p.zFormats.end());
    EXPECT_EQ(firstplainz->bits, 16u);
    EXPECT_EQ(p.zFormats, (std::vector<host::PixelFormatInfo>{
                              {0x400, 0, 16, 0, 0xffff, 0, 0},
                              {0x4400, 0, 32, 8, 0xffffff00, 0xff, 0},
                              {0x400, 0, 32, 0, 0xffffffff, 0, 0},
                          }));

    // Returns the first texture format of the given depth that is not palettised, 0x20 being the
    // palette flag. As with the z formats, the order of the list decides.
    auto firstofbits = [&](DWORD bits) {
        return *std::find_if(
            p.textureFormats.begin(), p.textureFormats.end(),
            [bits](const host::PixelFormatInfo& f) { return !(f.flags & 0x20) && f.bits == bits; });
    };
    // The masks are 5 bits of red, 6 of green and 5 of blue, with no alpha; a 16-bit format with
    // alpha must therefore come later in the list.
    EXPECT_EQ(firstofbits(16), (host::PixelFormatInfo{0x40, 0, 16, 0xf800, 0x7e0, 0x1f, 0}));
    EXPECT_EQ(firstofbits(32), (host::PixelFormatInfo{0x40, 0, 32, 0xff0000, 0xff00, 0xff, 0}));
    EXPECT_EQ(p.textureFormats[0].flags & 0x20, 0x20u) << "the palettised format";
    EXPECT_EQ(p.textureFormats.size(), 6u);
    EXPECT_EQ(p.keyboards.size(), 1u);
}

TEST(Profile, BuiltInProfileOutcomes) {
    expectbuiltinmachine(host::builtinprofile());
}

// The shipped file is where users start their own machines: given as DEMO3D_PROFILE, read and
// checked as a run reads it, it describes the built-in machine.
TEST(Profile, ShippedFileGivesTheBuiltInMachine) {
    const std::string path = std::string(DEMO3D_SOURCE_DIR) + "/profiles/builtin.profile";
    std::string text, error;
    host::Profile p;
    // Each step works on the result of the one before, so a failure ends the test here and does
    // not lead to misleading errors about the machine.
    ASSERT_TRUE(host::readtextfile(path, text, error)) << error;
    ASSERT_TRUE(host::parseprofile(text, path, p, error)) << error;
    ASSERT_TRUE(host::checkprofile(p, path, error)) << error;
    expectbuiltinmachine(p);
}

} // namespace
