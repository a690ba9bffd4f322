// Enumeration of the built-in profile through IDirect3D3 and IDirect3DDevice3.
#include "devicefixture.h"

#include <iterator>
#include <string>
#include <vector>

namespace {

// Holds copies of what one device callback receives, so the strings and descriptions can still be
// read once enumeration has returned.
struct SeenDevice {
    GUID guid;
    std::string name, description;
    D3DDEVICEDESC hardware, software;
};

HRESULT collectdevice(GUID* guid, char* description, char* name, D3DDEVICEDESC* hardware,
                      D3DDEVICEDESC* software, void* context) {
    // The cast from void* is unchecked, so the pointer handed to EnumDevices has to be a
    // std::vector<SeenDevice>*.
    auto* seen = static_cast<std::vector<SeenDevice>*>(context);
    seen->push_back({*guid, name, description, *hardware, *software});
    return D3DENUMRET_OK;
}

// Counts its calls before cancelling, so a count above 1 would show that enumeration went on after
// D3DENUMRET_CANCEL.
HRESULT stopatfirst(GUID*, char*, char*, D3DDEVICEDESC*, D3DDEVICEDESC*, void* context) {
    ++*static_cast<int*>(context);
    return D3DENUMRET_CANCEL;
}

HRESULT collectformat(DDPIXELFORMAT* format, void* context) {
    static_cast<std::vector<DDPIXELFORMAT>*>(context)->push_back(*format);
    return D3DENUMRET_OK;
}

// Stores the format before cancelling, so a list of exactly one entry proves both that the
// callback ran and that it stopped the enumeration.
HRESULT takefirstformat(DDPIXELFORMAT* format, void* context) {
    static_cast<std::vector<DDPIXELFORMAT>*>(context)->push_back(*format);
    return D3DENUMRET_CANCEL;
}

// True when every byte but dwSize is zero. An unused description still carries its size, so the
// blank one it is compared with gets its dwSize set first.
bool iszero(const D3DDEVICEDESC& d) {
    D3DDEVICEDESC empty{};
    empty.dwSize = sizeof empty;
    return std::memcmp(&d, &empty, sizeof d) == 0;
}

} // namespace

using EnumerationTest = DeviceTest;

TEST_F(EnumerationTest, DevicesOfTheBuiltInProfile) {
    std::vector<SeenDevice> seen;
    ASSERT_EQ(d3d->EnumDevices(collectdevice, &seen), D3D_OK);
    const host::Profile& profile = host::profile();
    // An ASSERT, because the loop and the checks after it index entries 0 to 2.
    ASSERT_EQ(seen.size(), 3u);
    // The same k indexes both lists, so the devices must be reported in the profile's order.
    for (size_t k = 0; k < seen.size(); ++k) {
        SCOPED_TRACE(seen[k].name);
        const host::DeviceInfo& info = profile.devices[k];
        EXPECT_TRUE(seen[k].guid == info.guid);
        EXPECT_EQ(seen[k].name, info.name);
        EXPECT_EQ(seen[k].description, info.description);
        // A device fills just one of its two descriptions, picked by info.hardware; the other must
        // be blank apart from its size.
        const D3DDEVICEDESC& own = info.hardware ? seen[k].hardware : seen[k].software;
        const D3DDEVICEDESC& other = info.hardware ? seen[k].software : seen[k].hardware;
        EXPECT_EQ(own.dwSize, 252u);
        EXPECT_NE(own.dwFlags, 0u);
        EXPECT_EQ(own.dcmColorModel, D3DCOLOR_RGB);
        EXPECT_EQ((own.dwDevCaps & D3DDEVCAPS_HWRASTERIZATION) != 0, info.hardware);
        EXPECT_EQ(own.dpcTriCaps.dwRasterCaps, info.rasterCaps);
        EXPECT_EQ(own.dpcTriCaps.dwTextureCaps, info.textureCaps);
        EXPECT_EQ(own.dpcLineCaps.dwRasterCaps, info.rasterCaps);
        EXPECT_EQ(own.dwDeviceRenderBitDepth, info.renderDepths);
        EXPECT_EQ(own.dwDeviceZBufferBitDepth, info.zDepths);
        EXPECT_EQ(own.dwMaxTextureWidth, info.maxTextureSize);
        EXPECT_TRUE(iszero(other));
    }
    // A colour model of 0 in the hardware description marks a software device: devices 0 and 2
    // here, while device 1 is the hardware one.
    EXPECT_EQ(seen[0].hardware.dcmColorModel, 0u);
    EXPECT_EQ(seen[2].hardware.dcmColorModel, 0u);
    EXPECT_EQ(seen[2].name, "Reference Rasterizer");
    EXPECT_NE(seen[1].hardware.dcmColorModel, 0u);
    EXPECT_EQ(seen[1].hardware.dwDeviceRenderBitDepth, DDBD_16 | DDBD_32);
    EXPECT_TRUE(seen[1].hardware.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_WBUFFER);
    EXPECT_TRUE(seen[1].hardware.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_POW2);

    int calls = 0;
    // Cancelling from the callback is not an error: the call still returns D3D_OK.
    EXPECT_EQ(d3d->EnumDevices(stopatfirst, &calls), D3D_OK);
    EXPECT_EQ(calls, 1);
}

// A pixel format as enumeration must report it, every field after dwSize written out. A z-buffer
// format keeps its bit depth, stencil depth, z mask and stencil mask in the slots of the RGB bit
// count and the red, green and blue masks.
struct ExpectedFormat {
    DWORD flags, fourcc, bits, r, g, b, a;
};

