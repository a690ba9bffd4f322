// Choosing the driver, the device and the display mode from what the machine profile reports.
#include "common/setup/display.h"
#include "common/setup/windowed.h"
#include "tests/setup/harness.h"

#include <cstring>
#include <ostream>

namespace setup {
// For messages: "800x600x16".
void PrintTo(const DisplayMode& mode, std::ostream* out) {
    *out << mode.width << "x" << mode.height << "x" << mode.bitsPerPixel;
}
} // namespace setup

using namespace setup;
using namespace setuptest;

namespace {

// Builds one device line for the machine profile. The index becomes the last digit of the GUID's
// first group, so 4 gives {00000004-...} and can be read back as Data1 == 4. Seven zeros are
// written before it, so the index must be a single digit from 0 to 9.
std::string device(const std::string& name, int index, bool hardware) {
    return "device name=\"" + name + "\" description=\"" + name + " device\" guid={0000000" +
           std::to_string(index) +
           "-0000-0000-0000-000000000000} hardware=" + (hardware ? "1" : "0") +
           " renderdepths=16,32\n";
}

class SelectionTest : public ::testing::Test {
  protected:
    void TearDown() override { host::finish(); }
};

TEST_F(SelectionTest, TheOnlyDriverComesWithoutAGuidAndStillCreatesDirectDraw) {
    // Each turn starts a new machine over the previous one, with no host::finish in between, and
    // TearDown finishes the last. The DxObjects of a turn are gone before the next machine starts.
    for (Deliverable program : {Deliverable::flattri, Deliverable::cubewalk}) {
        startmachine(primaryDriver + softwareDevice + someModes + systemKeyboard);
        DxObjects dx(program);
        // The leftover value shows that selectdriver clears the GUID itself. DirectDraw reports
        // the primary display driver without a GUID, and a null one is what creates DirectDraw on
        // it.
        dx.driver.guid.Data1 = 77; // stale from an earlier choice
        ASSERT_EQ(selectdriver(dx, true), 0);
        EXPECT_TRUE(isnullguid(dx.driver.guid));
        EXPECT_EQ(dx.driver.name, "display");
        EXPECT_EQ(dx.driver.description, "Primary");
        EXPECT_TRUE(dx.dd && dx.dd4);
    }
}

TEST_F(SelectionTest, OfTwoDriversTheSecondIsChosen) {
    const std::string drivers = primaryDriver + "driver name=\"card\" description=\"3D card\" "
                                                "guid={0A1B2C3D-0000-4000-8000-000000000001}\n";
    GUID cardGuid;
    // The expected GUID is parsed from the same text as in the profile line, so the comparison
    // below covers every field.
    ASSERT_TRUE(host::parseguid("{0A1B2C3D-0000-4000-8000-000000000001}", cardGuid));
    for (Deliverable program : {Deliverable::flattri, Deliverable::litscene}) {
        startmachine(drivers + softwareDevice + someModes + systemKeyboard);
        DxObjects dx(program);
        ASSERT_EQ(selectdriver(dx, true), 0);
        EXPECT_EQ(dx.driver.name, "card");
        EXPECT_EQ(dx.driver.description, "3D card");
        EXPECT_TRUE(dx.driver.guid == cardGuid);
        EXPECT_TRUE(dx.dd4);
    }
}

TEST_F(SelectionTest, TigerviewWithoutTheDriverGuidDoesNotEnumerate) {
    startmachine(primaryDriver + softwareDevice + someModes + systemKeyboard);
    DxObjects tigerview(Deliverable::tigerview), spintri(Deliverable::spintri);
    // Both programs pass false, yet only tigerview skips the enumeration. Its driver name stays
    // empty while spintri's is filled, and both end up with a DirectDraw object.
    ASSERT_EQ(selectdriver(tigerview, false), 0);
    ASSERT_EQ(selectdriver(spintri, false), 0);
    EXPECT_EQ(tigerview.driver.name, "");
    EXPECT_EQ(spintri.driver.name, "display");
    EXPECT_TRUE(tigerview.dd4 && spintri.dd4);
}

TEST_F(SelectionTest, EnumeratedTextsStopAtTheFirstControlByteAndAt255Bytes) {
    // A tab is a control byte and ends the text. 0xE9 is negative where char is signed, so the
    // comparison must treat bytes as unsigned or "caf" would be all that is left. A null pointer
    // gives an empty text, and 300 characters are cut to 255.
    EXPECT_EQ(enumtext("Primary\tDisplay"), "Primary");
    EXPECT_EQ(enumtext("caf\xE9 bar"), "caf\xE9 bar");
    EXPECT_EQ(enumtext(nullptr), "");
    const std::string longText(300, 'x');
    EXPECT_EQ(enumtext(longText.c_str()), std::string(255, 'x'));
}

// Two software emulations, a hardware device, a third software emulation and the reference
// rasterizer: the third emulation is the last one kept, with or without hardware devices.
TEST_F(SelectionTest, TheReferenceRasterizerIsNeverKeptAndTheLastAcceptedDeviceWins) {
    // Each accepted device replaces the one before. With hardware allowed, the choice moves from A
    // to B to Hardware to C; with software only, Hardware is passed over. The reference rasterizer
    // comes last in the list, so it would win if it were not refused by name.
    const std::string devices = device("Emulation A", 1, false) + device("Emulation B", 2, false) +
                                device("Hardware", 3, true) + device("Emulation C", 4, false) +
                                device("Reference Rasterizer", 5, false);
    for (bool softwareOnly : {false, true}) {
        startmachine(primaryDriver + devices + someModes + systemKeyboard);
        DxObjects dx(Deliverable::cubewalk);
        ASSERT_EQ(selectdriver(dx, true), 0);
        ASSERT_EQ(selectdevice(dx, softwareOnly), 0) << softwareOnly;
        EXPECT_EQ(dx.deviceInfo.name, "Emulation C") << softwareOnly;
        // The GUID comes from the index given to device(), so it must belong to the same entry as
        // the name. The size of 252 bytes is that of the DirectX 6 device description.
        EXPECT_EQ(dx.deviceInfo.guid.Data1, 4u);
        EXPECT_FALSE(dx.deviceInfo.isHardware);
        EXPECT_TRUE(dx.deviceInfo.isSoftware);
        EXPECT_EQ(dx.deviceInfo.desc.dwSize, 252u);
    }
}

TEST_F(SelectionTest, TheReferenceNameIsComparedWithItsLetterCase) {
    // The lower-case name does not match the refused one, so this device is accepted and, being
    // last, replaces "Emulation".
    startmachine(primaryDriver + device("Emulation", 1, false) +
                 device("reference rasterizer", 2, false) + someModes + systemKeyboard);
    DxObjects dx(Deliverable::tigerroom);
    ASSERT_EQ(selectdriver(dx, true), 0);
    ASSERT_EQ(selectdevice(dx, false), 0);
    EXPECT_EQ(dx.deviceInfo.name, "reference rasterizer");
}

TEST_F(SelectionTest, AHardwareDeviceKeepsItsHardwareDescription) {
    // The hardware device is listed after the software one, so it is the last accepted.
    startmachine(primaryDriver + softwareDevice + hardwareDevice + someModes + systemKeyboard);
    DxObjects dx(Deliverable::cubewalk);
    ASSERT_EQ(selectdriver(dx, true), 0);
    ASSERT_EQ(selectdevice(dx, false), 0);
    EXPECT_EQ(dx.deviceInfo.name, "Hard");
    EXPECT_TRUE(dx.deviceInfo.isHardware);
    EXPECT_FALSE(dx.deviceInfo.isSoftware);
    // A device reports two descriptions, and a colour model other than zero marks the one that is
    // filled in. For a hardware device that is the hardware description, and this is the one to be
    // kept.
    EXPECT_NE(dx.deviceInfo.desc.dcmColorModel, 0u);
    EXPECT_EQ(dx.deviceInfo.desc.dwDeviceRenderBitDepth, DDBD_16 | DDBD_32);
}

TEST_F(SelectionTest, NoAcceptedDeviceGivesNineAndKeepsTheOldChoice) {
    // Asking for software only rules out the first device, and its name rules out the second, so
    // nothing is left to choose from.
    startmachine(primaryDriver + hardwareDevice + device("Reference Rasterizer", 5, false) +
                 someModes + systemKeyboard);
    DxObjects dx(Deliverable::spintri);
    dx.deviceInfo.name = "before";
    ASSERT_EQ(selectdriver(dx, false), 0);
    // The error must leave deviceInfo as it was, which the name set above makes visible.
    EXPECT_EQ(selectdevice(dx, true), listTooShort);
    EXPECT_EQ(dx.deviceInfo.name, "before");
}

// One display-mode selection on a machine: the device, desktop, memory and modes it reports.
struct ModeCase {
    const char* what;
    Deliverable program;
    std::string device, desktop, memory, modes;
    // How many surfaces of the mode's size must fit into memory: the estimate is width x height x
    // bytes per pixel x this count.
    LONG surfaceCount;
    SetupCode code;
    DisplayMode chosen; // when code is 0; otherwise the mode must stay {1, 2, 3}
};

void PrintTo(const ModeCase& c, std::ostream* out) {
    *out << c.what;
}

// SelectionTest is already a gtest fixture, so the parameter is added through WithParamInterface;
// TestWithParam would bring in a second Test base.
class ModeSelectionTest : public SelectionTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeSelectionTest, TakesTheSecondToLastAcceptedMode) {
    const ModeCase& c = GetParam();
    startmachine(primaryDriver + c.device + c.modes + c.desktop + c.memory + systemKeyboard);
    DxObjects dx(c.program);
    // The mode is chosen last because it depends on both earlier results: the driver's object
    // lists the modes and reports memory, and the device says which depths it can render.
    ASSERT_EQ(selectdriver(dx, true), 0);
    ASSERT_EQ(selectdevice(dx, false), 0);
    // {1, 2, 3} is no real mode. If it is still there after an error, selectmode wrote nothing;
    // after a success it must be gone.
    dx.mode = {1, 2, 3};
    EXPECT_EQ(selectmode(dx, c.surfaceCount), c.code) << c.what;
    EXPECT_EQ(dx.mode, (c.code == 0 ? c.chosen : DisplayMode{1, 2, 3})) << c.what;
}

