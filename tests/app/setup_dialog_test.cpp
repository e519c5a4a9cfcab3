// The setup dialog run modally on a scripted catalogue: what it shows, what the user's
// actions change, and what reaches rm.ini.
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include "app/launch_settings.h"
#include "app/setup_dialog.h"
#include "devices/device_catalogue.h"
#include "tests/platform/win32/dialogs/dialog_fixture.h"
#include "tests/support/scratch_directory.h"

namespace {

using namespace dlgtest;
using namespace platform::testing;

// Must differ from 1004 and 1005, the results the dialog's own buttons end it with, so that a test
// can tell a button's result from a dialog closed by run.
constexpr INT_PTR kLeftOpen = -2;

struct Mode {
  int width, height, bits;
};

// With default mode 1 the selection starts in the middle: one Up gives 0 and one Down gives 2,
// both different from the default.
const std::vector<Mode> kThreeModes = {{1024, 768, 16}, {800, 600, 16}, {640, 480, 16}};

class SetupDialogTest : public ::testing::Test {
 protected:
  // The zeroed catalogue has deviceCount 0 and every modeCount 0, which addDevice relies on when
  // it appends. The record gets its start values, so a test without rm.ini behaves as a first run.
  void SetUp() override {
    resetWindowSystem();
    RegisterProgramResources();
    LaunchSettings = {1, 0, -1, -1, 0};
    std::memset(&DeviceCatalogue, 0, sizeof DeviceCatalogue);
  }
  // The idle hook set by run holds references to that call's locals, so it is dropped before the
  // window system is reset.
  void TearDown() override {
    onModalIdle(nullptr);
    resetWindowSystem();
  }

  // Appends one device and raises the counts as it goes, so the order of calls gives the device
  // indices. The mode labels, such as "640x480x16", are the texts the mode list shows.
  void addDevice(const char* name, int isHardware, int isRgb, const std::vector<Mode>& modes, int defaultMode) {
    DeviceRecord& d = DeviceCatalogue.devices[DeviceCatalogue.deviceCount++];
    std::snprintf(d.name, sizeof d.name, "%s", name);
    d.isHardware = isHardware;
    d.isRgb = isRgb;
    for (const Mode& m : modes) {
      DisplayModeRecord& r = d.modes[d.modeCount++];
      r.width = m.width;
      r.height = m.height;
      r.bitsPerPixel = m.bits;
      std::snprintf(r.label, sizeof r.label, "%dx%dx%d", m.width, m.height, m.bits);
    }
    d.defaultMode = defaultMode;
  }
  // A software RGB device, a hardware device, each with three modes; default mode 1.
  void twoDevices() {
    addDevice("RGB Emulation", 0, 1, kThreeModes, 1);
    addDevice("Direct3D HAL", 1, 1, kThreeModes, 1);
  }

  // Runs the dialog; `actions` runs once it waits for input. Returns how it ended, or
  // kLeftOpen when it was still open after the actions.
  INT_PTR run(std::function<void(HWND)> actions = nullptr) {
    // The hook can be called more than once while the dialog waits, but the actions must run a
    // single time. A failed ASSERT inside them leaves only their own lambda, so the dialog is
    // still closed below and run returns.
    bool done = false;
    onModalIdle([&](HWND dialog) {
      if (!done && actions) actions(dialog);
      done = true;
      // A button may already have ended the dialog during the actions; ending it again would
      // replace that button's result. IsWindow is tested first so that dialogData is asked only
      // about a window that exists.
      if (IsWindow(dialog) && !win32::dialogData(dialog)->ended) EndDialog(dialog, kLeftOpen);
    });
    return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(101), nullptr, SetupDialogProc, 0);
  }

  // Tells three outcomes apart: nullopt without a file, an empty string for a missing key or an
  // empty value, and otherwise the value. With "[Lumivex 02]\r\nScreen=0,1,1,2\r\n" the key is at
  // 14 and the line end at 28, so 28 - 14 - 7 = 7 characters are taken. If no line end follows,
  // the length is huge and substr stops at the end of the text.
  std::optional<std::string> screenKey() {
    auto bytes = dir.read("rm.ini");
    if (!bytes) return std::nullopt;
    auto at = bytes->find("Screen=");
    if (at == std::string::npos) return std::string();
    return bytes->substr(at + 7, bytes->find_first_of("\r\n", at) - at - 7);
  }

  testsupport::ScratchDirectory dir;
};

// Gives -1, CB_ERR, when the list has no selection, as with an empty list.
int selection(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0)); }
int itemCount(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0)); }
bool enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; }

// ---- what it shows -------------------------------------------------------------------------

