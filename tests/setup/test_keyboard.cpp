// The DirectInput keyboard and the set-up's keyboard routines over the headless host.
#include "common/setup/keyboard.h"
#include "tests/setup/harness.h"

#include <functional>

using namespace setup;
using namespace setuptest;

namespace {

// The window and DirectInput belong to the fixture, so they outlive the devices that a test holds
// in its local variables. Tests call begin themselves, because the script and the list of
// keyboards differ between them.
class KeyboardTest : public ::testing::Test {
  protected:
    void TearDown() override { host::finish(); }

    // A started machine with the window shown.
    void begin(const std::string& script = "", const std::string& keyboards = systemKeyboard) {
        // Script events marked "at 1" have already taken effect when begin returns: the tests
        // below find a key held or the focus gone without drawing a frame. Events marked "at 2"
        // need a further step of the host.
        startmachine(primaryDriver + softwareDevice + someModes + keyboards, script);
        showwindow(window);
    }
    // A keyboard device with its cooperative level set, not acquired.
    ComPtr<IDirectInputDevice2A> opendevice() {
        // CreateDevice hands out the first version of the interface, so the second one is asked
        // for by QueryInterface. The host serves both from one object, which the pointer
        // comparison holds it to. The cooperative level must be set before Acquire, and
        // DISCL_FOREGROUND ties the device to the window having the focus.
        ComPtr<IDirectInputDeviceA> device;
        EXPECT_EQ(DirectInputCreateA(nullptr, DIRECTINPUT_VERSION, dinput.put(), nullptr), DI_OK);
        EXPECT_EQ(dinput->CreateDevice(GUID_SysKeyboard, device.put(), nullptr), DI_OK);
        ComPtr<IDirectInputDevice2A> device2;
        EXPECT_EQ(device->QueryInterface(IID_IDirectInputDevice2A, device2.putvoid()), DI_OK);
        EXPECT_EQ(static_cast<void*>(device2.get()), static_cast<void*>(device.get()));
        EXPECT_EQ(device2->SetCooperativeLevel(window.hWnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
                  DI_OK);
        return device2;
    }

    forms::Form window;
    ComPtr<IDirectInputA> dinput;
};

TEST_F(KeyboardTest, OnlyVersionFiveIsCreated) {
    begin();
    ComPtr<IDirectInputA> other;
    // One version below and one above the supported one are refused with the same code, and
    // neither call may fill the pointer.
    EXPECT_EQ(DirectInputCreateA(nullptr, 0x300, other.put(), nullptr),
              DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(DirectInputCreateA(nullptr, 0x700, other.put(), nullptr),
              DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_FALSE(other);
}

TEST_F(KeyboardTest, EnumerationReportsTheProfilesKeyboardsUntilStopped) {
    // The two GUIDs differ only in their last byte, which is Data4[7]; the check for 1 there tells
    // the first keyboard from the second.
    begin("", "keyboard name=\"First\" guid={11111111-0000-0000-0000-000000000001}\n"
              "keyboard name=\"Second\" guid={11111111-0000-0000-0000-000000000002}\n");
    ASSERT_EQ(DirectInputCreateA(nullptr, DIRECTINPUT_VERSION, dinput.put(), nullptr), DI_OK);
    DIDEVICEINSTANCEA first{};
    // keyboardenumcallback copies the entry into the struct it is given and ends the enumeration.
    // If it went on, the second keyboard would overwrite the first and the name check would fail.
    ASSERT_EQ(
        dinput->EnumDevices(DIDEVTYPE_KEYBOARD, keyboardenumcallback, &first, DIEDFL_ATTACHEDONLY),
        DI_OK);
    // 580 is the full size of the ANSI struct: 4 for dwSize, 32 for two GUIDs, 4 for the type, 520
    // for two names of 260, 16 for the driver GUID and 4 for two usage words.
    EXPECT_EQ(first.dwSize, 580u);
    EXPECT_EQ(first.guidInstance.Data1, 0x11111111u);
    EXPECT_EQ(first.guidInstance.Data4[7], 1);
    // The device type is in the low byte and the subtype above it, hence the mask.
    EXPECT_EQ(first.dwDevType & 0xFF, DIDEVTYPE_KEYBOARD);
    EXPECT_STREQ(first.tszInstanceName, "First");

    int seen = 0;
    // A lambda without captures converts to the plain function pointer EnumDevices takes, so the
    // counter travels through the void pointer. It asks to continue each time, in contrast to the
    // callback above.
    auto count = [](const DIDEVICEINSTANCEA*, void* n) -> BOOL {
        ++*static_cast<int*>(n);
        return DIENUM_CONTINUE;
    };
    ASSERT_EQ(dinput->EnumDevices(DIDEVTYPE_KEYBOARD, count, &seen, 0), DI_OK);
    EXPECT_EQ(seen, 2);

    // The enumerated keyboard opens; an unknown or all-zero GUID does not.
    ComPtr<IDirectInputDeviceA> device;
    EXPECT_EQ(dinput->CreateDevice(first.guidInstance, device.put(), nullptr), DI_OK);
    EXPECT_EQ(dinput->CreateDevice(GUID{}, device.put(), nullptr), DIERR_DEVICENOTREG);
    // Changing a single field of a GUID that works shows that the whole value is compared.
    GUID unknown = first.guidInstance;
    unknown.Data1 = 0x22222222;
    EXPECT_EQ(dinput->CreateDevice(unknown, device.put(), nullptr), DIERR_DEVICENOTREG);
}

TEST_F(KeyboardTest, SetDataFormatTakesOnlyTheKeyboardFormat) {
    begin();
    // Both GUIDs are static so that the lambdas can use them without a capture and the pointers
    // put into the format stay valid.
    static const GUID keyCopy = GUID_Key; // the value counts, not the address
    static const GUID mouseAxis = {
        0xA36D02E0, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
    // Each change spoils one field of an otherwise correct format, so a refusal can be traced to
    // that field. Entry 7 gets offset 8, and entry 255 gets instance 254. In that last value
    // 0x8000000C holds the optional and button flags, and 254 * 256 puts the instance number into
    // the bits from 8 up.
    const std::vector<std::pair<const char*, std::function<void(KeyboardFormat&)>>> changes = {
        {"record size", [](KeyboardFormat& k) { k.format.dwSize = 28; }},
        {"entry size", [](KeyboardFormat& k) { k.format.dwObjSize = 24; }},
        {"absolute axes", [](KeyboardFormat& k) { k.format.dwFlags = DIDF_ABSAXIS; }},
        {"data size", [](KeyboardFormat& k) { k.format.dwDataSize = 255; }},
        {"entry count", [](KeyboardFormat& k) { k.format.dwNumObjs = 255; }},
        {"no table", [](KeyboardFormat& k) { k.format.rgodf = nullptr; }},
        {"entry offset", [](KeyboardFormat& k) { k.objects[7].dwOfs = 8; }},
        {"entry guid", [](KeyboardFormat& k) { k.objects[0].pguid = &mouseAxis; }},
        {"entry without guid", [](KeyboardFormat& k) { k.objects[9].pguid = nullptr; }},
        {"entry not optional", [](KeyboardFormat& k) { k.objects[200].dwType &= ~DIDFT_OPTIONAL; }},
        {"entry instance",
         [](KeyboardFormat& k) { k.objects[255].dwType = 0x8000000C + 254 * 256; }},
        {"entry flags", [](KeyboardFormat& k) { k.objects[3].dwFlags = 1; }},
    };
    ComPtr<IDirectInputDevice2A> device = opendevice();
    for (const auto& [what, change] : changes) {
        // The format is built anew in each turn; otherwise the changes would pile up and a later
        // case could be refused for an earlier reason.
        KeyboardFormat keyboardFormat;
        makekeyboardformat(keyboardFormat);
        change(keyboardFormat);
        EXPECT_EQ(device->SetDataFormat(&keyboardFormat.format), DIERR_INVALIDPARAM) << what;
    }
    EXPECT_EQ(device->Acquire(), DIERR_INVALIDPARAM); // still no format
    KeyboardFormat keyboardFormat;
    makekeyboardformat(keyboardFormat);
    keyboardFormat.objects[5].pguid = &keyCopy;
    EXPECT_EQ(device->SetDataFormat(&keyboardFormat.format), DI_OK);
    EXPECT_EQ(device->Acquire(), DI_OK);
    // DI_NOEFFECT is a success code, so callers that test for failure go on as after DI_OK. While
    // the device is acquired its format is fixed, as the next check shows.
    EXPECT_EQ(device->Acquire(), DI_NOEFFECT);
    EXPECT_EQ(device->SetDataFormat(&keyboardFormat.format), DIERR_ACQUIRED);
}

TEST_F(KeyboardTest, TheSnapshotNeedsAnAcquiredDeviceAndTheFullSize) {
    begin("at 1 hold ESCAPE\n");
    ComPtr<IDirectInputDevice2A> device = opendevice();
    KeyboardFormat keyboardFormat;
    makekeyboardformat(keyboardFormat);
    ASSERT_EQ(device->SetDataFormat(&keyboardFormat.format), DI_OK);
    uint8_t keys[256] = {};
    // The format is set but the device is not acquired yet, so the size and the buffer are correct
    // and only the state is at fault. The wrong arguments are tried after Acquire for the same
    // reason.
    EXPECT_EQ(device->GetDeviceState(256, keys), DIERR_NOTACQUIRED);
    ASSERT_EQ(device->Acquire(), DI_OK);
    EXPECT_EQ(device->GetDeviceState(255, keys), DIERR_INVALIDPARAM);
    EXPECT_EQ(device->GetDeviceState(256, nullptr), DIERR_INVALIDPARAM);
    ASSERT_EQ(device->GetDeviceState(256, keys), DI_OK);
    EXPECT_EQ(keys[DIK_ESCAPE] & 0x80, 0x80);
    EXPECT_EQ(keys[DIK_SPACE], 0);
    EXPECT_EQ(device->Unacquire(), DI_OK);
    EXPECT_EQ(device->GetDeviceState(256, keys), DIERR_NOTACQUIRED);
}

TEST_F(KeyboardTest, InitKeyboardAcquiresAndReadKeyboardReadsAgainAfterNoEffect) {
    for (Deliverable program :
         {Deliverable::flattri, Deliverable::cubewalk, Deliverable::tigerview}) {
        // The window of the previous turn belonged to a machine that is finished, so each turn
        // starts with an empty form.
        window = forms::Form{};
        begin("at 1 hold LEFT\n");
        Keyboard keyboard(program);
        ASSERT_EQ(initkeyboard(keyboard, window), 0);
        ASSERT_TRUE(keyboard.dinput && keyboard.dinputDevice);
        EXPECT_EQ(keyboard.dinputDevice->Acquire(), DI_NOEFFECT); // already acquired
        ASSERT_EQ(readkeyboard(keyboard), 0);
        EXPECT_TRUE(keydown(keyboard, DIK_LEFT));
        EXPECT_FALSE(keydown(keyboard, DIK_ESCAPE));
        // 300 is past the 256 keys of a snapshot, and keydown answers false for it.
        EXPECT_FALSE(keydown(keyboard, 300));

        // A second set-up keeps DirectInput and makes a new device.
        IDirectInputA* dinputBefore = keyboard.dinput.get();
        ASSERT_EQ(initkeyboard(keyboard, window), 0);
        EXPECT_EQ(keyboard.dinput.get(), dinputBefore);
        EXPECT_EQ(readkeyboard(keyboard), 0);
        host::finish();
    }
}

TEST_F(KeyboardTest, KeysAtOrAbove0x80CountAsDown) {
    // No machine is needed: keydown looks only at the stored bytes. The high bit decides, so 0x80
    // and 0xFF are down and 0x7F, the largest value without it, is up.
    Keyboard keyboard(Deliverable::cubewalk);
    keyboard.keys[1] = 0x80;
    keyboard.keys[2] = 0xFF;
    keyboard.keys[3] = 0x7F;
    EXPECT_TRUE(keydown(keyboard, 1));
    EXPECT_TRUE(keydown(keyboard, 2));
    EXPECT_FALSE(keydown(keyboard, 3));
}

TEST_F(KeyboardTest, WithoutAKeyboardTheEnumeratingProgramsGetNoDevice) {
    // A machine reporting no keyboard: the all-zero GUID is not a device.
    startmachine(primaryDriver + softwareDevice + someModes);
    showwindow(window);
    Keyboard cubewalk(Deliverable::cubewalk), flattri(Deliverable::flattri);
    // cubewalk looks for a keyboard by enumeration and finds none, so DirectInput is created and
    // the device is not. readkeyboard then reports the empty slot with E_POINTER. flattri opens
    // the system keyboard by its fixed GUID and needs no enumeration.
    EXPECT_EQ(initkeyboard(cubewalk, window), DIERR_DEVICENOTREG);
    EXPECT_TRUE(cubewalk.dinput);
    EXPECT_FALSE(cubewalk.dinputDevice);
    EXPECT_EQ(readkeyboard(cubewalk), E_POINTER);
    EXPECT_EQ(initkeyboard(flattri, window), 0); // the system keyboard always opens
}

TEST_F(KeyboardTest, InTheBackgroundAcquireIsRefusedAndKeyboardReadyIsFalse) {
    begin("at 1 blur\n");
    ASSERT_FALSE(host::isforeground(window.hWnd));
    Keyboard keyboard(Deliverable::walkwin);
    // 0x80070005 is the access-denied code, the same value as DIERR_OTHERAPPHASPRIO below. The
    // device stays in its slot although Acquire was refused, so it can be acquired later without a
    // new set-up.
    EXPECT_EQ(initkeyboard(keyboard, window), hresult(0x80070005));
    ASSERT_TRUE(keyboard.dinputDevice);
    EXPECT_FALSE(keyboardready(keyboard));
    EXPECT_EQ(readkeyboard(keyboard), DIERR_OTHERAPPHASPRIO);
}

TEST_F(KeyboardTest, LosingTheForegroundTakesTheDeviceAway) {
    begin("at 2 blur\n");
    Keyboard keyboard(Deliverable::tigerview);
    ASSERT_EQ(initkeyboard(keyboard, window), 0);
    const uint32_t pixel = 0;
    // Drawing a one-pixel picture and ending the frame moves the script on to its second event,
    // the blur.
    host::present(window.hWnd, {&pixel, 1, 1, 1});
    host::endframe(window.hWnd, {&pixel, 1, 1, 1});
    ASSERT_FALSE(host::isforeground(window.hWnd));
    uint8_t keys[256];
    // The loss is reported once as DIERR_INPUTLOST. From then on the device counts as not
    // acquired, so the same call gives another code.
    EXPECT_EQ(keyboard.dinputDevice->GetDeviceState(256, keys), DIERR_INPUTLOST);
    EXPECT_EQ(keyboard.dinputDevice->GetDeviceState(256, keys), DIERR_NOTACQUIRED);
}

// A paused loop that only asks keyboardready still turns, so the script's next event (the focus
// coming back) fires without a picture.
TEST_F(KeyboardTest, APausedLoopResumesWhenTheScriptGivesTheFocusBack) {
    begin("at 1 blur\nat 2 focus\n");
    Keyboard keyboard(Deliverable::walkwin);
    // The result is not checked because the window is in the background here and the refusal is
    // expected.
    initkeyboard(keyboard, window);
    int turns = 0;
    // The limit turns a loop that never resumes into a failed check and not a hang. At least one
    // turn is required as well, which proves that the loop really began paused.
    while (!keyboardready(keyboard) && turns < 1000)
        ++turns;
    EXPECT_LT(turns, 1000);
    EXPECT_GT(turns, 0);
    EXPECT_EQ(readkeyboard(keyboard), 0);
}

} // namespace