// 64 MiB, enough that memory refuses none of the modes in the cases using it, so they test depth
// and count alone.
const std::string bigMemory = "memory total=67108864 free=67108864\n";
// This desktop takes 640 x 480 x 2 = 614,400 bytes, which the memory check adds to the figure the
// machine reports.
const std::string vga16 = "desktop 640 480 16\n";
const std::string workedMemory = "memory total=8388608 free=4194304\n"; // avail 4,808,704 (free)

// The mode at the limit stands last, so the answer tells whether it was accepted. With flattri and
// 2 surfaces, 1152x864x16 needs 3,981,312 of the 4,808,704 bytes and passes, 1280x1024x16 needs
// 5,242,880 and does not; two modes remain and the first is taken. With 3 surfaces, 1024x768 needs
// 4,718,592 and passes, 1152x864 needs 5,971,968 and fails. cubewalk has 9,003,008 bytes, so
// 1280x1024 at 7,864,320 is accepted and the answer moves up to 1152x864.
INSTANTIATE_TEST_SUITE_P(
    Modes, ModeSelectionTest,
    ::testing::Values(
        ModeCase{"three 16-bit modes",
                 Deliverable::cubewalk,
                 softwareDevice,
                 vga16,
                 bigMemory,
                 someModes,
                 3,
                 0,
                 {800, 600, 16}},
        ModeCase{"exactly one accepted",
                 Deliverable::cubewalk,
                 softwareDevice,
                 vga16,
                 bigMemory,
                 "mode 640 480 8\nmode 800 600 16\n",
                 3,
                 listTooShort,
                 {}},
        // 640x480x16 desktop (614,400 bytes) + 1,305,600 free = 1,920,000 = 800x600x16 twice.
        ModeCase{"flattri: estimate equal to memory is refused",
                 Deliverable::flattri,
                 softwareDevice,
                 vga16,
                 "memory total=67108864 free=1305600\n",
                 "mode 320 240 16\nmode 640 480 16\nmode 800 600 16\n",
                 2,
                 0,
                 {320, 240, 16}},
        ModeCase{"flattri, 2 surfaces: 1152x864 passes, 1280x1024 does not",
                 Deliverable::flattri,
                 softwareDevice,
                 vga16,
                 workedMemory,
                 "mode 640 480 16\nmode 1152 864 16\nmode 1280 1024 16\n",
                 2,
                 0,
                 {640, 480, 16}},
        ModeCase{"flattri, 3 surfaces: 1024x768 passes, 1152x864 does not",
                 Deliverable::flattri,
                 softwareDevice,
                 vga16,
                 workedMemory,
                 "mode 640 480 16\nmode 1024 768 16\nmode 1152 864 16\n",
                 3,
                 0,
                 {640, 480, 16}},
        // The others count total memory: 8,388,608 + 614,400 leaves room for 1280x1024x16 x 3.
        ModeCase{"cubewalk measures against total memory",
                 Deliverable::cubewalk,
                 softwareDevice,
                 vga16,
                 workedMemory,
                 "mode 640 480 16\nmode 1152 864 16\nmode 1280 1024 16\n",
                 3,
                 0,
                 {1152, 864, 16}},
        // 2198 x 1024 x 2 bytes x 2 surfaces = 9,003,008 = 8,388,608 total + 614,400.
        ModeCase{"others: estimate equal to memory is refused",
                 Deliverable::tigerroom,
                 softwareDevice,
                 vga16,
                 workedMemory,
                 "mode 320 240 16\nmode 640 480 16\nmode 2198 1024 16\n",
                 2,
                 0,
                 {320, 240, 16}},
        ModeCase{"hardware device without 32-bit rendering",
                 Deliverable::litscene,
                 hardwareDevice.substr(0, hardwareDevice.find("renderdepths")) +
                     "renderdepths=16,24\n",
                 vga16,
                 bigMemory,
                 "mode 640 480 32\nmode 640 480 16\nmode 800 600 32\nmode 800 600 16\n"
                 "mode 1024 768 32\n",
                 3,
                 0,
                 {640, 480, 16}},
        ModeCase{"8- and 15-bit modes are refused",
                 Deliverable::cubewalk,
                 softwareDevice,
                 vga16,
                 bigMemory,
                 "mode 320 200 8\nmode 640 480 15\nmode 640 480 16\nmode 800 600 8\n"
                 "mode 800 600 16\nmode 1024 768 15\n",
                 3,
                 0,
                 {640, 480, 16}},
        // The device's 8-bit flag is seen, and 8-bit modes are still refused.
        ModeCase{"a hardware device that renders 8 bits gets no 8-bit mode",
                 Deliverable::litscene,
                 hardwareDevice.substr(0, hardwareDevice.find("renderdepths")) +
                     "renderdepths=8,16\n",
                 vga16,
                 bigMemory,
                 "mode 640 480 8\nmode 640 480 16\nmode 800 600 8\nmode 800 600 16\n"
                 "mode 1024 768 8\n",
                 3,
                 0,
                 {640, 480, 16}}),
    [](const ::testing::TestParamInfo<ModeCase>& info) {
        // gtest allows only letters, digits and underscores in a case name. The texts in what hold
        // spaces and commas, so the index is used and PrintTo supplies the text.
        return "case" + std::to_string(info.index);
    });

