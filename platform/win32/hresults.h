// Every HRESULT the layer returns: DirectDraw, Direct3D and DirectInput values with the SDK's
// numbers.
#pragma once

#include "platform/win32/types.h"

// Builds a failure value by placing code in the low word: 0x88760000 has the top bit set, which is
// what FAILED tests. For example 450 is 0x1C2, giving 0x887601C2. Keep code below 0x10000, since a
// larger one would carry into the upper word. The sum is done unsigned because the base does not
// fit a signed 32-bit integer.
constexpr HRESULT makeddhresult(uint32_t code) {
    return hresult(0x88760000u + code);
}

// The three OK names are the same zero value, so they compare equal whichever interface returned
// it. Success values have no row in DEMO3D_HRESULTS, and hresultname gives "" for them.
constexpr HRESULT DD_OK = S_OK;
constexpr HRESULT D3D_OK = S_OK;
constexpr HRESULT DI_OK = S_OK;
// S_FALSE is 1, which still counts as success: check returns it instead of throwing. A comparison
// with DI_OK would not match it, so test with FAILED where an acquire without effect is
// acceptable.
constexpr HRESULT DI_NOEFFECT = S_FALSE; // e.g. Acquire on a device already acquired

// An alias shares its number with the generic code, so a report cannot tell which name the failing
// call used. The table lists this one as E_FAIL, and hresultname(DDERR_GENERIC) gives "E_FAIL".
constexpr HRESULT DDERR_GENERIC = E_FAIL;
// Here the table uses the DirectDraw name instead, so a plain E_INVALIDARG is also reported as
// "DDERR_INVALIDPARAMS".
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
// Differs from DDERR_OUTOFVIDEOMEMORY, which has its own number and text; a caller that recovers
// from both shortages has to test for both.
constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
// A value added to this list also needs a row in DEMO3D_HRESULTS. Without one it still works as a
// code, but the report shows "unknown" and "Unexpected failure." in place of its name and text.
constexpr HRESULT DDERR_CANNOTATTACHSURFACE = makeddhresult(10);
constexpr HRESULT DDERR_CANNOTDETACHSURFACE = makeddhresult(20);
constexpr HRESULT DDERR_INVALIDCAPS = makeddhresult(100);
constexpr HRESULT DDERR_INVALIDMODE = makeddhresult(120);
constexpr HRESULT DDERR_INVALIDOBJECT = makeddhresult(130);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = makeddhresult(145);
constexpr HRESULT DDERR_INVALIDRECT = makeddhresult(150);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = makeddhresult(225);
constexpr HRESULT DDERR_NOTFOUND = makeddhresult(255);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = makeddhresult(380);
constexpr HRESULT DDERR_SURFACEALREADYATTACHED = makeddhresult(410);
constexpr HRESULT DDERR_SURFACELOST = makeddhresult(450);
constexpr HRESULT DDERR_SURFACENOTATTACHED = makeddhresult(480);
constexpr HRESULT DDERR_TOOBIGSIZE = makeddhresult(500);
// The numbers from here on are not in ascending order. Nothing depends on the order, because
// findhresult compares the rows one by one for equality; only uniqueness matters, as a repeated
// number would always find the first row.
constexpr HRESULT DDERR_NOTFLIPPABLE = makeddhresult(582);
constexpr HRESULT DDERR_NOPALETTEATTACHED = makeddhresult(580);
constexpr HRESULT DDERR_NOTPALETTIZED = makeddhresult(589);
constexpr HRESULT DDERR_DCALREADYCREATED = makeddhresult(620);
constexpr HRESULT DDERR_NODC = makeddhresult(585);
constexpr HRESULT DDERR_NOCLIPPERATTACHED = makeddhresult(205);
// Lies outside the 0x8876 range, so it is written out whole instead of going through
// makeddhresult. It is also a different number from DIERR_NOTINITIALIZED, and each has its own
// row.
constexpr HRESULT DDERR_NOTINITIALIZED = hresult(0x800401F0);