struct ShowCase {
  const char* name;
  std::optional<std::string> stored;  // the value of "Screen", or no rm.ini
  bool hardwareSecond;                // else two software devices
  int fullScreenCheck, windowedCheck;
  // Expected both as list selections and as the indices left in LaunchSettings.
  int device, mode;
  int hardwareCheck;
  bool modeListEnabled;
};

void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }

class SetupDialogShows : public SetupDialogTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(SetupDialogShows, StartsFromTheStoredChoice) {
  const ShowCase& c = GetParam();
  // The test never calls ReadLaunchSettings, so the stored value can reach the controls only
  // through the dialog.
  if (c.stored) dir.write("rm.ini", "[Lumivex 02]\r\nScreen=" + *c.stored + "\r\n");
  addDevice("RGB Emulation", 0, 1, kThreeModes, 1);
  // The second device has two modes and default 0, the first three modes and default 1, so the
  // item count and the fallback mode both show which device the mode list was filled from.
  addDevice(c.hardwareSecond ? "Direct3D HAL" : "Ramp Emulation", c.hardwareSecond ? 1 : 0, c.hardwareSecond ? 1 : 0,
            {{1280, 1024, 16}, {1024, 768, 16}}, 0);
  run([&](HWND dialog) {
    EXPECT_EQ(check(dialog, 1002), c.fullScreenCheck);
    EXPECT_EQ(check(dialog, 1003), c.windowedCheck);
    EXPECT_EQ(itemCount(dialog, 1000), 2);
    EXPECT_EQ(selection(dialog, 1000), c.device);
    EXPECT_EQ(itemCount(dialog, 1009), c.device == 0 ? 3 : 2);
    EXPECT_EQ(selection(dialog, 1009), c.mode);
    EXPECT_EQ(check(dialog, 1006), c.hardwareCheck);
    EXPECT_EQ(check(dialog, 1007), 1);
    EXPECT_EQ(enabled(dialog, 1009), c.modeListEnabled);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 1004);
  });
  // The record must hold the indices after any fallback, not the ones stored in the file.
  EXPECT_EQ(LaunchSettings.deviceIndex, c.device);
  EXPECT_EQ(LaunchSettings.modeIndex, c.mode);
}

// With "1,0,2,1" device 2 is out of range and becomes 1, where mode 1 exists and stays. With
// "1,0,9,2" device 9 also becomes 1, but that device has only modes 0 and 1, so mode 2 turns into
// its default 0. With "1,0,0,3" device 0 is kept and mode 3 becomes its default 1.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, SetupDialogShows,
    ::testing::Values(
        // First run: full screen, the first hardware device, its desktop mode.
        ShowCase{"FirstRun", std::nullopt, true, 1, 0, 1, 0, 1, true},
        // Software devices only: the first device stands in for the missing hardware one.
        ShowCase{"FirstRunWithoutHardware", std::nullopt, false, 1, 0, 0, 1, 0, true},
        ShowCase{"StoredChoice", "0,1,0,2", true, 0, 1, 0, 2, 0, false},
        // A device index past the catalogue falls back; the stored mode is judged against
        // the device chosen instead.
        ShowCase{"DeviceEqualToCount", "1,0,2,1", true, 1, 0, 1, 1, 1, true},
        ShowCase{"DeviceBeyondCountModeTooLargeThere", "1,0,9,2", true, 1, 0, 1, 0, 1, true},
        ShowCase{"NegativeDevice", "1,0,-4,0", true, 1, 0, 1, 0, 1, true},
        ShowCase{"ModeMinusOne", "1,0,0,-1", true, 1, 0, 0, 1, 0, true},
        ShowCase{"ModeEqualToCount", "1,0,0,3", true, 1, 0, 0, 1, 0, true},
        // Flags outside 0 and 1 go to the radio buttons as they stand.
        ShowCase{"FlagFive", "5,0,0,0", true, 1, 0, 0, 0, 0, true}),
    ::testing::PrintToStringParamName());

// ---- what the user's actions do -----------------------------------------------------------

TEST_F(SetupDialogTest, WindowedDisablesModeListAndLaunchStoresItsSelection) {
  // Without rm.ini the dialog starts on device 1, the hardware one, with mode 1. Down makes that
  // mode 2, and switching to windowed disables the list without losing the selection, so "0,1,1,2"
  // is stored: windowed, device 1, mode 2.
  twoDevices();
  INT_PTR ended = run([&](HWND dialog) {
    SetFocus(GetDlgItem(dialog, 1009));
    key(dialog, HidKey::Down);  // mode 2
    click(dialog, centreOf(dialog, 1003));
    EXPECT_FALSE(enabled(dialog, 1009));
    EXPECT_EQ(selection(dialog, 1009), 2);
    EXPECT_EQ(LaunchSettings.fullScreen, 0);
    EXPECT_EQ(LaunchSettings.windowed, 1);
    click(dialog, centreOf(dialog, 1004));
  });
  EXPECT_EQ(ended, 1004);
  EXPECT_EQ(LaunchSettings.launchRequested, 1);
  EXPECT_EQ(screenKey(), "0,1,1,2");
}

