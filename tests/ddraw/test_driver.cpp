// Drivers, display modes and capabilities as the machine profile reports them.
#include "platform/direct3d/d3d.h"
#include "tests/ddraw/fixture.h"

#include <vector>

namespace {

constexpr GUID kAddOnGuid = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};

// The built-in profile with a second driver appended. The new one goes last, so the enumeration
// test can expect the built-in driver at index 0 and this one at index 1.
host::Profile twodriverprofile() {
    host::Profile p = host::builtinprofile();
    host::DriverInfo addOn;
    addOn.hasGuid = true;
    addOn.guid = kAddOnGuid;
    addOn.name = "addon";
    addOn.description = "Add-on 3D card";
    p.drivers.push_back(addOn);
    return p;
}

// Holds copies of what the enumeration callback was given, so the results can be examined after
// the enumeration has returned.
struct Reported {
    bool hasGuid;
    GUID guid;
    std::string name, description;
};

// context is the caller's vector of Reported. A null guid is stored as a zero GUID with hasGuid
// false, which keeps it distinct from a driver that really reports a GUID. Returning TRUE asks for
// the next driver.
BOOL collectdriver(GUID* guid, char* description, char* name, void* context) {
    static_cast<std::vector<Reported>*>(context)->push_back(
        {guid != nullptr, guid ? *guid : GUID{}, name, description});
    return TRUE;
}

// A plain TEST, because the DirectDrawTest fixture would start the host with the built-in profile.
// It therefore has to pair startheadless with host::finish itself.
TEST(DirectDrawDrivers, EnumerationReportsEachProfileDriverAndCreationFindsItsGuid) {
    const host::Profile profile = twodriverprofile();
    startheadless(profile);
    std::vector<Reported> drivers;
    ASSERT_EQ(DirectDrawEnumerateA(collectdriver, &drivers), DD_OK);
    ASSERT_EQ(drivers.size(), 2u);
    EXPECT_FALSE(drivers[0].hasGuid);
    EXPECT_EQ(drivers[0].name, profile.drivers[0].name);
    EXPECT_TRUE(drivers[1].hasGuid);
    EXPECT_EQ(drivers[1].guid, kAddOnGuid);
    EXPECT_EQ(drivers[1].description, "Add-on 3D card");

    GUID zero{}, addOn = kAddOnGuid, unknown = kAddOnGuid;
    // Differs from the add-on's GUID in a single bit, 0x11223345 against 0x11223344, so a lookup
    // has to compare the whole first field to refuse it.
    unknown.Data1 ^= 1;
    struct Case {
        GUID* guid;
        bool succeeds;
    } cases[] = {{nullptr, true}, {&zero, true}, {&addOn, true}, {&unknown, false}};
    for (const Case& c : cases) {
        // Declared inside the loop so that each object is released before the next case and before
        // host::finish.
        ComPtr<IDirectDraw> dd;
        const HRESULT hr = DirectDrawCreate(c.guid, dd.put(), nullptr);
        EXPECT_EQ(SUCCEEDED(hr), c.succeeds);
        EXPECT_EQ(bool(dd), c.succeeds);
    }
    host::finish();
}

