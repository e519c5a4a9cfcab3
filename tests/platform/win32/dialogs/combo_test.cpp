// Drop-down lists: user actions -> notifications in order and the selection after;
// changes the program makes -> no notification.
#include <cstdio>

#include "dialog_fixture.h"

namespace dlgtest {
namespace {

using namespace platform::testing;

// One step of a user action on the device list (1000) of the setup template.
enum class Step {
  ClickField,     // press and release on the field
  PressField,     // press only
  ClickItem0,     // press and release on an item of the open list
  ClickItem1,
  ClickItem2,
  MoveToItem2,    // pointer over an item, button held or not
  ReleaseItem2,
  ClickElsewhere,  // the dialog's background, outside the list
  ClickLaunch,     // another control
  // The steps from here on are keys and go to whatever has the focus, so a case needs focusFirst
  // or an earlier click for them to reach the list.
  F4,
  AltDown,
  Down,
  Up,
  End,
  Enter,
  Escape,
  Tab,
  LetterR,
};

// commands holds the notifications of list 1000 alone, in the order sent. droppedAfter also says
// whether the list must still hold the mouse capture at the end.
struct ComboCase {
  const char* name;
  bool focusFirst;  // the list has the focus before the first step
  std::vector<Step> steps;
  std::vector<Command> commands;
  int selectionAfter;
  bool droppedAfter = false;
};

// Supplies the test names through PrintToStringParamName, so they must be unique and free of
// spaces.
void PrintTo(const ComboCase& c, std::ostream* os) { *os << c.name; }

class ComboTest : public DialogTest, public ::testing::WithParamInterface<ComboCase> {};

// The centre of item i of the open list, in the dialog's client area.
POINT itemPoint(HWND dialog, int id, int i) {
  HWND combo = GetDlgItem(dialog, id);
  RECT dropped, field;
  SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  GetWindowRect(combo, &field);
  int itemHeight = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
  // The dropped rectangle covers the field too when the list opens below, and its top is then the
  // field's top. A top above the field means the list opened upwards and starts there; otherwise
  // it starts at the field's bottom.
  int listTop = dropped.top < field.top ? dropped.top : field.bottom;
  // One pixel of border, i rows, then half a row. With a list top of 100 and rows of 16, row 2 is
  // centred at 100 + 1 + 32 + 8 = 141. i counts visible rows, so in a scrolled list it isn't the
  // item's index.
  POINT p{(field.left + field.right) / 2, listTop + 1 + i * itemHeight + itemHeight / 2};
  ScreenToClient(dialog, &p);
  return p;
}

// Item positions are worked out when the step runs, not beforehand, because the list has to be
// open for them to mean anything.
void run(HWND dialog, Step step) {
  POINT field = centreOf(dialog, 1000);
  switch (step) {
    case Step::ClickField: return click(dialog, field);
    case Step::PressField: return press(dialog, field);
    case Step::ClickItem0: return click(dialog, itemPoint(dialog, 1000, 0));
    case Step::ClickItem1: return click(dialog, itemPoint(dialog, 1000, 1));
    case Step::ClickItem2: return click(dialog, itemPoint(dialog, 1000, 2));
    // Posts a move and leaves the button as it is, so the same step serves for hovering after a
    // click and for dragging after PressField.
    case Step::MoveToItem2: {
      POINT p = itemPoint(dialog, 1000, 2);
      postMouseMove(dialog, p.x, p.y);
      return pump(dialog);
    }
    case Step::ReleaseItem2: return release(dialog, itemPoint(dialog, 1000, 2));
    // A point near the corner of the dialog's client area, off the field and its list.
    case Step::ClickElsewhere: return click(dialog, POINT{3, 3});
    case Step::ClickLaunch: return click(dialog, centreOf(dialog, 1004));
    case Step::F4: return key(dialog, HidKey::F4);
    case Step::AltDown: return altKey(dialog, HidKey::Down);
    case Step::Down: return key(dialog, HidKey::Down);
    case Step::Up: return key(dialog, HidKey::Up);
    case Step::End: return key(dialog, HidKey::End);
    case Step::Enter: return key(dialog, HidKey::Enter);
    case Step::Escape: return key(dialog, HidKey::Escape);
    case Step::Tab: return key(dialog, HidKey::Tab);
    case Step::LetterR: return key(dialog, HidKey::R);
  }
}

TEST_P(ComboTest, Notifies) {
  const ComboCase& c = GetParam();
  HWND dialog = open();
  // All three texts begin with R, so from item 0 the letter R finds item 1 and then item 2.
  for (const char* name : {"RGB Emulation", "Ramp Emulation", "Reference"})
    SendDlgItemMessageA(dialog, 1000, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  SendDlgItemMessageA(dialog, 1000, CB_SETCURSEL, 0, 0);
  // The focus is given and its notification cleared before the steps run. For that reason cases
  // with focusFirst expect no kSetFocus, while those starting with a click on the field do.
  if (c.focusFirst) SetFocus(GetDlgItem(dialog, 1000));
  pump(dialog);
  commands().clear();

  for (Step step : c.steps) run(dialog, step);

  std::vector<Command> fromList;
  // Other controls, such as the button of ClickLaunch, send commands of their own; these are left
  // out of the comparison.
  for (const Command& command : commands())
    if (command.id == 1000) fromList.push_back(command);
  EXPECT_EQ(describe(fromList), describe(c.commands));
  EXPECT_EQ(SendDlgItemMessageA(dialog, 1000, CB_GETCURSEL, 0, 0), c.selectionAfter);
  EXPECT_EQ(SendDlgItemMessageA(dialog, 1000, CB_GETDROPPEDSTATE, 0, 0) != 0, c.droppedAfter);
  // An open list holds the mouse capture, which is how it learns of clicks elsewhere; a closed one
  // must have given it back.
  EXPECT_EQ(GetCapture() == GetDlgItem(dialog, 1000), c.droppedAfter);
}

constexpr Command kSetFocus{1000, CBN_SETFOCUS}, kKillFocus{1000, CBN_KILLFOCUS}, kDropDown{1000, CBN_DROPDOWN},
    kCloseUp{1000, CBN_CLOSEUP}, kSelEndOk{1000, CBN_SELENDOK}, kSelEndCancel{1000, CBN_SELENDCANCEL},
    kSelChange{1000, CBN_SELCHANGE};

// The order depends on the way the choice is made. A mouse choice sends SELENDOK, CLOSEUP and then
// SELCHANGE, the last only if the item differs. In an open list each arrow key sends SELCHANGE at
// once, so Enter adds just SELENDOK and CLOSEUP. In a closed list SELENDOK comes before SELCHANGE,
// and a key that can't move the selection sends nothing. Escape puts the old item back without a
// further SELCHANGE, while Tab keeps the new one. A click on another control while the list is
// open closes the list and doesn't move the focus, hence no KILLFOCUS.
INSTANTIATE_TEST_SUITE_P(
    DeviceList, ComboTest,
    ::testing::Values(
        // Mouse.
        ComboCase{"ClickOpens", false, {Step::ClickField}, {kSetFocus, kDropDown}, 0, true},
        ComboCase{"ClickAnotherItem", false, {Step::ClickField, Step::ClickItem2},
                  {kSetFocus, kDropDown, kSelEndOk, kCloseUp, kSelChange}, 2},
        ComboCase{"ClickTheCurrentItem", false, {Step::ClickField, Step::ClickItem0},
                  {kSetFocus, kDropDown, kSelEndOk, kCloseUp}, 0},
        ComboCase{"DragToAnItem", false, {Step::PressField, Step::MoveToItem2, Step::ReleaseItem2},
                  {kSetFocus, kDropDown, kSelEndOk, kCloseUp, kSelChange}, 2},
        ComboCase{"ClickFieldAgainCloses", false, {Step::ClickField, Step::ClickField},
                  {kSetFocus, kDropDown, kSelEndCancel, kCloseUp}, 0},
        ComboCase{"HoverThenClickElsewhereKeepsSelection", false,
                  {Step::ClickField, Step::MoveToItem2, Step::ClickElsewhere},
                  {kSetFocus, kDropDown, kSelEndCancel, kCloseUp}, 0},
        ComboCase{"ClickOnAnotherControlOnlyCloses", false, {Step::ClickField, Step::ClickLaunch},
                  {kSetFocus, kDropDown, kSelEndCancel, kCloseUp}, 0},
        // Keyboard, list open.
        ComboCase{"F4ArrowsEnter", true, {Step::F4, Step::Down, Step::Down, Step::Enter},
                  {kDropDown, kSelChange, kSelChange, kSelEndOk, kCloseUp}, 2},
        ComboCase{"AltDownEnter", true, {Step::AltDown, Step::Enter}, {kDropDown, kSelEndOk, kCloseUp}, 0},
        ComboCase{"AltDownTwiceCloses", true, {Step::AltDown, Step::AltDown}, {kDropDown, kSelEndOk, kCloseUp}, 0},
        ComboCase{"EscapeRestoresTheSelection", true, {Step::F4, Step::Down, Step::Escape},
                  {kDropDown, kSelChange, kSelEndCancel, kCloseUp}, 0},
        ComboCase{"ClickThenEscape", false, {Step::ClickField, Step::Escape},
                  {kSetFocus, kDropDown, kSelEndCancel, kCloseUp}, 0},
        ComboCase{"TabAcceptsAndLeaves", true, {Step::F4, Step::Down, Step::Tab},
                  {kDropDown, kSelChange, kSelEndOk, kCloseUp, kKillFocus}, 1},
        // Keyboard, list closed.
        ComboCase{"DownSelectsNext", true, {Step::Down}, {kSelEndOk, kSelChange}, 1},
        ComboCase{"UpAtTheTopDoesNothing", true, {Step::Up}, {}, 0},
        ComboCase{"EndSelectsLast", true, {Step::End}, {kSelEndOk, kSelChange}, 2},
        ComboCase{"DownAtTheBottomDoesNothing", true, {Step::End, Step::Down}, {kSelEndOk, kSelChange}, 2},
        ComboCase{"LetterFindsTheNextMatch", true, {Step::LetterR, Step::LetterR},
                  {kSelEndOk, kSelChange, kSelEndOk, kSelChange}, 2},
        ComboCase{"TabInAndOut", false, {Step::ClickLaunch, Step::Tab, Step::Tab, Step::Tab},
                  {kSetFocus, kKillFocus}, 0}),
    ::testing::PrintToStringParamName());

TEST_F(DialogTest, ProgramChangesSendNothing) {
  HWND dialog = open();
  HWND list = GetDlgItem(dialog, 1000);
  // The focus notification is the one thing here that does send a command, so it is pumped and
  // cleared before the messages under test.
  SetFocus(list);
  pump(dialog);
  commands().clear();
  // CB_ADDSTRING returns the index of the new item, so the two calls give 0 and 1.
  EXPECT_EQ(SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("A")), 0);
  EXPECT_EQ(SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("B")), 1);
  EXPECT_EQ(SendMessageA(list, CB_SETCURSEL, 1, 0), 1);
  // Opening and closing by message stays silent too, unlike F4 or a click.
  EXPECT_EQ(SendMessageA(list, CB_SHOWDROPDOWN, TRUE, 0), TRUE);
  EXPECT_EQ(SendMessageA(list, CB_SHOWDROPDOWN, FALSE, 0), TRUE);
  EXPECT_EQ(SendMessageA(list, CB_RESETCONTENT, 0, 0), CB_OKAY);
  pump(dialog);
  EXPECT_TRUE(commands().empty()) << describe(commands());
}

// result is what CB_SETCURSEL returns, selectionAfter what CB_GETCURSEL then reports.
struct SelectionCase {
  const char* name;
  WPARAM index;
  LRESULT result;
  LRESULT selectionAfter;
};

void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class SetCurSelTest : public DialogTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SetCurSelTest, SelectsOrClears) {
  const SelectionCase& c = GetParam();
  HWND list = GetDlgItem(open(), 1009);
  for (const char* mode : {"800x600x16", "640x480x16"})
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(mode));
  // Starts from item 0, so that a cleared selection can be told from one left as it was.
  SendMessageA(list, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(SendMessageA(list, CB_SETCURSEL, c.index, 0), c.result);
  EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), c.selectionAfter);
}