// Direct3D values share the base of the DirectDraw ones, so a new number must be unused in both
// groups. Those above end at 620 and these run from 705 to 795; 705 is 0x2C1, giving 0x887602C1.
constexpr HRESULT D3DERR_INVALID_DEVICE = makeddhresult(705);
constexpr HRESULT D3DERR_INITFAILED = makeddhresult(706);
constexpr HRESULT D3DERR_INVALIDPRIMITIVETYPE = makeddhresult(763);
constexpr HRESULT D3DERR_INVALIDVERTEXTYPE = makeddhresult(764);
constexpr HRESULT D3DERR_TEXTURE_BADSIZE = makeddhresult(765);
// The two scene values are opposites with adjacent numbers: 780 (0x30C) is for beginning a scene
// twice, 781 (0x30D) for drawing or ending without one.
constexpr HRESULT D3DERR_SCENE_IN_SCENE = makeddhresult(780);
constexpr HRESULT D3DERR_SCENE_NOT_IN_SCENE = makeddhresult(781);
constexpr HRESULT D3DERR_NOVIEWPORTS = makeddhresult(792);
constexpr HRESULT D3DERR_VIEWPORTDATANOTSET = makeddhresult(793);
constexpr HRESULT D3DERR_VIEWPORTHASNODEVICE = makeddhresult(794);
constexpr HRESULT D3DERR_NOCURRENTVIEWPORT = makeddhresult(795);
constexpr HRESULT D3DERR_MATERIAL_GETDATA_FAILED = makeddhresult(754);
// Names the memory the z-buffer must be in, not the one it was found in; the next value is the
// reverse case.
constexpr HRESULT D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY = makeddhresult(770);
constexpr HRESULT D3DERR_ZBUFF_NEEDS_VIDEOMEMORY = makeddhresult(771);

// A library or one of its exports that cannot be found when it is bound.
constexpr HRESULT HRESULT_MOD_NOT_FOUND = hresult(0x8007007E);
// Values of the form 0x8007nnnn carry a Win32 error number in the low word, here 0x7F, or 127. The
// value above carries 126 and means the library itself is missing, while this one means the
// library lacks the export.
constexpr HRESULT HRESULT_PROC_NOT_FOUND = hresult(0x8007007F);

// Shares its row with E_ACCESSDENIED, so every access-denied failure is described as another
// application having priority, even one that did not come from DirectInput.
constexpr HRESULT DIERR_OTHERAPPHASPRIO = E_ACCESSDENIED;
// Reported as "DDERR_INVALIDPARAMS", the one name the table keeps for this number.
constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DIERR_NOINTERFACE = E_NOINTERFACE;
// The input values from here mix Win32-based numbers with one from the 0x8004 range, so each is
// spelled out in full. This one holds 0x0C, or 12, in its low word.
constexpr HRESULT DIERR_NOTACQUIRED = hresult(0x8007000C);
// Kept apart from DIERR_NOTACQUIRED so a caller can tell access that was lost from a device that
// is not acquired.
constexpr HRESULT DIERR_INPUTLOST = hresult(0x8007001E);
constexpr HRESULT DIERR_NOTINITIALIZED = hresult(0x80070015);
// The reverse of DIERR_NOTACQUIRED: the operation is refused because the device is acquired.
// Acquiring a second time is not this failure but the success value DI_NOEFFECT.
constexpr HRESULT DIERR_ACQUIRED = hresult(0x800700AA);
constexpr HRESULT DIERR_DEVICENOTREG = hresult(0x80040154);
// The low word 0x047E is 1150, again a Win32 error number.
constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = hresult(0x8007047E);

