// Mnemonics: '&' in a label makes the next letter a dialog key.
#include "dialog_fixture.h"

namespace dlgtest {
namespace {

using namespace platform::testing;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

const DLGITEMTEMPLATEDATA kItems[] = {
    {"BUTTON", "Other", 20, 4, 4, 50, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP, 0},
    {"STATIC", "&Name:", -1, 4, 22, 30, 8, kChild | SS_LEFT | WS_GROUP, 0},
    {"COMBOBOX", nullptr, 21, 36, 20, 60, 40, kChild | CBS_DROPDOWNLIST | WS_TABSTOP, 0},
    {"BUTTON", "&Apply", 22, 4, 40, 50, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 0},
    {"BUTTON", "&Check", 23, 60, 40, 50, 10, kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0},
    {"BUTTON", "Fish && &Chips", 24, 60, 54, 60, 10, kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0},
};
const DLGTEMPLATEDATA kMnemonics = {WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 0, 130, 70, "Mnemonics", 10,
                                    "Verdana", kItems, 6};

struct MnemonicCase {
  const char* name;
  int hidKey;
  bool alt;
  int newFocus;
  std::vector<Command> commands;
};

void PrintTo(const MnemonicCase& c, std::ostream* os) { *os << c.name; }

class MnemonicTest : public DialogTest, public ::testing::WithParamInterface<MnemonicCase> {};

TEST_P(MnemonicTest, ActsOnTheLabel) {
  const MnemonicCase& c = GetParam();
  HWND dialog = win32::createDialog(nullptr, &kMnemonics, nullptr, recordingProc, 0);
  ASSERT_NE(dialog, nullptr);
  pump(dialog);
  ASSERT_EQ(GetDlgCtrlID(GetFocus()), 20);
  commands().clear();
  if (c.alt)
    altKey(dialog, c.hidKey);
  else
    key(dialog, c.hidKey);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.newFocus);
  EXPECT_EQ(describe(commands()), describe(c.commands));
}

INSTANTIATE_TEST_SUITE_P(
    Labels, MnemonicTest,
    ::testing::Values(
        // A label moves the focus to the control after it.
        MnemonicCase{"StaticFocusesTheNextControl", HidKey::N, false, 21, {{21, CBN_SETFOCUS}}},
        // A push button is pressed where the focus is; a check box takes the focus and the click.
        MnemonicCase{"PushButtonIsClicked", HidKey::A, false, 20, {{22, BN_CLICKED}}},
        MnemonicCase{"AltLetterToo", HidKey::A, true, 20, {{22, BN_CLICKED}}},
        MnemonicCase{"CheckBoxTakesFocusAndClick", HidKey::C, false, 23, {{23, BN_CLICKED}}},
        MnemonicCase{"NoMatchDoesNothing", HidKey::X, false, 20, {}}),
    ::testing::PrintToStringParamName());

TEST_F(DialogTest, RepeatedMnemonicMovesOnAndDoubleAmpersandIsText) {
  HWND dialog = win32::createDialog(nullptr, &kMnemonics, nullptr, recordingProc, 0);
  pump(dialog);
  key(dialog, HidKey::C);
  ASSERT_EQ(GetDlgCtrlID(GetFocus()), 23);
  // From the check box itself the letter is its own: it wants characters. With Alt the
  // search goes on to the next "&C", past the literal "&&".
  altKey(dialog, HidKey::C);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 24);
  EXPECT_EQ(check(dialog, 24), 1);
}

}  // namespace
}  // namespace dlgtest
