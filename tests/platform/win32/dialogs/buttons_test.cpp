// Buttons: (type, action) -> (check state, notifications, tab stop).
#include "dialog_fixture.h"

namespace dlgtest {
namespace {

using namespace platform::testing;

// Added to each item of both templates below; a style without it would make no visible child.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// One button of each kind the program uses, and two radio buttons of one group.
const DLGITEMTEMPLATEDATA kItems[] = {
    {"BUTTON", "Push", 10, 4, 4, 50, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP, 0},
    {"BUTTON", "Check", 11, 4, 22, 50, 10, kChild | BS_CHECKBOX | WS_TABSTOP, 0},
    {"BUTTON", "Auto check", 12, 4, 36, 50, 10, kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0},
    {"BUTTON", "Three", 13, 4, 50, 50, 10, kChild | BS_AUTO3STATE | WS_TABSTOP, 0},
    {"BUTTON", "Radio A", 14, 70, 4, 50, 10, kChild | BS_AUTORADIOBUTTON | WS_GROUP, 0},
    {"BUTTON", "Radio B", 15, 70, 18, 50, 10, kChild | BS_AUTORADIOBUTTON, 0},
    {"BUTTON", "Off", 16, 70, 32, 50, 14, kChild | BS_PUSHBUTTON | WS_DISABLED | WS_GROUP, 0},
};
// The last number is the length of kItems and has to change with it. Positions and sizes are in
// dialog units, not pixels.
const DLGTEMPLATEDATA kButtons = {WS_POPUP | WS_CAPTION | DS_SETFONT | DS_CENTER, 0, 0, 0, 130, 70, "Buttons", 10,
                                  "Verdana", kItems, 7};

// The first three go through posted mouse or keyboard input, the last two send a message straight
// to the button.
enum class Action { Click, ClickReleasedOutside, Space, BmClick, SetCheck };

// Describes the button after one action on a freshly made dialog in which radio button 14 is
// ticked. That starting tick is what the radio cases rely on.
struct ButtonCase {
  const char* name;
  int id;
  Action action;
  WPARAM value;  // BM_SETCHECK's value
  int checkAfter;
  std::vector<Command> commands;
  int otherRadioCheck = -1;  // 14 or 15, whichever is not `id`; -1 = not looked at
  int tabStop = -1;          // WS_TABSTOP of `id` afterwards; -1 = not looked at
};

// PrintToStringParamName builds the test names from this output, so each name must be unique
// within its suite and consist of letters, digits or underscores.
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class ButtonsTest : public DialogTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(ButtonsTest, Acts) {
  const ButtonCase& c = GetParam();
  HWND dialog = win32::createDialog(nullptr, &kButtons, nullptr, recordingProc, 0);
  ASSERT_NE(dialog, nullptr);
  // Ticks Radio A so that the group starts with a tick to move or to keep.
  SendDlgItemMessageA(dialog, 14, BM_SETCHECK, 1, 0);
  pump(dialog);
  HWND button = GetDlgItem(dialog, c.id);
  // Drops whatever creation and the tick above sent, so that the comparison sees the action's
  // commands alone.
  commands().clear();

  POINT inside = centreOf(dialog, c.id);
  switch (c.action) {
    case Action::Click:
      click(dialog, inside);
      break;
    case Action::ClickReleasedOutside:
      press(dialog, inside);
      // The disabled button 16 is exempt because it never takes the press.
      EXPECT_TRUE(c.id == 16 || (SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED));
      // The release is 40 pixels below the centre, off the button, so the press must end without a
      // click.
      release(dialog, POINT{inside.x, inside.y + 40});
      break;
    case Action::Space:
      SetFocus(button);
      pump(dialog);
      // Focus has to be settled, and its notifications dropped, before the key goes down.
      commands().clear();
      key(dialog, HidKey::Space);
      break;
    case Action::BmClick:
      SendMessageA(button, BM_CLICK, 0, 0);
      break;
    case Action::SetCheck:
      SendMessageA(button, BM_SETCHECK, c.value, 0);
      break;
  }
  pump(dialog);

  EXPECT_EQ(SendMessageA(button, BM_GETCHECK, 0, 0), c.checkAfter);
  // Holds for all actions: once finished, none may leave the button drawn as pressed.
  EXPECT_FALSE(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
  EXPECT_EQ(describe(commands()), describe(c.commands));
  if (c.otherRadioCheck >= 0) {
    // Picks the partner in the group: 15 for 14, and 14 for 15.
    EXPECT_EQ(check(dialog, c.id == 14 ? 15 : 14), c.otherRadioCheck);
  }
  if (c.tabStop >= 0) {
    EXPECT_EQ((GetWindowLongA(button, GWL_STYLE) & WS_TABSTOP) != 0, c.tabStop == 1);
  }
}

constexpr WORD kClicked = BN_CLICKED;

// BM_SETCHECK is limited by the kind of button: the value 5 becomes 1 on a check box, 2 on a
// three-state one, and a push button stays at 0. It sends no notification and, unlike a click,
// leaves the rest of the group alone: setting 15 to 1 leaves 14 ticked too. Setting 14 to 0 leaves
// the group with no tick and takes the tab stop from 14. A release outside changes nothing, so 14
// keeps its tick.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ButtonsTest,
    ::testing::Values(
        ButtonCase{"PushClick", 10, Action::Click, 0, 0, {{10, kClicked}}},
        ButtonCase{"PushReleasedOutside", 10, Action::ClickReleasedOutside, 0, 0, {}},
        ButtonCase{"PushSpace", 10, Action::Space, 0, 0, {{10, kClicked}}},
        ButtonCase{"PushBmClick", 10, Action::BmClick, 0, 0, {{10, kClicked}}},
        ButtonCase{"PushHasNoCheck", 10, Action::SetCheck, 1, 0, {}},
        ButtonCase{"DisabledPushTakesNoClick", 16, Action::Click, 0, 0, {}},
        ButtonCase{"DisabledPushTakesNoBmClick", 16, Action::BmClick, 0, 0, {}},
        // A check box that is not automatic only reports the click.
        ButtonCase{"CheckBoxClickChangesNothing", 11, Action::Click, 0, 0, {{11, kClicked}}},
        ButtonCase{"CheckBoxSpaceChangesNothing", 11, Action::Space, 0, 0, {{11, kClicked}}},
        ButtonCase{"CheckBoxReleasedOutside", 11, Action::ClickReleasedOutside, 0, 0, {}},
        ButtonCase{"CheckBoxSetCheck0", 11, Action::SetCheck, 0, 0, {}},
        ButtonCase{"CheckBoxSetCheck1", 11, Action::SetCheck, 1, 1, {}},
        ButtonCase{"CheckBoxSetCheck2IsChecked", 11, Action::SetCheck, 2, 1, {}},
        ButtonCase{"CheckBoxSetCheck5IsChecked", 11, Action::SetCheck, 5, 1, {}},
        ButtonCase{"AutoCheckBoxClickToggles", 12, Action::Click, 0, 1, {{12, kClicked}}},
        ButtonCase{"AutoCheckBoxSpaceToggles", 12, Action::Space, 0, 1, {{12, kClicked}}},
        ButtonCase{"AutoCheckBoxBmClickToggles", 12, Action::BmClick, 0, 1, {{12, kClicked}}},
        ButtonCase{"AutoCheckBoxReleasedOutside", 12, Action::ClickReleasedOutside, 0, 0, {}},
        ButtonCase{"ThreeStateSetCheck2", 13, Action::SetCheck, 2, 2, {}},
        ButtonCase{"ThreeStateSetCheck5Clamps", 13, Action::SetCheck, 5, 2, {}},
        ButtonCase{"ThreeStateClickCycles", 13, Action::Click, 0, 1, {{13, kClicked}}},
        // Radio buttons: a click ticks one and clears the other, the tab stop follows the
        // tick; a press gives the focus without a second notification.
        ButtonCase{"RadioClickTicksAndClearsOther", 15, Action::Click, 0, 1, {{15, kClicked}}, 0, 1},
        ButtonCase{"RadioClickOnTickedOne", 14, Action::Click, 0, 1, {{14, kClicked}}, 0, 1},
        ButtonCase{"RadioReleasedOutside", 15, Action::ClickReleasedOutside, 0, 0, {}, 1},
        ButtonCase{"RadioBmClick", 15, Action::BmClick, 0, 1, {{15, kClicked}}, 0, 1},
        ButtonCase{"RadioSetCheckLeavesOther", 15, Action::SetCheck, 1, 1, {}, 1, 1},
        ButtonCase{"RadioSetCheck0DropsTabStop", 14, Action::SetCheck, 0, 0, {}, 0, 0}),
    ::testing::PrintToStringParamName());

// Follows one press from start to end: it gives the focus at once, the pushed look follows the
// pointer while the button is held, and the box toggles at the release.
TEST_F(DialogTest, ButtonFocusFollowsAPress) {
  HWND dialog = win32::createDialog(nullptr, &kButtons, nullptr, recordingProc, 0);
  press(dialog, centreOf(dialog, 12));
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 12);
  EXPECT_TRUE(SendDlgItemMessageA(dialog, 12, BM_GETSTATE, 0, 0) & BST_FOCUS);
  // Moving out while held shows it released; back in, pushed again.
  POINT p = centreOf(dialog, 12);
  // The button is still held, so the check box goes on receiving the moves even when the pointer
  // is outside it.
  postMouseMove(dialog, p.x, p.y + 40);
  pump(dialog);
  EXPECT_FALSE(SendDlgItemMessageA(dialog, 12, BM_GETSTATE, 0, 0) & BST_PUSHED);
  postMouseMove(dialog, p.x, p.y);
  pump(dialog);
  EXPECT_TRUE(SendDlgItemMessageA(dialog, 12, BM_GETSTATE, 0, 0) & BST_PUSHED);
  release(dialog, p);
  // The release came with the pointer back inside, so leaving in between didn't cancel the click.
  EXPECT_EQ(check(dialog, 12), 1);
}

// A space press is a click only if the same button sees both key down and key up.
TEST_F(DialogTest, LosingFocusCancelsASpacePress) {
  HWND dialog = win32::createDialog(nullptr, &kButtons, nullptr, recordingProc, 0);
  SetFocus(GetDlgItem(dialog, 12));
  postKey(HidKey::Space, true);
  pump(dialog);
  EXPECT_TRUE(SendDlgItemMessageA(dialog, 12, BM_GETSTATE, 0, 0) & BST_PUSHED);
  SetFocus(GetDlgItem(dialog, 10));
  commands().clear();
  // The key up now reaches push button 10, which never saw the key down: it must not click, and
  // box 12 must stay unticked.
  postKey(HidKey::Space, false);
  pump(dialog);
  EXPECT_EQ(check(dialog, 12), 0);
  EXPECT_TRUE(commands().empty()) << describe(commands());
}

TEST_F(DialogTest, PlusDoesNotTickAManualCheckBox) {
  HWND dialog = win32::createDialog(nullptr, &kButtons, nullptr, recordingProc, 0);
  SetFocus(GetDlgItem(dialog, 11));
  // WM_CHAR goes directly to each box, so focus plays no part. The same character ticks the
  // automatic box 12 and leaves the manual box 11 alone.
  SendMessageA(GetDlgItem(dialog, 11), WM_CHAR, '+', 0);
  SendMessageA(GetDlgItem(dialog, 12), WM_CHAR, '+', 0);
  EXPECT_EQ(check(dialog, 11), 0);
  EXPECT_EQ(check(dialog, 12), 1);
}

// A default button, a second push button, and a check box that can hold the focus without being a
// push button.
const DLGITEMTEMPLATEDATA kDefaultItems[] = {
    {"BUTTON", "OK", IDOK, 4, 4, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {"BUTTON", "Cancel", IDCANCEL, 60, 4, 50, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP, 0},
    {"BUTTON", "Check", 30, 4, 24, 50, 10, kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0},
};
const DLGTEMPLATEDATA kDefault = {WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 0, 120, 40, "Default", 10, "Verdana",
                                  kDefaultItems, 3};

// The default button answers Enter wherever the focus is but on another push button, and
// wears the black frame while it would.
TEST_F(DialogTest, DefaultButtonFollowsTheFocus) {
  HWND dialog = win32::createDialog(nullptr, &kDefault, nullptr, recordingProc, 0);
  ASSERT_NE(dialog, nullptr);
  // Reads the pixel at the top left corner of the button's window, which is black while the
  // default frame is drawn there. The pump comes first so that pending painting is done.
  auto framed = [&](int id) {
    pump(dialog);
    RECT r;
    GetWindowRect(GetDlgItem(dialog, id), &r);
    POINT p{r.left, r.top};
    ScreenToClient(dialog, &p);
    return clientPicture(dialog).at(p.x, p.y) == 0x000000u;
  };
  // The low word is the default id, the high word the flag that there is one.
  EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), static_cast<LRESULT>(MAKELONG(IDOK, DC_HASDEFID)));

  // The check box doesn't answer Enter itself, so the key goes to OK.
  SetFocus(GetDlgItem(dialog, 30));
  EXPECT_TRUE(framed(IDOK));
  EXPECT_FALSE(framed(IDCANCEL));
  commands().clear();
  key(dialog, HidKey::Enter);
  EXPECT_EQ(describe(commands()), describe({{IDOK, BN_CLICKED}}));

  // A push button with the focus takes over both the frame and Enter.
  SetFocus(GetDlgItem(dialog, IDCANCEL));
  EXPECT_FALSE(framed(IDOK));
  EXPECT_TRUE(framed(IDCANCEL));
  commands().clear();
  key(dialog, HidKey::Enter);
  EXPECT_EQ(describe(commands()), describe({{IDCANCEL, BN_CLICKED}}));

  // Changes the dialog's stored default. With the focus back on the check box Cancel keeps the
  // frame, this time as the default and not because it has the focus.
  SendMessageA(dialog, DM_SETDEFID, IDCANCEL, 0);
  SetFocus(GetDlgItem(dialog, 30));
  EXPECT_FALSE(framed(IDOK));
  EXPECT_TRUE(framed(IDCANCEL));
}

}  // namespace
}  // namespace dlgtest
