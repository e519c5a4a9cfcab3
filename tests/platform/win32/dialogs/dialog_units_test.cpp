// Dialog units to pixels: the rounding of each value, and the layout of the setup
// template with the font fontconfig actually gives for "Verdana".
#include "dialog_fixture.h"

namespace dlgtest {
namespace {

struct UnitsCase {
  const char* name;
  SIZE base;
  RECT dlu;
  RECT pixels;
};

void PrintTo(const UnitsCase& c, std::ostream* os) { *os << c.name; }

class DialogUnitsTest : public ::testing::TestWithParam<UnitsCase> {};

TEST_P(DialogUnitsTest, ConvertsEachValueOnItsOwn) {
  const UnitsCase& c = GetParam();
  RECT r = win32::dialogUnitsToPixels(c.dlu, c.base);
  EXPECT_EQ(r.left, c.pixels.left);
  EXPECT_EQ(r.top, c.pixels.top);
  EXPECT_EQ(r.right, c.pixels.right);
  EXPECT_EQ(r.bottom, c.pixels.bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Rounding, DialogUnitsTest,
    ::testing::Values(
        // Extent 364 and tmHeight 16 give 7 x 16: the setup dialog is 299 x 242 pixels.
        UnitsCase{"WorkedExample", {7, 16}, {0, 0, 171, 121}, {0, 0, 299, 242}},
        // 1 x 6 / 4 = 1.5 rounds up; 3 x 13 / 8 = 4.875 rounds to 5.
        UnitsCase{"HalvesRoundAway", {6, 13}, {1, 3, 2, 6}, {2, 5, 4, 10}},
        // Position and size are rounded apart: 1 + 1 units make 2 + 2 pixels, not 3.
        UnitsCase{"SizeRoundedApartFromPosition", {6, 16}, {1, 0, 2, 1}, {2, 0, 4, 2}},
        UnitsCase{"LaunchButton", {7, 16}, {111, 11, 164, 26}, {194, 22, 287, 52}}),
    ::testing::PrintToStringParamName());

TEST_F(DialogTest, BaseUnitsComeFromTheFontUsed) {
  HWND dialog = open();
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  EXPECT_FALSE(win32::fontFamily(font).empty());
  SIZE extent = win32::textExtent(font, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  SIZE base = win32::dialogBaseUnits(font);
  EXPECT_EQ(base.cx, (extent.cx / 26 + 1) / 2);
  EXPECT_EQ(base.cy, win32::fontMetrics(font).tmHeight);
  // 10 points at 96 dpi: a 13-pixel em.
  EXPECT_EQ(font, win32::createFont("Verdana", -13, false, true));

  // The template's size is the client area.
  RECT client;
  GetClientRect(dialog, &client);
  RECT expected = win32::dialogUnitsToPixels(RECT{0, 0, 171, 121}, base);
  EXPECT_EQ(client.right, expected.right);
  EXPECT_EQ(client.bottom, expected.bottom);

  RECT mapped{111, 11, 164, 26};
  ASSERT_TRUE(MapDialogRect(dialog, &mapped));
  RECT button;
  GetWindowRect(GetDlgItem(dialog, 1004), &button);
  POINT topLeft{button.left, button.top};
  ScreenToClient(dialog, &topLeft);
  EXPECT_EQ(topLeft.x, mapped.left);
  EXPECT_EQ(topLeft.y, mapped.top);
  EXPECT_EQ(button.right - button.left, mapped.right - mapped.left);
  EXPECT_EQ(button.bottom - button.top, mapped.bottom - mapped.top);
}

TEST_F(DialogTest, DropDownListWindowIsItsField) {
  HWND dialog = open();
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  RECT list;
  GetWindowRect(GetDlgItem(dialog, 1000), &list);
  EXPECT_EQ(list.bottom - list.top, win32::fontMetrics(font).tmHeight + 8);
  EXPECT_EQ(SendDlgItemMessageA(dialog, 1000, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), list.bottom - list.top);
}

TEST_F(DialogTest, CentredWithCaptionAndNoCloseBox) {
  HWND dialog = open();
  RECT window;
  GetWindowRect(dialog, &window);
  int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_NEAR(window.left + window.right, screenWidth, 1);
  EXPECT_NEAR(window.top + window.bottom, screenHeight, 1);
  LONG style = GetWindowLongA(dialog, GWL_STYLE);
  EXPECT_EQ(static_cast<DWORD>(style) & WS_CAPTION, WS_CAPTION);
  EXPECT_EQ(static_cast<DWORD>(style) & WS_SYSMENU, 0u);
  char caption[64];
  GetWindowTextA(dialog, caption, sizeof caption);
  EXPECT_STREQ(caption, CP1251("Настройка RM"));
}

}  // namespace
}  // namespace dlgtest
