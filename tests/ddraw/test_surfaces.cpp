// Surface creation (kinds, formats, refusals, memory), attachments, reference counts, palettes,
// clippers, device contexts and the texture interface.
#include "platform/direct3d/d3d.h"
#include "platform/directdraw/pixelformats.h"
#include "tests/ddraw/fixture.h"

namespace {

// Each test builds surfaces through the fixture's dd4 and checks them from two sides: what the
// interface reports (descriptions, result codes, reference counts) and what view() shows of the
// implementation's own record. Lifetimes are checked through the numbers AddRef and Release return
// and through the free video memory figure, which must come back to its starting value once the
// last reference goes. The order of releases is therefore part of what is tested, and a stray
// ComPtr left alive would change the results. Tests that need a display mode call enterfullscreen
// first; the others run on the desktop at 32 bits.
DWORD freevideomemory(IDirectDraw4* dd4) {
    DDCAPS caps{};
    caps.dwSize = sizeof caps;
    EXPECT_EQ(dd4->GetCaps(&caps, nullptr), DD_OK);
    return caps.dwVidMemFree;
}

// Builds a complete z-buffer description that callers may then spoil in one field. The memory
// argument is or-ed into the caps, so it can be system memory, video memory, both (to provoke a
// refusal) or 0 for no stated preference.
DDSURFACEDESC2 zbufferdesc(int width, int height, DDPIXELFORMAT format, DWORD memory) {
    DDSURFACEDESC2 desc = surfacedesc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT,
                                      DDSCAPS_ZBUFFER | memory);
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddpfPixelFormat = format;
    return desc;
}

TEST_F(DirectDrawTest, FlipChainHasTheModeSizeAndFormatAndOneBackBuffer) {
    struct Case {
        int bits;
        raster::Format format;
    } cases[] = {{16, raster::Format::RGB565}, {32, raster::Format::XRGB8888}};
    // The surfaces are local to the loop body, so the 16 bit chain is released before the next
    // pass switches the mode to 32 bits.
    for (const Case& c : cases) {
        enterfullscreen(640, 480, c.bits);
        ComPtr<IDirectDrawSurface4> primary, back;
        ASSERT_NO_FATAL_FAILURE(makeflipchain(primary, back));
        // The braced list copies both ComPtrs, so each surface carries an extra reference until
        // this inner loop ends. Reference counts can't be checked inside it.
        for (const auto& s : {primary, back}) {
            DDSURFACEDESC2 got{};
            got.dwSize = sizeof got;
            ASSERT_EQ(s->GetSurfaceDesc(&got), DD_OK);
            EXPECT_EQ(got.dwWidth, 640u);
            EXPECT_EQ(got.dwHeight, 480u);
            // Rows must start on 16-byte steps; the exact pitch is left open, so code that walks
            // rows has to use lPitch rather than width times pixel size.
            EXPECT_EQ(got.lPitch % 16, 0);
            EXPECT_EQ(ddraw::formatof(got.ddpfPixelFormat), c.format) << c.bits;
            EXPECT_TRUE(got.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY);
            EXPECT_TRUE(got.ddsCaps.dwCaps & DDSCAPS_3DDEVICE);
            // The bottom right pixel is read because it lies at the far end of the memory: a zero
            // there shows that clearing a new surface reaches the last row and column.
            EXPECT_EQ(rawpixel(s, 639, 479), 0u);
        }
        DDSURFACEDESC2 got{};
        got.dwSize = sizeof got;
        back->GetSurfaceDesc(&got);
        EXPECT_TRUE(got.ddsCaps.dwCaps & DDSCAPS_BACKBUFFER);
        EXPECT_FALSE(got.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE);
        // A flip chain comes without a z-buffer, so asking for one has to report not found rather
        // than hand back the back buffer.
        DDSCAPS2 caps{DDSCAPS_ZBUFFER, 0, 0, 0};
        ComPtr<IDirectDrawSurface4> none;
        EXPECT_EQ(primary->GetAttachedSurface(&caps, none.put()), DDERR_NOTFOUND);
    }
}