TEST_F(SetupDialogTest, FullScreenAgainEnablesModeList) {
  twoDevices();
  // Still open after the actions: they ran on the dialog.
  EXPECT_EQ(run([&](HWND dialog) {
              click(dialog, centreOf(dialog, 1003));
              click(dialog, centreOf(dialog, 1002));
              EXPECT_TRUE(enabled(dialog, 1009));
              EXPECT_EQ(LaunchSettings.fullScreen, 1);
              EXPECT_EQ(LaunchSettings.windowed, 0);
            }),
            kLeftOpen);
}

TEST_F(SetupDialogTest, OpeningDeviceListResetsMode) {
  twoDevices();
  // Still open after the actions: they ran on the dialog.
  EXPECT_EQ(run([&](HWND dialog) {
              SetFocus(GetDlgItem(dialog, 1009));
              key(dialog, HidKey::Up);  // mode 0
              ASSERT_EQ(selection(dialog, 1009), 0);
              // Merely dropping the list down resets the mode: the device stays 1, yet the mode
              // goes from 0 back to the default 1.
              click(dialog, centreOf(dialog, 1000));
              EXPECT_TRUE(SendDlgItemMessageA(dialog, 1000, CB_GETDROPPEDSTATE, 0, 0));
              EXPECT_EQ(selection(dialog, 1000), 1);
              EXPECT_EQ(selection(dialog, 1009), 1);
              // Closes the dropped list without a choice; the earlier mode 0 must not come back,
              // and the dialog itself must stay open.
              key(dialog, HidKey::Escape);
              EXPECT_EQ(selection(dialog, 1009), 1);
            }),
            kLeftOpen);
}

// Whatever the device list notifies, focus and closing included, the mode goes back to
// the device's default.
class DeviceListNotification : public SetupDialogTest, public ::testing::WithParamInterface<WORD> {};

TEST_P(DeviceListNotification, ResetsTheMode) {
  twoDevices();
  EXPECT_EQ(run([&](HWND dialog) {
              SetFocus(GetDlgItem(dialog, 1009));
              key(dialog, HidKey::Up);  // mode 0
              // Guards the test's point: if the mode were still 1 here, the checks after the
              // notification would prove nothing.
              ASSERT_EQ(selection(dialog, 1009), 0);
              // Sent straight to the dialog as the list would send it, with the control id in the
              // low word and the code in the high word, so each code is tried alone.
              SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1000, GetParam()),
                           reinterpret_cast<LPARAM>(GetDlgItem(dialog, 1000)));
              EXPECT_EQ(LaunchSettings.modeIndex, 1);
              EXPECT_EQ(selection(dialog, 1009), 1);
            }),
            kLeftOpen);
}

INSTANTIATE_TEST_SUITE_P(Codes, DeviceListNotification,
                         ::testing::Values(CBN_SELCHANGE, CBN_DBLCLK, CBN_SETFOCUS, CBN_KILLFOCUS, CBN_EDITCHANGE,
                                           CBN_EDITUPDATE, CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELENDOK, CBN_SELENDCANCEL));

TEST_F(SetupDialogTest, ChoosingAnotherDeviceRefillsModesAndMarks) {
  // Neither device is hardware, so the dialog starts on device 0. The defaults 2 and 0 differ, and
  // mode 2 does not exist on the second device, so a selection carried over would show.
  addDevice("RGB Emulation", 0, 1, kThreeModes, 2);
  addDevice("Ramp Emulation", 0, 0, {{640, 480, 16}}, 0);
  run([&](HWND dialog) {
    SetFocus(GetDlgItem(dialog, 1000));
    key(dialog, HidKey::Down);
    EXPECT_EQ(selection(dialog, 1000), 1);
    EXPECT_EQ(itemCount(dialog, 1009), 1);
    EXPECT_EQ(selection(dialog, 1009), 0);
    EXPECT_EQ(check(dialog, 1007), 0);
    char label[16];
    SendDlgItemMessageA(dialog, 1009, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(label));
    EXPECT_STREQ(label, "640x480x16");
  });
  EXPECT_EQ(LaunchSettings.deviceIndex, 1);
  EXPECT_EQ(LaunchSettings.modeIndex, 0);
}