// With two items, index 2 is the first past the end. Clearing with -1 returns CB_ERR as well,
// although it is a valid request, so the return value alone doesn't show a failure.
INSTANTIATE_TEST_SUITE_P(
    ModeList, SetCurSelTest,
    ::testing::Values(SelectionCase{"Valid", 1, 1, 1}, SelectionCase{"MinusOneClears", static_cast<WPARAM>(-1), CB_ERR, CB_ERR},
                      SelectionCase{"PastTheEndClears", 2, CB_ERR, CB_ERR}),
    ::testing::PrintToStringParamName());

TEST_F(DialogTest, ListTextsStayInOrder) {
  HWND list = GetDlgItem(open(), 1000);
  for (const char* name : {"Ramp Emulation", "RGB Emulation"})
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  char text[64];
  // The result is the length without the terminator: 4 + 1 + 9 = 14.
  EXPECT_EQ(SendMessageA(list, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text)), 14);
  EXPECT_STREQ(text, "Ramp Emulation");
  EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 2);
  // Starting after -1 searches from the first item. The match is on the beginning of the text and
  // ignores case, so "rgb" finds item 1.
  EXPECT_EQ(SendMessageA(list, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("rgb")), 1);
}

// Disabling counts as cancelling: the list closes as it does for Escape and then loses the focus.
TEST_F(DialogTest, DisablingAnOpenListClosesIt) {
  HWND dialog = open();
  SendDlgItemMessageA(dialog, 1009, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("640x480x16"));
  click(dialog, centreOf(dialog, 1009));
  ASSERT_TRUE(SendDlgItemMessageA(dialog, 1009, CB_GETDROPPEDSTATE, 0, 0));
  // Drops the notifications of opening the list, leaving those caused by EnableWindow.
  commands().clear();
  EnableWindow(GetDlgItem(dialog, 1009), FALSE);
  EXPECT_FALSE(SendDlgItemMessageA(dialog, 1009, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(describe(commands()),
            describe({{1009, CBN_SELENDCANCEL}, {1009, CBN_CLOSEUP}, {1009, CBN_KILLFOCUS}}));
  // A disabled window can't keep the focus, and here it isn't passed on to another control. The
  // capture must go too, or the closed list would go on taking the mouse.
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
}

// The mode list opens below its field, in a window of its own that leaves the dialog.
TEST_F(DialogTest, ModeListOpensBelowOutsideTheDialog) {
  HWND dialog = open();
  HWND list = GetDlgItem(dialog, 1009);
  for (const char* label : {"1024x768x16", "800x600x16", "640x480x16"})
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
  SendMessageA(list, CB_SETCURSEL, 0, 0);
  click(dialog, centreOf(dialog, 1009));
  ASSERT_TRUE(SendMessageA(list, CB_GETDROPPEDSTATE, 0, 0));
  // All but client are in screen coordinates; the bottom of the client area is converted below so
  // it can be compared with them.
  RECT dropped, field, popup, client;
  SendMessageA(list, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  GetWindowRect(list, &field);
  ASSERT_NE(openListWindow(), nullptr);
  GetWindowRect(openListWindow(), &popup);
  GetClientRect(dialog, &client);
  POINT clientBottom{0, client.bottom};
  ClientToScreen(dialog, &clientBottom);
  // The dropped rectangle includes the field, while the popup window is the list alone: it begins
  // where the field ends, and both finish at the same bottom.
  EXPECT_EQ(dropped.top, field.top);
  EXPECT_EQ(popup.top, field.bottom);
  EXPECT_EQ(popup.bottom, dropped.bottom);
  EXPECT_GT(popup.bottom, clientBottom.y) << "the list stays inside the dialog";
  // The list has its own window, yet opening it must not take activation or focus from the dialog.
  EXPECT_EQ(GetActiveWindow(), dialog);
  EXPECT_EQ(GetFocus(), list);
  // An item below the dialog's edge is chosen with the mouse.
  commands().clear();
  // The point has dialog coordinates beyond the dialog's client area; the click must reach the
  // list all the same.
  click(dialog, itemPoint(dialog, 1009, 2));
  EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(openListWindow(), nullptr);
}

// The mode list has no room below it on the screen: it opens above its field, shows as
// many whole items as its height allows and scrolls to the selection.
TEST_F(DialogTest, ModeListOpensAboveAndScrolls) {
  HWND dialog = open();
  // Must come before the click, since the side on which the list opens depends on the room below
  // the field.
  toScreenBottom(dialog);
  HWND list = GetDlgItem(dialog, 1009);
  char label[32];
  // Twenty different labels, from 2000x1500x16 down to 1050x740x16: more than the list can show at
  // once.
  for (int i = 0; i < 20; ++i) {
    std::snprintf(label, sizeof label, "%dx%dx16", 2000 - i * 50, 1500 - i * 40);
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
  }
  SendMessageA(list, CB_SETCURSEL, 19, 0);
  click(dialog, centreOf(dialog, 1009));
  ASSERT_TRUE(SendMessageA(list, CB_GETDROPPEDSTATE, 0, 0));
  RECT dropped, field, client;
  SendMessageA(list, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  GetWindowRect(list, &field);
  GetClientRect(dialog, &client);
  POINT clientOrigin{0, 0};
  ClientToScreen(dialog, &clientOrigin);
  EXPECT_LT(dropped.top, field.top);
  EXPECT_GE(dropped.top, clientOrigin.y);
  int itemHeight = static_cast<int>(SendMessageA(list, CB_GETITEMHEIGHT, 0, 0));
  // The 2 is one pixel of border at the top and one at the bottom. With rows of 16, a list 130
  // high has 128 / 16 = 8 rows and no remainder; the checks below ask for whole rows, more than
  // one and fewer than all.
  int rows = (field.top - dropped.top - 2) / itemHeight;
  EXPECT_EQ((field.top - dropped.top - 2) % itemHeight, 0);
  EXPECT_GT(rows, 1);
  EXPECT_LT(rows, 20);
  // The last visible row is the selection, item 19.
  commands().clear();
  // Item 19 was selected before, so choosing it again sends no SELCHANGE. That also shows the list
  // had scrolled: unscrolled, this row would have been item rows - 1.
  click(dialog, itemPoint(dialog, 1009, rows - 1));
  EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 19);
  EXPECT_EQ(describe(commands()), describe({{1009, CBN_SELENDOK}, {1009, CBN_CLOSEUP}}));
}

// The scroll bar: the down arrow scrolls one item, dragging the thumb to the end shows the
// last items; the list stays open throughout.
TEST_F(DialogTest, ScrollBarScrollsTheOpenList) {
  HWND dialog = open();
  toScreenBottom(dialog);
  HWND list = GetDlgItem(dialog, 1009);
  char label[32];
  for (int i = 0; i < 20; ++i) {
    std::snprintf(label, sizeof label, "mode %02d", i);
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
  }
  // With item 0 selected the list opens unscrolled and the thumb is at the top of its track.
  SendMessageA(list, CB_SETCURSEL, 0, 0);
  click(dialog, centreOf(dialog, 1009));
  RECT dropped, field;
  SendMessageA(list, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  GetWindowRect(list, &field);
  int itemHeight = static_cast<int>(SendMessageA(list, CB_GETITEMHEIGHT, 0, 0));
  int rows = (field.top - dropped.top - 2) / itemHeight;
  // Both points are 10 pixels in from the right edge, on the scroll bar. The arrow is aimed at 10
  // pixels above the field, the thumb 21 below the list's top, just past the upper arrow.
  POINT downArrow{dropped.right - 2 - 8, field.top - 2 - 8}, thumb{dropped.right - 2 - 8, dropped.top + 1 + 16 + 4};
  ScreenToClient(dialog, &downArrow);
  ScreenToClient(dialog, &thumb);

  click(dialog, downArrow);
  ASSERT_TRUE(SendMessageA(list, CB_GETDROPPEDSTATE, 0, 0));
  // After one scroll step the first visible row shows item 1, so clicking it must select 1 and not
  // 0.
  POINT firstRow = itemPoint(dialog, 1009, 0);
  postMouseMove(dialog, firstRow.x, firstRow.y);
  pump(dialog);
  click(dialog, firstRow);
  EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 1);

  click(dialog, centreOf(dialog, 1009));
  press(dialog, thumb);
  // The drag goes 400 pixels down, far beyond the track, so the thumb stops at the end. The
  // release there is off the list and still must not close it.
  postMouseMove(dialog, thumb.x, thumb.y + 400);
  release(dialog, POINT{thumb.x, thumb.y + 400});
  ASSERT_TRUE(SendMessageA(list, CB_GETDROPPEDSTATE, 0, 0));
  click(dialog, itemPoint(dialog, 1009, 0));
  // At the end the last row shows item 19, so the first shows 20 - rows; with 8 rows that is item
  // 12.
  EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 20 - rows);
}

TEST_F(DialogTest, DisabledListTakesNoClick) {
  HWND dialog = open();
  EnableWindow(GetDlgItem(dialog, 1009), FALSE);
  commands().clear();
  click(dialog, centreOf(dialog, 1009));
  EXPECT_FALSE(SendDlgItemMessageA(dialog, 1009, CB_GETDROPPEDSTATE, 0, 0));
  // The click doesn't give the disabled list the focus, which is on control 1004.
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 1004);
  EXPECT_TRUE(commands().empty()) << describe(commands());
}

}  // namespace
}  // namespace dlgtest