// Each case starts from a description that is otherwise well formed and spoils one thing, so the
// expected code can be tied to that one fault. The results also fix which error belongs to which
// kind of fault: structure and size faults, pixel formats, caps, and the cooperative level.
TEST_F(DirectDrawTest, CreateSurfaceRefusesBadDescriptions) {
    DDPIXELFORMAT z16 = ddraw::describezformat(16), noFormat{}, z8 = z16;
    noFormat.dwSize = sizeof noFormat;
    // Only the depth count changes; the rest of the 16 bit z format stays, so the refusal has to
    // come from the bit depth.
    z8.dwZBufferBitDepth = 8;
    DDPIXELFORMAT rgb24 = ddraw::describeformat(raster::Format::RGB888);
    struct Case {
        const char* what;
        DDSURFACEDESC2 desc;
        HRESULT expected;
    } cases[] = {
        {"size 0",
         [] {
             auto d = zbufferdesc(64, 64, ddraw::describezformat(16), 0);
             d.dwSize = 0;
             return d;
         }(),
         DDERR_INVALIDPARAMS},
        {"size 123",
         [] {
             auto d = zbufferdesc(64, 64, ddraw::describezformat(16), 0);
             d.dwSize = 123;
             return d;
         }(),
         DDERR_INVALIDPARAMS},
        {"z, all-zero format", zbufferdesc(64, 64, noFormat, DDSCAPS_SYSTEMMEMORY),
         DDERR_INVALIDPIXELFORMAT},
        {"z, 8 bits", zbufferdesc(64, 64, z8, DDSCAPS_SYSTEMMEMORY), DDERR_INVALIDPIXELFORMAT},
        {"z, colour format", zbufferdesc(64, 64, rgb24, DDSCAPS_SYSTEMMEMORY),
         DDERR_INVALIDPIXELFORMAT},
        {"z, no width",
         [&] {
             auto d = zbufferdesc(64, 64, z16, 0);
             d.dwFlags &= ~DDSD_WIDTH;
             return d;
         }(),
         DDERR_INVALIDPARAMS},
        {"both memories", zbufferdesc(64, 64, z16, DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY),
         DDERR_INVALIDCAPS},
        {"texture, 24 bits",
         [&] {
             auto d = surfacedesc(0x1007, DDSCAPS_TEXTURE);
             d.dwWidth = d.dwHeight = 8;
             d.ddpfPixelFormat = rgb24;
             return d;
         }(),
         DDERR_INVALIDPIXELFORMAT},
        {"flip chain, normal level", flipchaindesc(), DDERR_NOEXCLUSIVEMODE},
        {"plain, zero width",
         [] {
             auto d = surfacedesc(7, DDSCAPS_OFFSCREENPLAIN);
             d.dwHeight = 8;
             return d;
         }(),
         DDERR_INVALIDPARAMS},
    };
    for (Case& c : cases) {
        ComPtr<IDirectDrawSurface4> s;
        EXPECT_EQ(dd4->CreateSurface(&c.desc, s.put(), nullptr), c.expected) << c.what;
        // A refused creation must leave the caller's pointer null, so that a caller who tests only
        // the pointer isn't misled.
        EXPECT_FALSE(s) << c.what;
    }
}

