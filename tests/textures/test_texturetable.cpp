// The named texture table over the real layer: order, the spare entry, lookups, references held
// by entries and their copies, loading statuses, emptying.
#include "common/textures/texturetable.h"
#include "platform/directdraw/surfaceview.h"
#include "tests/textures/texturelayer.h"

namespace {

// Exercises the named texture table through its functions: inittextures sets it up for a loader
// version, addtexture loads a file into the next entry, gettexture and lasttexture look entries
// up, and releasetextures empties it. The table is not held by the fixture, so a test that uses it
// calls inittextures first and TearDown empties it. Entries hold counted references to the surface
// and its texture interface, and the tests follow the counts to see who still holds one. Later
// tests call loadtextureentry directly and check the status it returns.
constexpr DWORD anySize = D3DPTEXTURECAPS_PERSPECTIVE;

void expectempty(const TextureEntry& e, const char* what) {
    EXPECT_FALSE(e.surface) << what;
    EXPECT_FALSE(e.texture) << what;
    EXPECT_TRUE(e.filename.empty()) << what;
    EXPECT_TRUE(e.name.empty()) << what;
    EXPECT_EQ(e.stage, 0) << what;
}

// The texture interface is the entry's own surface seen as a texture.
void expectloaded(const TextureEntry& e) {
    // A failing ASSERT leaves only this helper, not the test that called it. It keeps a null
    // texture from being handed to surfaceoftexture.
    ASSERT_TRUE(e.surface) << e.name;
    ASSERT_TRUE(e.texture) << e.name;
    EXPECT_EQ(ddraw::surfaceoftexture(e.texture.get()), e.surface.get()) << e.name;
}

class TextureTable : public TextureLayer {
  protected:
    void SetUp() override {
        // The base set-up comes first, then startlayer, because add() needs the device and ddraw.
        // pal8 has to be on offer since wall.bmp has 8 bits a pixel and would find no format
        // without it.
        TextureLayer::SetUp();
        startlayer(profilewith({formats::rgb565, formats::pal8}, anySize));
        bluePath = bitmapfile("blue.bmp", rgbpicture(16, 16, [](int, int) { return 0x0000FFu; }));
        wallPath =
            bitmapfile("wall.bmp", indexedpicture(8, 8, {0x808080, 0x404040},
                                                  [](int x, int) { return uint32_t(x % 2); }));
    }
    void TearDown() override {
        // The table outlives the fixture, so entries left in it would reach the next test. They
        // are let go before the base clean-up runs.
        releasetextures();
        TextureLayer::TearDown();
    }
    void add(const std::string& path, const std::string& name, int32_t stage = 0) {
        addtexture(path, name, stage, device.get(), ddraw.get());
    }

    std::string bluePath, wallPath;
};

TEST_F(TextureTable, EntriesKeepTheOrderOfAdditionFollowedByASpare) {
    inittextures(LoaderVersion::B);
    ASSERT_EQ(texturetable().size(), 1u);
    expectempty(texturetable()[0], "spare after inittextures");

    add(bluePath, "Texture1");
    // A file that cannot be loaded still takes up an entry, so Texture3 ends up at index 2 and the
    // spare at 3.
    add(missingfile(), "Texture2");
    add(wallPath, "Texture3", 0);
    const auto table = texturetable();
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[0].name, "Texture1");
    EXPECT_EQ(table[0].filename, bluePath);
    expectloaded(table[0]);
    EXPECT_EQ(table[1].name, "Texture2");
    EXPECT_EQ(table[1].filename, missingfile());
    EXPECT_FALSE(table[1].surface) << "a missing bitmap leaves the entry without a texture";
    EXPECT_FALSE(table[1].texture);
    EXPECT_EQ(table[2].name, "Texture3");
    expectloaded(table[2]);
    expectempty(table[3], "spare after three additions");
}

TEST_F(TextureTable, ANameAddedTwiceIsFoundFirstAndLastAsAdded) {
    inittextures(LoaderVersion::B);
    add(bluePath, "Texture1");
    add(bluePath, "Texture2");
    add(wallPath, "Texture4");
    add(bluePath, "Texture3");
    add(wallPath, "Texture4");
    // Taken while the second Texture4, at index 4, is the newest entry; once Texture5 is added,
    // lasttexture gives index 5 instead.
    const TextureEntry second = lasttexture();
    add(bluePath, "Texture5");

    const auto table = texturetable();
    expectloaded(table[2]);
    expectloaded(table[4]);
    ASSERT_NE(table[2].surface.get(), table[4].surface.get()) << "both additions are loaded";
    // The lookup gives the first match, index 2, so a later entry of the same name is not reached
    // through gettexture.
    EXPECT_EQ(gettexture("Texture4").surface.get(), table[2].surface.get());
    EXPECT_EQ(gettexture("Texture4").texture.get(), table[2].texture.get());
    EXPECT_EQ(second.surface.get(), table[4].surface.get());
    EXPECT_EQ(second.name, "Texture4");
    EXPECT_EQ(lasttexture().name, "Texture5");
}