// Compares by position, so order matters as well as content.
void expectformats(const std::vector<DDPIXELFORMAT>& seen,
                   const std::vector<ExpectedFormat>& expected) {
    // A failed ASSERT leaves only this helper, not the test that called it; it keeps expected[k]
    // within bounds.
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t k = 0; k < seen.size(); ++k) {
        SCOPED_TRACE("format " + std::to_string(k));
        const ExpectedFormat& e = expected[k];
        // Both arrays list the fields in the order of ExpectedFormat, so "field 3" in a failure
        // message means the red mask, or the z mask of a z-buffer format.
        const DWORD fields[] = {seen[k].dwFlags,          seen[k].dwFourCC,   seen[k].dwRGBBitCount,
                                seen[k].dwRBitMask,       seen[k].dwGBitMask, seen[k].dwBBitMask,
                                seen[k].dwRGBAlphaBitMask};
        const DWORD wanted[] = {e.flags, e.fourcc, e.bits, e.r, e.g, e.b, e.a};
        EXPECT_EQ(seen[k].dwSize, 32u);
        for (size_t f = 0; f < std::size(fields); ++f)
            EXPECT_EQ(fields[f], wanted[f]) << "field " << f;
    }
}

// The bit count of a z-buffer format includes its stencil bits: in the second entry 32 bits hold
// 24 of depth (0xFFFFFF00) and 8 of stencil (0xFF).
TEST_F(EnumerationTest, ZBufferFormatsOfADevice) {
    // flags, fourcc, z bits, stencil bits, z mask, stencil mask, (unused)
    const std::vector<ExpectedFormat> expected = {
        {DDPF_ZBUFFER, 0, 16, 0, 0xFFFF, 0, 0},
        {DDPF_ZBUFFER | DDPF_STENCILBUFFER, 0, 32, 8, 0xFFFFFF00, 0xFF, 0},
        {DDPF_ZBUFFER, 0, 32, 0, 0xFFFFFFFF, 0, 0},
    };
    for (int device = 0; device < 3; ++device) {
        SCOPED_TRACE("device " + std::to_string(device));
        std::vector<DDPIXELFORMAT> formats;
        ASSERT_EQ(d3d->EnumZBufferFormats(deviceguid(device), collectformat, &formats), D3D_OK);
        expectformats(formats, expected);
    }

    std::vector<DDPIXELFORMAT> first, none;
    EXPECT_EQ(d3d->EnumZBufferFormats(deviceguid(0), takefirstformat, &first), D3D_OK);
    EXPECT_EQ(first.size(), 1u);
    // A GUID that matches no device is refused before any callback, so the list stays empty.
    EXPECT_EQ(d3d->EnumZBufferFormats(GUID{1, 2, 3, {}}, collectformat, &none),
              DDERR_INVALIDPARAMS);
    EXPECT_TRUE(none.empty());
}

TEST_F(EnumerationTest, TextureFormatsInProfileOrder) {
    // Texture formats are asked of the device, not of d3d, so one has to exist first.
    makedevice(false);
    std::vector<DDPIXELFORMAT> formats;
    ASSERT_EQ(device->EnumTextureFormats(collectformat, &formats), D3D_OK);
    // flags, fourcc, bits, red, green, blue, alpha
    constexpr DWORD argb = DDPF_RGB | DDPF_ALPHAPIXELS;
    // Masks tell apart formats of equal depth: of the 16-bit ones, 0xF800/0x7E0/0x1F is 5-6-5
    // without alpha, and 0x7C00/0x3E0/0x1F with 0x8000 is 5-5-5 plus one alpha bit. The palettized
    // format has no masks.
    expectformats(formats, {
                               {DDPF_RGB | DDPF_PALETTEINDEXED8, 0, 8, 0, 0, 0, 0},
                               {DDPF_RGB, 0, 16, 0xF800, 0x7E0, 0x1F, 0},
                               {argb, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
                               {argb, 0, 16, 0xF00, 0xF0, 0xF, 0xF000},
                               {DDPF_RGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0},
                               {argb, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                           });
    std::vector<DDPIXELFORMAT> first;
    EXPECT_EQ(device->EnumTextureFormats(takefirstformat, &first), D3D_OK);
    EXPECT_EQ(first.size(), 1u);
}

// GetCaps gives the descriptions enumeration gives, and wants both sizes right.
TEST_F(EnumerationTest, DeviceCapsMatchEnumeration) {
    // The index 1 has to agree with the seen[1] used in the comparisons below.
    makedevice(false, 1);
    std::vector<SeenDevice> seen;
    ASSERT_EQ(d3d->EnumDevices(collectdevice, &seen), D3D_OK);
    D3DDEVICEDESC hardware{}, software{};
    // Both sizes are set before the call because GetCaps checks them; memcmp then covers dwSize
    // too.
    hardware.dwSize = software.dwSize = sizeof(D3DDEVICEDESC);
    ASSERT_EQ(device->GetCaps(&hardware, &software), D3D_OK);
    EXPECT_EQ(std::memcmp(&hardware, &seen[1].hardware, sizeof hardware), 0);
    EXPECT_EQ(std::memcmp(&software, &seen[1].software, sizeof software), 0);
    // The hardware size is still right, so the refusal is due to the software description alone.
    software.dwSize = 200;
    EXPECT_EQ(device->GetCaps(&hardware, &software), DDERR_INVALIDPARAMS);
}