TEST_F(DirectDrawTest, ZBufferFormatsOfEachDepth) {
    for (int bits : {16, 24, 32}) {
        DDSURFACEDESC2 desc =
            zbufferdesc(33, 7, ddraw::describezformat(bits), DDSCAPS_SYSTEMMEMORY);
        ComPtr<IDirectDrawSurface4> z;
        ASSERT_EQ(dd4->CreateSurface(&desc, z.put(), nullptr), DD_OK) << bits;
        const ddraw::SurfaceView v = view(z);
        EXPECT_TRUE(v.isZBuffer);
        EXPECT_EQ(v.depth.bits, bits);
        EXPECT_EQ(v.depth.width, 33);
        // A 24 bit depth value is stored in four bytes, like a 32 bit one. For 33 pixels the row
        // needs at least 66 bytes at 16 bits and 132 bytes at 24 or 32.
        EXPECT_GE(v.depth.pitch, 33 * (bits == 16 ? 2 : 4));
        DDPIXELFORMAT pf{};
        ASSERT_EQ(z->GetPixelFormat(&pf), DD_OK);
        EXPECT_EQ(pf.dwFlags, DDPF_ZBUFFER);
        EXPECT_EQ(int(pf.dwZBufferBitDepth), bits);
    }
    // A z format with a stencil part is taken for its depth and reported as asked for.
    DDPIXELFORMAT stencil = ddraw::describezformat(32);
    stencil.dwFlags |= DDPF_STENCILBUFFER;
    stencil.dwStencilBitDepth = 8;
    stencil.dwZBitMask = 0xFFFFFF00;
    stencil.dwStencilBitMask = 0xFF;
    DDSURFACEDESC2 desc = zbufferdesc(8, 8, stencil, DDSCAPS_SYSTEMMEMORY);
    ComPtr<IDirectDrawSurface4> z;
    ASSERT_EQ(dd4->CreateSurface(&desc, z.put(), nullptr), DD_OK);
    DDPIXELFORMAT pf{};
    ASSERT_EQ(z->GetPixelFormat(&pf), DD_OK);
    // The whole structure is compared, so the stencil flag, stencil depth and both masks must come
    // back unchanged, although the depth view below treats the buffer as plain 32 bit depth.
    EXPECT_EQ(std::memcmp(&pf, &stencil, sizeof pf), 0);
    EXPECT_EQ(view(z).depth.bits, 32);
}

TEST_F(DirectDrawTest, VideoMemoryRunsOutThenSystemMemoryStillWorks) {
    DDSURFACEDESC2 desc = surfacedesc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT,
                                      DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY);
    desc.dwWidth = 1024;
    desc.dwHeight = 1024; // 4 MiB at the desktop's 32 bits
    std::vector<ComPtr<IDirectDrawSurface4>> held;
    HRESULT hr = DD_OK;
    // The limit of 10 ends the loop if memory never runs out; hr would then still be DD_OK and the
    // check below would fail. Otherwise hr keeps the code of the first refusal.
    while (held.size() < 10) {
        ComPtr<IDirectDrawSurface4> s;
        hr = dd4->CreateSurface(&desc, s.put(), nullptr);
        if (FAILED(hr)) break;
        held.push_back(s);
    }
    EXPECT_EQ(hr, DDERR_OUTOFVIDEOMEMORY);
    // Four surfaces of 4 MiB take 16 MiB and the fifth is refused, so this count depends on both
    // the emulated memory size and the desktop's 32 bits per pixel.
    EXPECT_EQ(held.size(), 4u);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    ComPtr<IDirectDrawSurface4> system;
    ASSERT_EQ(dd4->CreateSurface(&desc, system.put(), nullptr), DD_OK);
    DDSURFACEDESC2 got{};
    got.dwSize = sizeof got;
    ASSERT_EQ(system->GetSurfaceDesc(&got), DD_OK);
    EXPECT_TRUE(got.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
    EXPECT_FALSE(got.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY);
    // The vector holds the only reference to each surface, so dropping one gives back 4 MiB,
    // exactly what the next creation needs.
    held.pop_back();
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
    ComPtr<IDirectDrawSurface4> again;
    EXPECT_EQ(dd4->CreateSurface(&desc, again.put(), nullptr), DD_OK);
}

