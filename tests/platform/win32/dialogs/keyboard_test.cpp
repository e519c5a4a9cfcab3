// The dialog keyboard on the real setup template: (focus, key) -> (new focus, commands,
// check states).
#include "dialog_fixture.h"

namespace dlgtest {
namespace {

using namespace platform::testing;

enum class Key { Tab, ShiftTab, Up, Down, Left, Right, Enter, Escape, Space, AltF4 };

struct KeyCase {
  const char* name;
  int focus;  // control that has the focus before the key
  Key key;
  int newFocus;
  std::vector<Command> commands;
  int fullScreenCheck;  // 1002 afterwards
  int windowedCheck;    // 1003 afterwards
  bool modeListEnabled = true;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyboardTest : public DialogTest, public ::testing::WithParamInterface<KeyCase> {};

// As the program leaves it: full screen ticked, two devices, three modes.
HWND fill(HWND dialog, bool modeListEnabled) {
  SendDlgItemMessageA(dialog, 1002, BM_SETCHECK, 1, 0);
  for (const char* name : {"RGB Emulation", "Ramp Emulation"})
    SendDlgItemMessageA(dialog, 1000, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  SendDlgItemMessageA(dialog, 1000, CB_SETCURSEL, 0, 0);
  for (const char* mode : {"1024x768x16", "800x600x16", "640x480x16"})
    SendDlgItemMessageA(dialog, 1009, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(mode));
  SendDlgItemMessageA(dialog, 1009, CB_SETCURSEL, 1, 0);
  EnableWindow(GetDlgItem(dialog, 1009), modeListEnabled);
  return dialog;
}

void sendKey(HWND dialog, Key key) {
  switch (key) {
    case Key::Tab: return dlgtest::key(dialog, HidKey::Tab);
    case Key::ShiftTab: return dlgtest::key(dialog, HidKey::Tab, true);
    case Key::Up: return dlgtest::key(dialog, HidKey::Up);
    case Key::Down: return dlgtest::key(dialog, HidKey::Down);
    case Key::Left: return dlgtest::key(dialog, HidKey::Left);
    case Key::Right: return dlgtest::key(dialog, HidKey::Right);
    case Key::Enter: return dlgtest::key(dialog, HidKey::Enter);
    case Key::Escape: return dlgtest::key(dialog, HidKey::Escape);
    case Key::Space: return dlgtest::key(dialog, HidKey::Space);
    case Key::AltF4: return altKey(dialog, HidKey::F4);
  }
}

TEST_P(KeyboardTest, MovesFocusAndCommands) {
  const KeyCase& c = GetParam();
  HWND dialog = fill(open(), c.modeListEnabled);
  SetFocus(GetDlgItem(dialog, c.focus));
  pump(dialog);
  commands().clear();

  sendKey(dialog, c.key);

  EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.newFocus);
  EXPECT_EQ(describe(commands()), describe(c.commands));
  EXPECT_EQ(check(dialog, 1002), c.fullScreenCheck);
  EXPECT_EQ(check(dialog, 1003), c.windowedCheck);
}

constexpr int kClicked = BN_CLICKED;

INSTANTIATE_TEST_SUITE_P(
    SetupTemplate, KeyboardTest,
    ::testing::Values(
        // Tab runs through the tab stops in template order; the ticked radio button holds
        // the group's tab stop and reports its focus as a click.
        KeyCase{"TabLaunchToExit", 1004, Key::Tab, 1005, {}, 1, 0},
        KeyCase{"TabExitToDeviceList", 1005, Key::Tab, 1000, {{1000, CBN_SETFOCUS}}, 1, 0},
        KeyCase{"TabDeviceListToModeList", 1000, Key::Tab, 1009, {{1000, CBN_KILLFOCUS}, {1009, CBN_SETFOCUS}}, 1, 0},
        KeyCase{"TabModeListWrapsToTickedRadio", 1009, Key::Tab, 1002, {{1009, CBN_KILLFOCUS}, {1002, kClicked}}, 1, 0},
        KeyCase{"TabSkipsDisabledModeList", 1000, Key::Tab, 1002, {{1000, CBN_KILLFOCUS}, {1002, kClicked}}, 1, 0,
                false},
        KeyCase{"TabRadioToLaunch", 1002, Key::Tab, 1004, {}, 1, 0},
        KeyCase{"ShiftTabLaunchToTickedRadio", 1004, Key::ShiftTab, 1002, {{1002, kClicked}}, 1, 0},
        KeyCase{"ShiftTabRadioToModeList", 1002, Key::ShiftTab, 1009, {{1009, CBN_SETFOCUS}}, 1, 0},
        // Arrows move within the group; an automatic radio button is clicked on arrival.
        KeyCase{"UpFromLaunchClicksWindowed", 1004, Key::Up, 1003, {{1003, kClicked}, {1003, kClicked}}, 0, 1},
        KeyCase{"LeftFromLaunchClicksWindowed", 1004, Key::Left, 1003, {{1003, kClicked}, {1003, kClicked}}, 0, 1},
        KeyCase{"DownFromLaunchToExit", 1004, Key::Down, 1005, {}, 1, 0},
        KeyCase{"RightFromLaunchToExit", 1004, Key::Right, 1005, {}, 1, 0},
        KeyCase{"DownFromExitToDeviceList", 1005, Key::Down, 1000, {{1000, CBN_SETFOCUS}}, 1, 0},
        KeyCase{"DownFromFullScreenClicksWindowed", 1002, Key::Down, 1003, {{1003, kClicked}, {1003, kClicked}}, 0, 1},
        KeyCase{"DownFromWindowedToLaunch", 1003, Key::Down, 1004, {}, 1, 0},
        KeyCase{"UpFromFullScreenStopsAtGroupBox", 1002, Key::Up, 1002, {}, 1, 0},
        // The device list keeps the arrows for itself.
        KeyCase{"DownInDeviceListSelects", 1000, Key::Down, 1000, {{1000, CBN_SELENDOK}, {1000, CBN_SELCHANGE}}, 1, 0},
        // Enter presses the focused push button, else IDOK; Escape and Alt+F4 cancel.
        KeyCase{"EnterOnLaunch", 1004, Key::Enter, 1004, {{1004, kClicked}}, 1, 0},
        KeyCase{"EnterOnExit", 1005, Key::Enter, 1005, {{1005, kClicked}}, 1, 0},
        KeyCase{"EnterOnRadioIsOk", 1002, Key::Enter, 1002, {{IDOK, kClicked}}, 1, 0},
        KeyCase{"EnterOnDeviceListIsOk", 1000, Key::Enter, 1000, {{IDOK, kClicked}}, 1, 0},
        KeyCase{"EscapeIsCancel", 1004, Key::Escape, 1004, {{IDCANCEL, kClicked}}, 1, 0},
        KeyCase{"AltF4IsCancel", 1004, Key::AltF4, 1004, {{IDCANCEL, kClicked}}, 1, 0},
        KeyCase{"SpaceClicksLaunch", 1004, Key::Space, 1004, {{1004, kClicked}}, 1, 0},
        KeyCase{"SpaceOnTickedRadio", 1002, Key::Space, 1002, {{1002, kClicked}}, 1, 0}),
    ::testing::PrintToStringParamName());

TEST_F(DialogTest, DefaultFocusIsTheFirstTabStop) {
  HWND dialog = open();
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 1004);
  EXPECT_EQ(GetActiveWindow(), dialog);
}

TEST_F(DialogTest, TabStopMovesWithTheCheck) {
  HWND dialog = open();
  SendDlgItemMessageA(dialog, 1003, BM_SETCHECK, 1, 0);
  EXPECT_TRUE(GetWindowLongA(GetDlgItem(dialog, 1003), GWL_STYLE) & WS_TABSTOP);
  EXPECT_FALSE(GetWindowLongA(GetDlgItem(dialog, 1002), GWL_STYLE) & WS_TABSTOP);
  EXPECT_EQ(GetNextDlgTabItem(dialog, GetDlgItem(dialog, 1009), FALSE), GetDlgItem(dialog, 1003));
  SendDlgItemMessageA(dialog, 1003, BM_SETCHECK, 0, 0);
  EXPECT_FALSE(GetWindowLongA(GetDlgItem(dialog, 1003), GWL_STYLE) & WS_TABSTOP);
}

TEST_F(DialogTest, GroupsEndAtGroupStyle) {
  HWND dialog = open();
  auto item = [&](int id) { return GetDlgItem(dialog, id); };
  HWND deviceLabel = win32::findWindow(dialog)->children[6];
  // The first group runs from the group box to the device list and wraps.
  EXPECT_EQ(GetNextDlgGroupItem(dialog, item(1000), FALSE), item(-1));
  EXPECT_EQ(GetNextDlgGroupItem(dialog, item(1002), TRUE), item(-1));
  // The second group: the label and the two check boxes.
  EXPECT_EQ(GetNextDlgGroupItem(dialog, item(1007), FALSE), deviceLabel);
  EXPECT_EQ(GetNextDlgGroupItem(dialog, item(1006), TRUE), deviceLabel);
}

}  // namespace
}  // namespace dlgtest
