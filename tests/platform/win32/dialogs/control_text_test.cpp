// The font and the text a control shows: kept, handed back, and the control repainted.
#include "dialog_fixture.h"

namespace dlgtest {
namespace {

struct ControlCase {
  const char* name;
  int id;
};

// GoogleTest finds this by argument-dependent lookup, and PrintToStringParamName turns its output
// into the test's name suffix, so each case name must be unique and hold only letters, digits and
// underscores.
void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

class ControlTextTest : public DialogTest, public ::testing::WithParamInterface<ControlCase> {
 protected:
  // With a null rectangle only the return value counts: nonzero while an update region exists.
  // FALSE keeps the query from erasing the background, so asking does not disturb the control.
  bool repaintPending(HWND control) { return GetUpdateRect(control, nullptr, FALSE) != FALSE; }
};

TEST_P(ControlTextTest, KeepsItsFontAndRepaintsWhenAsked) {
  HWND dialog = open();
  HWND control = GetDlgItem(dialog, GetParam().id);
  ASSERT_NE(control, nullptr);
  HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  ASSERT_NE(dialogFont, nullptr);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), dialogFont);

  // Clears painting still owed from opening, so whatever is pending later comes from the
  // WM_SETFONT calls.
  ValidateRect(control, nullptr);
  // A null font is stored like any other; the FALSE in lParam asks for no redraw.
  EXPECT_EQ(SendMessageA(control, WM_SETFONT, 0, FALSE), 0);
  EXPECT_EQ(SendMessageA(control, WM_GETFONT, 0, 0), 0);
  EXPECT_FALSE(repaintPending(control)) << "repainted without being asked";

  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont), TRUE);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), dialogFont);
  EXPECT_TRUE(repaintPending(control));
}

TEST_P(ControlTextTest, StoresANewTextAndRepaints) {
  HWND dialog = open();
  HWND control = GetDlgItem(dialog, GetParam().id);
  ASSERT_NE(control, nullptr);
  ValidateRect(control, nullptr);
  EXPECT_TRUE(SetWindowTextA(control, "&New"));
  char text[16] = {};
  // The count leaves out the terminator, and the ampersand stays in the stored text: '&', 'N',
  // 'e', 'w' make 4.
  EXPECT_EQ(GetWindowTextA(control, text, sizeof text), 4);
  EXPECT_STREQ(text, "&New");
  EXPECT_TRUE(repaintPending(control));
}

INSTANTIATE_TEST_SUITE_P(Controls, ControlTextTest,
                         ::testing::Values(ControlCase{"PushButton", IDC_LAUNCH}, ControlCase{"CheckBox", IDC_HARDWARE},
                                           ControlCase{"RadioButton", IDC_WINDOWED},
                                           ControlCase{"Static", IDC_MODE_LABEL}),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace dlgtest