TEST_F(DirectDrawTest, PlainSurfacesTakeTheDisplayFormatUnlessGivenOne) {
    DDSURFACEDESC2 desc = surfacedesc(7, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    desc.dwWidth = 5;
    desc.dwHeight = 3;
    ComPtr<IDirectDrawSurface4> desktop;
    ASSERT_EQ(dd4->CreateSurface(&desc, desktop.put(), nullptr), DD_OK);
    EXPECT_EQ(view(desktop).pixels.format, raster::Format::XRGB8888);
    // The same description, with no pixel format in it, is used again after the mode switch; only
    // the display format differs, so XRGB8888 becomes RGB565.
    enterfullscreen(640, 480, 16);
    ComPtr<IDirectDrawSurface4> inMode;
    ASSERT_EQ(dd4->CreateSurface(&desc, inMode.put(), nullptr), DD_OK);
    EXPECT_EQ(view(inMode).pixels.format, raster::Format::RGB565);
    EXPECT_EQ(view(plain(5, 3, raster::Format::P8)).pixels.format, raster::Format::P8);
}

TEST_F(DirectDrawTest, AttachedZBufferOutlivesTheCallersReferenceAndGoesWithItsSurface) {
    const DWORD freeAtStart = freevideomemory(dd4.get());
    DDSURFACEDESC2 desc = surfacedesc(7, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY);
    desc.dwWidth = 64;
    desc.dwHeight = 64;
    ComPtr<IDirectDrawSurface4> colour;
    ASSERT_EQ(dd4->CreateSurface(&desc, colour.put(), nullptr), DD_OK);
    DDSURFACEDESC2 zdesc = zbufferdesc(64, 64, ddraw::describezformat(16), DDSCAPS_VIDEOMEMORY);
    // A raw pointer is used so that the test can give up its own reference and read the count
    // Release returns. After that z stays valid only as long as colour holds it.
    IDirectDrawSurface4* z = nullptr;
    ASSERT_EQ(dd4->CreateSurface(&zdesc, &z, nullptr), DD_OK);
    ASSERT_EQ(colour->AddAttachedSurface(z), DD_OK);
    EXPECT_EQ(colour->AddAttachedSurface(z), DDERR_SURFACEALREADYATTACHED);
    // Creation gives one reference and attaching a second. The refused second attach must not add
    // a third, or this would return 2.
    EXPECT_EQ(z->Release(), 1u); // the colour surface's reference remains
    EXPECT_EQ(view(colour).attachedZBuffer, z);
    DDSCAPS2 caps{DDSCAPS_ZBUFFER, 0, 0, 0};
    ComPtr<IDirectDrawSurface4> found;
    ASSERT_EQ(colour->GetAttachedSurface(&caps, found.put()), DD_OK);
    EXPECT_EQ(found.get(), z);
    // GetAttachedSurface handed out a reference of its own. If found kept it, the z-buffer would
    // outlive colour and the final memory check would fail.
    found = nullptr;
    EXPECT_LT(freevideomemory(dd4.get()), freeAtStart);
    colour = nullptr;
    EXPECT_EQ(freevideomemory(dd4.get()), freeAtStart);
}

TEST_F(DirectDrawTest, DeleteAttachedSurfaceLetsTheZBufferGo) {
    ComPtr<IDirectDrawSurface4> colour = plain(8, 8, raster::Format::RGB565);
    DDSURFACEDESC2 zdesc = zbufferdesc(8, 8, ddraw::describezformat(16), DDSCAPS_SYSTEMMEMORY);
    ComPtr<IDirectDrawSurface4> z;
    ASSERT_EQ(dd4->CreateSurface(&zdesc, z.put(), nullptr), DD_OK);
    EXPECT_EQ(colour->DeleteAttachedSurface(0, z.get()), DDERR_SURFACENOTATTACHED);
    ASSERT_EQ(colour->AddAttachedSurface(z.get()), DD_OK);
    // The count is read by taking one more reference and giving it back: one from creation, one
    // from the attachment and this one make 3. After the detachment the same probe gives 2.
    EXPECT_EQ(z->AddRef(), 3u);
    z->Release();
    ASSERT_EQ(colour->DeleteAttachedSurface(0, z.get()), DD_OK);
    EXPECT_EQ(z->AddRef(), 2u);
    z->Release();
    EXPECT_EQ(view(colour).attachedZBuffer, nullptr);
    EXPECT_EQ(colour->AddAttachedSurface(colour.get()), DDERR_CANNOTATTACHSURFACE);
}

TEST_F(DirectDrawTest, FlipChainPrimaryOwnsItsBackBuffer) {
    const DWORD freeAtStart = freevideomemory(dd4.get());
    enterfullscreen(640, 480, 16);
    DDSURFACEDESC2 desc = flipchaindesc();
    IDirectDrawSurface4* primary = nullptr;
    ASSERT_EQ(dd4->CreateSurface(&desc, &primary, nullptr), DD_OK);
    // Two buffers of 640 x 480 at 2 bytes a pixel take 1,228,800 bytes. The starting figure was
    // read before the mode switch, so the switch itself must not change the free amount.
    EXPECT_EQ(freevideomemory(dd4.get()), freeAtStart - 2 * 640 * 480 * 2);
    DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
    IDirectDrawSurface4* back = nullptr;
    ASSERT_EQ(primary->GetAttachedSurface(&caps, &back), DD_OK);
    // The remaining reference is the primary's. Releasing the primary must then free both buffers,
    // which the memory check at the end confirms; back may not be used after that.
    EXPECT_EQ(back->Release(), 1u);
    EXPECT_EQ(primary->Release(), 0u);
    EXPECT_EQ(freevideomemory(dd4.get()), freeAtStart);
}

TEST_F(DirectDrawTest, PalettesAttachToPalettisedSurfacesOnly) {
    PALETTEENTRY entries[256] = {};
    entries[1] = {10, 20, 30, 0};
    entries[255] = {255, 0, 128, 0};
    ComPtr<IDirectDrawPalette> palette;
    EXPECT_EQ(dd4->CreatePalette(DDPCAPS_8BIT, nullptr, palette.put(), nullptr),
              DDERR_INVALIDPARAMS);
    ASSERT_EQ(dd4->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, palette.put(), nullptr),
              DD_OK);
    ComPtr<IDirectDrawSurface4> rgb = plain(4, 4, raster::Format::RGB565);
    EXPECT_EQ(rgb->SetPalette(palette.get()), DDERR_NOTPALETTIZED);
    ComPtr<IDirectDrawSurface4> indexed = plain(4, 4, raster::Format::P8);
    ASSERT_EQ(indexed->SetPalette(palette.get()), DD_OK);
    EXPECT_EQ(palette->AddRef(), 3u);
    palette->Release();
    const ddraw::SurfaceView v = view(indexed);
    ASSERT_NE(v.palette, nullptr);
    // Entries are kept as packed ARGB with full alpha: 10, 20, 30 become 0A, 14, 1E, giving
    // 0xFF0A141E, even though the entry's flags byte is 0.
    EXPECT_EQ(v.palette[1], 0xFF0A141Eu);
    EXPECT_EQ(v.palette[255], 0xFFFF0080u);
    EXPECT_EQ(v.pixels.palette, v.palette);

    PALETTEENTRY changed[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    ASSERT_EQ(palette->SetEntries(0, 254, 2, changed), DD_OK);
    // Start 255 with two entries would reach index 256, past the end of the table, so the call is
    // refused. Start 254 with two entries fills exactly the last two places.
    EXPECT_EQ(palette->SetEntries(0, 255, 2, changed), DDERR_INVALIDPARAMS);
    PALETTEENTRY read[3] = {};
    ASSERT_EQ(palette->GetEntries(0, 253, 3, read), DD_OK);
    // Reading began at 253, so read[1] is entry 254 and read[2] is entry 255, the two just
    // written.
    EXPECT_EQ(read[1].peGreen, 2);
    EXPECT_EQ(read[2].peBlue, 6);
    // The view taken before SetEntries shows the new colour, so its palette pointer refers to the
    // live table and not to a snapshot. Such a pointer must not be used once the palette is gone.
    EXPECT_EQ(v.palette[255], 0xFF040506u);
    indexed = nullptr;
    EXPECT_EQ(palette->AddRef(), 2u);
    palette->Release();
}

TEST_F(DirectDrawTest, ClipperIsHeldByTheSurface) {
    ComPtr<IDirectDrawClipper> clipper;
    ASSERT_EQ(DirectDrawCreateClipper(0, clipper.put(), nullptr), DD_OK);
    HWND w = host::createwindow(host::WindowSpec{"c", 0, 0, 100, 100, true, true});
    ASSERT_EQ(clipper->SetHWnd(0, w), DD_OK);
    HWND got = nullptr;
    ASSERT_EQ(clipper->GetHWnd(&got), DD_OK);
    EXPECT_EQ(got, w);
    ComPtr<IDirectDrawSurface4> primary;
    DDSURFACEDESC2 desc = surfacedesc(DDSD_CAPS, 0xA00);
    ASSERT_EQ(dd4->CreateSurface(&desc, primary.put(), nullptr), DD_OK);
    ComPtr<IDirectDrawClipper> none;
    EXPECT_EQ(primary->GetClipper(none.put()), DDERR_NOCLIPPERATTACHED);
    ASSERT_EQ(primary->SetClipper(clipper.get()), DD_OK);
    IDirectDrawClipper* raw = clipper.get();
    // From here only the surface's reference keeps the clipper alive; raw serves just to compare
    // addresses with what GetClipper returns.
    clipper = nullptr;
    ComPtr<IDirectDrawClipper> back;
    ASSERT_EQ(primary->GetClipper(back.put()), DD_OK);
    EXPECT_EQ(back.get(), raw);
}

TEST_F(DirectDrawTest, OneDeviceContextAtATime) {
    ComPtr<IDirectDrawSurface4> s = plain(4, 4, raster::Format::RGB565);
    HDC dc = nullptr, second = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    EXPECT_NE(dc, nullptr);
    EXPECT_EQ(s->GetDC(&second), DDERR_DCALREADYCREATED);
    // Releasing a context that isn't the surface's open one is refused and must leave the open one
    // alone, which the successful release of dc on the next line shows.
    EXPECT_EQ(s->ReleaseDC(second), DDERR_NODC);
    EXPECT_EQ(s->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(s->ReleaseDC(dc), DDERR_NODC);
    // After a full release the surface can hand out a context again, so the refusals above left no
    // lasting lock.
    ASSERT_EQ(s->GetDC(&second), DD_OK);
    EXPECT_EQ(s->ReleaseDC(second), DD_OK);
}

TEST_F(DirectDrawTest, TextureSurfacesHandOutTheTextureInterface) {
    DDSURFACEDESC2 desc = surfacedesc(0x101007, DDSCAPS_TEXTURE);
    desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    desc.dwWidth = 16;
    desc.dwHeight = 8;
    desc.ddpfPixelFormat = ddraw::describeformat(raster::Format::ARGB4444);
    ComPtr<IDirectDrawSurface4> texture;
    ASSERT_EQ(dd4->CreateSurface(&desc, texture.put(), nullptr), DD_OK);
    ComPtr<IDirect3DTexture2> t;
    ASSERT_EQ(texture->QueryInterface(IID_IDirect3DTexture2, t.putvoid()), DD_OK);
    // The way from texture to surface is checked both by the internal lookup and by QueryInterface
    // below; both must give the very same surface pointer, since callers compare them for
    // identity.
    EXPECT_EQ(ddraw::surfaceoftexture(t.get()), texture.get());
    EXPECT_EQ(view(texture).pixels.format, raster::Format::ARGB4444);
    ComPtr<IDirectDrawSurface4> same;
    ASSERT_EQ(t->QueryInterface(IID_IDirectDrawSurface4, same.putvoid()), DD_OK);
    EXPECT_EQ(same.get(), texture.get());

    ComPtr<IDirectDrawSurface4> notTexture = plain(4, 4, raster::Format::RGB565);
    ComPtr<IDirect3DTexture2> none;
    EXPECT_EQ(notTexture->QueryInterface(IID_IDirect3DTexture2, none.putvoid()), E_NOINTERFACE);
    EXPECT_FALSE(none);
    ddraw::SurfaceView v;
    // A null surface is reported by a false result instead of being dereferenced, so callers have
    // to test the result before using the view.
    EXPECT_FALSE(ddraw::viewsurface(nullptr, v));
}

} // namespace