TEST_F(TextureTable, LookupIsByExactCaseSensitiveName) {
    inittextures(LoaderVersion::A);
    add(bluePath, "Texture1");
    add(wallPath, "tex1");
    EXPECT_EQ(gettexture("Texture1").surface.get(), texturetable()[0].surface.get());
    EXPECT_EQ(gettexture("tex1").filename, wallPath);
    // Near misses: the name in other cases, cut short, with a trailing space, and Tex1, which
    // differs from the added tex1 only in its first letter.
    for (const char* name : {"texture1", "TEXTURE1", "Texture", "Texture1 ", "Tex1"})
        expectempty(gettexture(name), name);
}

TEST_F(TextureTable, CopiesHoldReferencesOfTheirOwn) {
    inittextures(LoaderVersion::B);
    add(bluePath, "Texture1");
    TextureEntry copy = lasttexture();
    expectloaded(copy);
    // Surface and texture are one object: the entry's two references and the copy's two.
    EXPECT_EQ(referencecount(copy.surface.get()), 4u);
    {
        // This copy adds two references, 4 + 2 = 6, and gives them back at the closing brace.
        // After releasetextures only the two of the outer copy remain.
        const TextureEntry another = gettexture("Texture1");
        EXPECT_EQ(referencecount(copy.surface.get()), 6u);
    }
    releasetextures();
    EXPECT_EQ(referencecount(copy.surface.get()), 2u) << "the table let go of its references";
    EXPECT_EQ(copy.name, "Texture1") << "the copy keeps its strings";
}

TEST_F(TextureTable, InitTexturesReleasesWhatTheTableHeld) {
    inittextures(LoaderVersion::B);
    add(bluePath, "Texture1");
    add(wallPath, "Texture2");
    // This copy keeps the surface alive across the second inittextures, so its count can still be
    // read: two references from the table and two from the copy before, and only the copy's two
    // after.
    const TextureEntry kept = gettexture("Texture2");
    ASSERT_EQ(referencecount(kept.surface.get()), 4u);
    inittextures(LoaderVersion::B);
    EXPECT_EQ(referencecount(kept.surface.get()), 2u);
    ASSERT_EQ(texturetable().size(), 1u);
    expectempty(texturetable()[0], "spare");
    expectempty(gettexture("Texture2"), "an old name after inittextures");
}

TEST_F(TextureTable, ReleaseTexturesEmptiesTheTableAndASecondCallDoesNothing) {
    inittextures(LoaderVersion::B);
    add(bluePath, "Texture1");
    releasetextures();
    // The spare goes as well: the size is 0 here, whereas inittextures leaves 1.
    EXPECT_TRUE(texturetable().empty());
    releasetextures();
    EXPECT_TRUE(texturetable().empty());
    // Outside the calling order: nothing to work on, nothing happens.
    add(bluePath, "Texture1");
    EXPECT_TRUE(texturetable().empty());
    expectempty(lasttexture(), "lasttexture on an empty table");
    expectempty(gettexture("Texture1"), "gettexture on an empty table");
}

TEST_F(TextureTable, TheTableLoadsWithTheVersionItWasSetUpFor) {
    const std::string wide =
        bitmapfile("wide.bmp", rgbpicture(300, 5, [](int x, int) { return uint32_t(x); }));
    // The same file goes through both versions. The profile has no power-of-two bit, so A keeps
    // 300 x 5 while B gives 256 x 8, and the inittextures call in each pass drops what the pass
    // before it added.
    for (auto [version, width, height] :
         {std::tuple{LoaderVersion::A, 300u, 5u}, std::tuple{LoaderVersion::B, 256u, 8u}}) {
        inittextures(version);
        add(wide, "wide");
        const TextureEntry e = lasttexture();
        ASSERT_TRUE(e.surface);
        EXPECT_EQ(describe(e.surface.get()).dwWidth, width);
        EXPECT_EQ(describe(e.surface.get()).dwHeight, height);
    }
}

// ---- loadtextureentry's status ----