// The built-in machine: every full-screen program takes 800x600x32 on the hardware-class device;
// the windowed programs take the software device.
TEST_F(SelectionTest, TheBuiltInMachineGivesEachProgramItsDevice) {
    for (Deliverable program :
         {Deliverable::flattri, Deliverable::cubewalk, Deliverable::tigerroom}) {
        startbuiltin();
        DxObjects dx(program);
        // Only flattri does without a z-buffer, and the chosen mode must be the same either way.
        ASSERT_EQ(selectdisplay(dx, program != Deliverable::flattri), 0);
        EXPECT_EQ(dx.mode, (DisplayMode{800, 600, 32}));
        EXPECT_TRUE(dx.deviceInfo.isHardware);
        EXPECT_EQ(dx.deviceInfo.name, "Accelerated Rasterizer");
    }
    {
        startbuiltin();
        DxObjects dx(Deliverable::litscene);
        // litscene makes the same choice through the separate calls, with 3 surfaces, and must
        // arrive at the same mode.
        ASSERT_EQ(selectdriver(dx, true), 0);
        ASSERT_EQ(selectdevice(dx, false), 0);
        ASSERT_EQ(selectmode(dx, 3), 0);
        EXPECT_EQ(dx.mode, (DisplayMode{800, 600, 32}));
        EXPECT_TRUE(dx.deviceInfo.isHardware);
    }
    for (Deliverable program : {Deliverable::spintri, Deliverable::tigerview}) {
        startbuiltin();
        DxObjects dx(program);
        ASSERT_EQ(selectdriver(dx, false), 0);
        // true limits the choice to software devices. This machine has a hardware one as well, so
        // the expected name shows that it was passed over.
        ASSERT_EQ(selectdevice(dx, true), 0);
        EXPECT_EQ(dx.deviceInfo.name, "RGB Emulation");
    }
    startbuiltin();
    DxObjects walkwin(Deliverable::walkwin);
    // walkwinselect chooses in one call, and false is its answer when that succeeded: the device
    // is filled in on the next line.
    EXPECT_FALSE(walkwinselect(walkwin));
    EXPECT_EQ(walkwin.deviceInfo.name, "RGB Emulation");
}

} // namespace