TEST_F(DirectDrawTest, QueryInterfaceGivesTheSameObjectAsIDirectDraw4) {
    ComPtr<IDirectDraw4> again;
    ASSERT_EQ(dd->QueryInterface(IID_IDirectDraw4, again.putvoid()), DD_OK);
    EXPECT_EQ(again.get(), dd4.get());
    ComPtr<IDirectDraw> back;
    ASSERT_EQ(dd4->QueryInterface(IID_IDirectDraw, back.putvoid()), DD_OK);
    EXPECT_EQ(back.get(), dd.get());
    // Starts as a non-null pointer, its own address, so the null found afterwards shows that the
    // failed query cleared it.
    void* none = &none;
    EXPECT_EQ(dd->QueryInterface(IID_IDirectDrawSurface4, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
}

TEST_F(DirectDrawTest, DisplayModeIsTheDesktopUntilAModeIsSetAndAfterItIsRestored) {
    DDSURFACEDESC2 mode{};
    // A wrong size is refused. The same structure is then reused for the later queries, with its
    // size corrected once.
    mode.dwSize = 123;
    EXPECT_EQ(dd4->GetDisplayMode(&mode), DDERR_INVALIDPARAMS);
    mode.dwSize = sizeof mode;
    ASSERT_EQ(dd4->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.dwWidth, 1024u);
    EXPECT_EQ(mode.dwHeight, 768u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 32u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRBitMask, 0xFF0000u);

    enterfullscreen(800, 600, 16);
    ASSERT_EQ(dd4->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.dwWidth, 800u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);
    // The masks tell 5-6-5 from 5-5-5, which a count of 16 bits alone would not.
    EXPECT_EQ(mode.ddpfPixelFormat.dwRBitMask, 0xF800u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwGBitMask, 0x07E0u);
    int w = 0, h = 0;
    host::clientsize(window, w, h);
    EXPECT_EQ(w, 800);

    ASSERT_EQ(dd4->RestoreDisplayMode(), DD_OK);
    ASSERT_EQ(dd4->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.dwWidth, 1024u);
}

TEST_F(DirectDrawTest, ReleasingTheExclusiveObjectGivesTheDisplayBack) {
    // Smaller than the mode set below, so the client size shows both when the mode takes hold of
    // the window and when it lets go.
    window = host::createwindow(host::WindowSpec{"small", 0, 0, 320, 200, false, false});
    ASSERT_EQ(dd4->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(dd4->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
    int w = 0, h = 0;
    host::clientsize(window, w, h);
    EXPECT_EQ(w, 640);
    // dd and dd4 are two references to one DirectDraw object. Dropping the first changes nothing;
    // dropping the last restores the window to 320 x 200.
    dd = nullptr;
    host::clientsize(window, w, h);
    EXPECT_EQ(w, 640); // dd4 still holds the object
    dd4 = nullptr;
    host::clientsize(window, w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
}

TEST_F(DirectDrawTest, IDirectDraw4HandsOutTheDirect3DObject) {
    ComPtr<IUnknown> d3d;
    ASSERT_EQ(dd4->QueryInterface(IID_IDirect3D3, d3d.putvoid()), DD_OK);
    EXPECT_TRUE(d3d);
}

TEST_F(DirectDrawTest, SetDisplayModeNeedsTheExclusiveLevelAndAProfileMode) {
    // No cooperative level has been set yet. The normal level, set below without a window, does
    // not permit a mode change either.
    EXPECT_EQ(dd4->SetDisplayMode(800, 600, 32, 0, 0), DDERR_NOEXCLUSIVEMODE);
    EXPECT_EQ(dd4->SetCooperativeLevel(nullptr, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE),
              DDERR_INVALIDPARAMS);
    EXPECT_EQ(dd4->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    EXPECT_EQ(dd4->SetDisplayMode(800, 600, 32, 0, 0), DDERR_NOEXCLUSIVEMODE);
    window = host::createwindow(host::WindowSpec{"test", 0, 0, 640, 480, false, false});
    ASSERT_EQ(dd4->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    // The level is now right, so these two fail on the mode itself: 24 bits, then a size the
    // profile does not list. Neither failure costs the exclusive level, as the last call still
    // succeeds.
    EXPECT_EQ(dd4->SetDisplayMode(800, 600, 24, 0, 0), DDERR_INVALIDMODE);
    EXPECT_EQ(dd4->SetDisplayMode(1280, 1024, 32, 0, 0), DDERR_INVALIDMODE);
    EXPECT_EQ(dd4->SetDisplayMode(640, 480, 32, 0, 0), DD_OK);
}

// Copies each description into the caller's vector; DDENUMRET_OK keeps the enumeration going.
HRESULT collectmode(DDSURFACEDESC2* mode, void* context) {
    static_cast<std::vector<DDSURFACEDESC2>*>(context)->push_back(*mode);
    return DDENUMRET_OK;
}

TEST_F(DirectDrawTest, EnumDisplayModesDescribesEachProfileModeInOrder) {
    std::vector<DDSURFACEDESC2> modes;
    // Only the size is set. With no flags the filter names no field to match, so every profile
    // mode is expected back.
    DDSURFACEDESC2 filter{};
    filter.dwSize = sizeof filter;
    ASSERT_EQ(dd4->EnumDisplayModes(0, &filter, &modes, collectmode), DD_OK);
    const auto& expected = host::profile().modes;
    ASSERT_EQ(modes.size(), expected.size());
    for (size_t i = 0; i < modes.size(); ++i) {
        EXPECT_EQ(modes[i].dwSize, sizeof(DDSURFACEDESC2));
        EXPECT_EQ(int(modes[i].dwWidth), expected[i].width);
        EXPECT_EQ(int(modes[i].dwHeight), expected[i].height);
        EXPECT_EQ(int(modes[i].ddpfPixelFormat.dwRGBBitCount), expected[i].bits);
        // Bytes in a row without padding: 640 pixels at 16 bits make 1280.
        EXPECT_EQ(modes[i].lPitch, expected[i].width * expected[i].bits / 8);
        EXPECT_EQ(modes[i].dwRefreshRate, 0u);
        EXPECT_TRUE(modes[i].ddpfPixelFormat.dwFlags & DDPF_RGB);
    }
}

TEST_F(DirectDrawTest, GetCapsReportsVideoMemoryTotalAndWhatIsFreeNow) {
    DDCAPS driver{}, emulation{};
    driver.dwSize = sizeof driver;
    // One structure of the wrong size fails the whole call, even though the other is valid.
    emulation.dwSize = 379;
    EXPECT_EQ(dd4->GetCaps(&driver, &emulation), DDERR_INVALIDPARAMS);
    emulation.dwSize = sizeof emulation;
    ASSERT_EQ(dd4->GetCaps(&driver, &emulation), DD_OK);
    EXPECT_EQ(driver.dwVidMemTotal, host::profile().videoMemoryTotal);
    const DWORD freeBefore = driver.dwVidMemFree;
    EXPECT_EQ(freeBefore, host::profile().videoMemoryFree);

    // No pixel format is given, so the surface takes that of the display: 256 x 100 pixels at 4
    // bytes each use 102400 bytes of video memory.
    DDSURFACEDESC2 desc = surfacedesc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT,
                                      DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY);
    desc.dwWidth = 256;
    desc.dwHeight = 100;
    ComPtr<IDirectDrawSurface4> s;
    ASSERT_EQ(dd4->CreateSurface(&desc, s.put(), nullptr), DD_OK);
    // Either structure may be left out of the call. Only the second call refreshes driver, from
    // which the free memory is read.
    ASSERT_EQ(dd4->GetCaps(nullptr, &emulation), DD_OK);
    ASSERT_EQ(dd4->GetCaps(&driver, nullptr), DD_OK);
    EXPECT_EQ(driver.dwVidMemFree, freeBefore - 256 * 100 * 4); // the desktop's 32 bits
    // Releasing the only reference destroys the surface, and its memory has to be counted as free
    // again at once.
    s = nullptr;
    ASSERT_EQ(dd4->GetCaps(&driver, nullptr), DD_OK);
    EXPECT_EQ(driver.dwVidMemFree, freeBefore);
}

} // namespace