// X(value, text) for every failure value above, for names and texts in reports. A value with
// several names is listed once, under the name the programs' reports should show.
#define DEMO3D_HRESULTS(X)                                                                         \
    X(E_NOTIMPL, "The operation is not supported.")                                                \
    X(E_NOINTERFACE, "The object does not support that interface.")                                \
    X(E_POINTER, "A required pointer is null.")                                                    \
    X(E_FAIL, "Generic failure.")                                                                  \
    X(E_ACCESSDENIED, "Access denied: another application has priority.")                          \
    X(E_HANDLE, "The handle is not valid.")                                                        \
    X(E_OUTOFMEMORY, "Out of memory.")                                                             \
    X(DDERR_INVALIDPARAMS, "The parameters are not valid.")                                        \
    X(HRESULT_MOD_NOT_FOUND, "The specified module could not be found.")                           \
    X(HRESULT_PROC_NOT_FOUND, "The specified procedure could not be found.")                       \
    X(DDERR_CANNOTATTACHSURFACE, "The surface cannot be attached.")                                \
    X(DDERR_CANNOTDETACHSURFACE, "The surface cannot be detached.")                                \
    X(DDERR_INVALIDCAPS, "The capabilities are not valid.")                                        \
    X(DDERR_INVALIDMODE, "The display mode is not supported.")                                     \
    X(DDERR_INVALIDOBJECT, "The object is not valid.")                                             \
    X(DDERR_INVALIDPIXELFORMAT, "The pixel format is not valid.")                                  \
    X(DDERR_INVALIDRECT, "The rectangle is not valid.")                                            \
    X(DDERR_NOEXCLUSIVEMODE, "The operation needs exclusive mode.")                                \
    X(DDERR_NOTFOUND, "The requested item was not found.")                                         \
    X(DDERR_OUTOFVIDEOMEMORY, "Out of video memory.")                                              \
    X(DDERR_SURFACEALREADYATTACHED, "The surface is already attached.")                            \
    X(DDERR_SURFACELOST, "The surface memory was lost.")                                           \
    X(DDERR_SURFACENOTATTACHED, "The surface is not attached.")                                    \
    X(DDERR_TOOBIGSIZE, "The requested size is too large.")                                        \
    X(DDERR_NOTFLIPPABLE, "The surface is not part of a flip chain.")                              \
    X(DDERR_NOPALETTEATTACHED, "No palette is attached.")                                          \
    X(DDERR_NOTPALETTIZED, "The surface is not palettised.")                                       \
    X(DDERR_DCALREADYCREATED, "A device context already exists for the surface.")                  \
    X(DDERR_NODC, "No device context exists for the surface.")                                     \
    X(DDERR_NOCLIPPERATTACHED, "No clipper is attached.")                                          \
    X(DDERR_NOTINITIALIZED, "The object is not initialised.")                                      \
    X(D3DERR_INVALID_DEVICE, "The device is not valid.")                                           \
    X(D3DERR_INITFAILED, "The device could not be created.")                                       \
    X(D3DERR_INVALIDPRIMITIVETYPE, "The primitive type is not valid.")                             \
    X(D3DERR_INVALIDVERTEXTYPE, "The vertex format is not valid.")                                 \
    X(D3DERR_TEXTURE_BADSIZE, "The texture size is not valid.")                                    \
    X(D3DERR_SCENE_IN_SCENE, "BeginScene inside a scene.")                                         \
    X(D3DERR_SCENE_NOT_IN_SCENE, "Drawing or EndScene outside a scene.")                           \
    X(D3DERR_NOVIEWPORTS, "The device has no viewports.")                                          \
    X(D3DERR_VIEWPORTDATANOTSET, "The viewport parameters are not set.")                           \
    X(D3DERR_VIEWPORTHASNODEVICE, "The viewport is not attached to a device.")                     \
    X(D3DERR_NOCURRENTVIEWPORT, "The device has no current viewport.")                             \
    X(D3DERR_MATERIAL_GETDATA_FAILED, "The material data could not be read.")                      \
    X(D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY, "The z-buffer must be in system memory.")                   \
    X(D3DERR_ZBUFF_NEEDS_VIDEOMEMORY, "The z-buffer must be in video memory.")                     \
    X(DIERR_NOTACQUIRED, "The device is not acquired.")                                            \
    X(DIERR_INPUTLOST, "Access to the input device was lost.")                                     \
    X(DIERR_NOTINITIALIZED, "The device is not initialised.")                                      \
    X(DIERR_ACQUIRED, "The operation cannot be done while the device is acquired.")                \
    X(DIERR_DEVICENOTREG, "The device is not registered.")                                         \
    X(DIERR_OLDDIRECTINPUTVERSION, "The application needs a newer version of DirectInput.")