// Device 1 is both hardware and RGB, so both marks start at 1 and must still be 1 after the user's
// input.
TEST_F(SetupDialogTest, CheckBoxesOnlyShowMarks) {
  twoDevices();
  // Still open after the actions: they ran on the dialog.
  EXPECT_EQ(run([&](HWND dialog) {
              click(dialog, centreOf(dialog, 1006));
              click(dialog, centreOf(dialog, 1007));
              key(dialog, HidKey::Space);
              EXPECT_EQ(check(dialog, 1006), 1);
              EXPECT_EQ(check(dialog, 1007), 1);
            }),
            kLeftOpen);
}

// The dialog manager turns Escape into an IDCANCEL command, and Alt+F4 arrives as a close request;
// neither may end the dialog or write the file.
TEST_F(SetupDialogTest, EscapeAndAltF4LeaveItOpen) {
  twoDevices();
  EXPECT_EQ(run([&](HWND dialog) {
              key(dialog, HidKey::Escape);
              altKey(dialog, HidKey::F4);
            }),
            kLeftOpen);
  EXPECT_FALSE(dir.read("rm.ini"));
}

TEST_F(SetupDialogTest, EnterRightAwayLaunches) {
  twoDevices();
  EXPECT_EQ(run([&](HWND dialog) { key(dialog, HidKey::Enter); }), 1004);
  EXPECT_EQ(LaunchSettings.launchRequested, 1);
  // Full screen, not windowed, hardware device 1 and its default mode 1: the first-run choice,
  // stored unchanged.
  EXPECT_EQ(screenKey(), "1,0,1,1");
}

TEST_F(SetupDialogTest, ExitLeavesTheFileAlone) {
  twoDevices();
  // Device 7 and mode 9 are not in the catalogue, so the dialog replaces them in the record;
  // leaving by 1005 must not carry the replacements into the file.
  const std::string before = "; kept\r\n[Lumivex 02]\r\nScreen=0,1,7,9\r\n";
  dir.write("rm.ini", before);
  // Set to 1 beforehand so that the 0 checked below proves the exit cleared it.
  LaunchSettings.launchRequested = 1;
  EXPECT_EQ(run([&](HWND dialog) { click(dialog, centreOf(dialog, 1005)); }), 1005);
  EXPECT_EQ(LaunchSettings.launchRequested, 0);
  EXPECT_EQ(dir.read("rm.ini"), before);
}

// ---- when nothing can be launched -----------------------------------------------------------

TEST_F(SetupDialogTest, EmptyCatalogueCannotLaunch) {
  INT_PTR ended = run([&](HWND dialog) {
    EXPECT_EQ(itemCount(dialog, 1000), 0);
    EXPECT_EQ(selection(dialog, 1000), -1);
    EXPECT_EQ(itemCount(dialog, 1009), 0);
    EXPECT_EQ(check(dialog, 1006), 0);
    EXPECT_EQ(check(dialog, 1007), 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1004)));
    // Focus cannot start on the disabled 1004, so it goes to 1005 instead.
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1005));
    click(dialog, centreOf(dialog, 1004));  // disabled: nothing happens
    click(dialog, centreOf(dialog, 1000));  // an empty list opens and closes harmlessly
    key(dialog, HidKey::Escape);
    EXPECT_EQ(LaunchSettings.deviceIndex, -1);
  });
  EXPECT_EQ(ended, kLeftOpen);
  EXPECT_EQ(LaunchSettings.launchRequested, 0);
  EXPECT_FALSE(dir.read("rm.ini"));
}

// Full screen needs a mode from the list and windowed does not, so 1004 follows the radio buttons
// here. The missing mode is stored as -1, giving "0,1,0,-1".
TEST_F(SetupDialogTest, DeviceWithoutModesLaunchesOnlyWindowed) {
  addDevice("RGB Emulation", 0, 1, {}, 0);
  INT_PTR ended = run([&](HWND dialog) {
    EXPECT_EQ(itemCount(dialog, 1009), 0);
    EXPECT_EQ(selection(dialog, 1009), -1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1004)));
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1005));
    click(dialog, centreOf(dialog, 1004));
    // The click on the disabled button must not have written anything; the file may appear only
    // after the last click.
    EXPECT_FALSE(dir.read("rm.ini"));
    click(dialog, centreOf(dialog, 1003));  // "Оконный" makes it launchable
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1004)));
    click(dialog, centreOf(dialog, 1002));  // and "Полноэкранный" again not
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1004)));
    click(dialog, centreOf(dialog, 1003));
    click(dialog, centreOf(dialog, 1004));
  });
  EXPECT_EQ(ended, 1004);
  EXPECT_EQ(screenKey(), "0,1,0,-1");
}

}  // namespace