struct StatusCase {
    const char* what;
    bool withDevice, withDdraw;
    const char* file; // "blue", "thin", "missing", "" (empty name)
    LoaderVersion version;
    int32_t expected;
    // Kept apart from the status, because 0 says only that the load ran: a missing file also gives
    // 0 but no texture.
    bool loaded;
};
void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.what;
}

class LoadTextureEntry : public TextureTable, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(LoadTextureEntry, ReportsWhatHappened) {
    const StatusCase& c = GetParam();
    const std::string file = c.file;
    TextureEntry entry;
    entry.name = "entry";
    if (file == "blue") entry.filename = bluePath;
    if (file == "missing") entry.filename = missingfile();
    if (file == "thin")
        entry.filename =
            bitmapfile("thin.bmp", rgbpicture(301, 1, [](int, int) { return 0xFFFFFFu; }));
    // DirectDraw comes before the device here, the reverse of the order in addtexture.
    const int32_t status = loadtextureentry(entry, c.withDdraw ? ddraw.get() : nullptr,
                                            c.withDevice ? device.get() : nullptr, c.version);
    EXPECT_EQ(status, c.expected) << c.what;
    EXPECT_EQ(bool(entry.texture), c.loaded) << c.what;
    EXPECT_EQ(bool(entry.surface), c.loaded) << c.what;
}

// A status of -1 stands for an input that was not given: a null device, a null DirectDraw or no
// file name. A file name that leads nowhere is not one of these and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Statuses, LoadTextureEntry,
    ::testing::Values(
        StatusCase{"loaded", true, true, "blue", LoaderVersion::B, 0, true},
        StatusCase{"no device", false, true, "blue", LoaderVersion::B, -1, false},
        StatusCase{"no DirectDraw", true, false, "blue", LoaderVersion::B, -1, false},
        StatusCase{"empty file name", true, true, "", LoaderVersion::B, -1, false},
        StatusCase{"missing file: the load ran", true, true, "missing", LoaderVersion::B, 0, false},
        // The device here has no power-of-two rule, so version A keeps the picture's size.
        StatusCase{"version A keeps odd sizes", true, true, "thin", LoaderVersion::A, 0, true},
        StatusCase{"version B sizes 301 x 1 to 256 x 8", true, true, "thin", LoaderVersion::B, 0,
                   true}));

class LoadOnAPalettisedOnlyDevice : public TextureLayer {};

TEST_F(LoadOnAPalettisedOnlyDevice, VersionAFailsAtTheStagingSurfaceVersionBLoadsNothing) {
    startlayer(profilewith({formats::pal8}, 0));
    const std::string path = bitmapfile("rgb.bmp", rgbpicture(8, 8, [](int, int) { return 0u; }));
    TextureEntry a;
    a.filename = path;
    // The bitmap has 24 bits a pixel, so neither version finds a format on this device. Version
    // A's failure has to come back as a failing HRESULT with no exception escaping, whereas for
    // version B it counts as a load that ran, with status 0.
    const int32_t status = loadtextureentry(a, ddraw.get(), device.get(), LoaderVersion::A);
    EXPECT_TRUE(FAILED(status)) << std::hex << status;
    EXPECT_FALSE(a.texture);
    EXPECT_FALSE(a.surface);

    TextureEntry b;
    b.filename = path;
    EXPECT_EQ(loadtextureentry(b, ddraw.get(), device.get(), LoaderVersion::B), 0);
    EXPECT_FALSE(b.texture);
    EXPECT_FALSE(b.surface);
}

class FailingCreateSurface : public TextureLayer {};

TEST_F(FailingCreateSurface, BecomesTheStatusAndTheEntryHasNoTexture) {
    // On a device that wants powers of two, version A rounds a 1-pixel side down to 0, which
    // CreateSurface refuses.
    startlayer(profilewith({formats::rgb565}, D3DPTEXTURECAPS_POW2));
    // The height of 16 stays as it is, so the width alone, 1 rounded down to 0, brings about the
    // refusal.
    TextureEntry entry;
    entry.filename = bitmapfile("thin.bmp", rgbpicture(1, 16, [](int, int) { return 0u; }));
    // loadtexture reports such a width by throwing a RuntimeError; here the same code has to come
    // back as the return value.
    EXPECT_EQ(loadtextureentry(entry, ddraw.get(), device.get(), LoaderVersion::A),
              DDERR_INVALIDPARAMS);
    EXPECT_FALSE(entry.texture);
    EXPECT_FALSE(entry.surface);
}

} // namespace
