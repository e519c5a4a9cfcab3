// The classic look of the setup template, probed at chosen pixels. The pictures are also
// written to test-pictures/ in the build folder for a person to look at.
#include <cstdio>
#include <filesystem>

#include "dialog_fixture.h"

namespace dlgtest {
namespace {

using platform::testing::clientPicture;
using platform::testing::Picture;

constexpr std::uint32_t kFace = 0xD4D0C8, kWhite = 0xFFFFFF, kBlack = 0x000000, kHighlight = 0x0A246A;

class LookTest : public DialogTest {
 protected:
  HWND openFilled() {
    HWND dialog = open();
    SendDlgItemMessageA(dialog, 1002, BM_SETCHECK, 1, 0);
    SendDlgItemMessageA(dialog, 1006, BM_SETCHECK, 1, 0);
    for (const char* name : {"RGB Emulation", "Ramp Emulation"})
      SendDlgItemMessageA(dialog, 1000, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendDlgItemMessageA(dialog, 1000, CB_SETCURSEL, 0, 0);
    SendDlgItemMessageA(dialog, 1009, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("1920x1080x16"));
    SendDlgItemMessageA(dialog, 1009, CB_SETCURSEL, 0, 0);
    EnableWindow(GetDlgItem(dialog, 1009), FALSE);
    pump(dialog);
    return dialog;
  }
  // A control's (or any window's) rectangle in the dialog's client area.
  RECT rectOf(HWND dialog, int id) { return rectOf(dialog, GetDlgItem(dialog, id)); }
  RECT rectOf(HWND dialog, HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(dialog, &a);
    ScreenToClient(dialog, &b);
    return RECT{a.x, a.y, b.x, b.y};
  }
  // Into test-pictures/ of the build folder, beside stage/.
  void save(const Picture& picture, const char* name) {
    std::filesystem::path folder = std::filesystem::path(LUMIVEX_STAGE_DIR).parent_path() / "test-pictures";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::string path = (folder / name).string();
    EXPECT_TRUE(platform::testing::writePng(path, picture)) << path;
  }
};

TEST_F(LookTest, SetupDialogClosed) {
  HWND dialog = openFilled();
  Picture p = clientPicture(dialog);
  save(p, "setup_dialog.png");
  EXPECT_EQ(p.at(1, 1), kFace);

  // "Запуск" has the focus: the black default frame; "Выход" only its white bevel.
  RECT launch = rectOf(dialog, 1004), exit = rectOf(dialog, 1005);
  EXPECT_EQ(p.at(launch.left, launch.top), kBlack);
  EXPECT_EQ(p.at(exit.left, exit.top), kWhite);
  EXPECT_EQ(p.at(exit.right - 1, exit.bottom - 1), 0x404040u);

  // The ticked check box shows its mark, the clear one a white box.
  RECT hardware = rectOf(dialog, 1006), light = rectOf(dialog, 1007);
  int boxTop = (hardware.bottom - hardware.top - 13) / 2;
  EXPECT_EQ(p.at(hardware.left + 2 + 1 + 2, hardware.top + boxTop + 2 + 1 + 6), kBlack);
  EXPECT_EQ(p.at(light.left + 2 + 1 + 2, light.top + boxTop + 2 + 1 + 6), kWhite);

  // An enabled list field is white, a disabled one face-coloured.
  RECT devices = rectOf(dialog, 1000), modes = rectOf(dialog, 1009);
  EXPECT_EQ(p.at(devices.right - 24, devices.top + 3), kWhite);
  EXPECT_EQ(p.at(modes.right - 24, modes.top + 3), kFace);
}

TEST_F(LookTest, OpenListLiesOverTheCheckBoxes) {
  HWND dialog = openFilled();
  RECT devices = rectOf(dialog, 1000), hardware = rectOf(dialog, 1006);
  int itemHeight = static_cast<int>(SendDlgItemMessageA(dialog, 1000, CB_GETITEMHEIGHT, 0, 0));
  click(dialog, centreOf(dialog, 1000));
  // The programs's reaction to the drop-down repaints the check boxes under the list.
  SendDlgItemMessageA(dialog, 1006, BM_SETCHECK, 0, 0);
  pump(dialog);
  HWND list = openListWindow();
  ASSERT_NE(list, nullptr);
  Picture open = clientPicture(list);
  save(open, "setup_dialog_open.png");
  RECT at = rectOf(dialog, list);  // the list's place in the dialog's client area
  EXPECT_EQ(at.top, devices.bottom);
  EXPECT_EQ(at.left, devices.left);
  int rowY = 1 + itemHeight / 2;
  EXPECT_EQ(open.at(1, rowY), kHighlight);
  EXPECT_EQ(open.at(1, rowY + itemHeight), kWhite);
  EXPECT_EQ(open.at(0, rowY), kBlack);
  // A key moves the highlight, and the list's window shows it.
  key(dialog, platform::testing::HidKey::Down);
  Picture moved = clientPicture(list);
  EXPECT_EQ(moved.at(1, rowY), kWhite);
  EXPECT_EQ(moved.at(1, rowY + itemHeight), kHighlight);
  // Closed, the list's window is gone and the check boxes beneath show as they are.
  key(dialog, platform::testing::HidKey::Escape);
  EXPECT_EQ(openListWindow(), nullptr);
  rowY += devices.bottom;
  Picture closed = clientPicture(dialog);
  EXPECT_EQ(closed.at(devices.left + 1, rowY + itemHeight), kFace);
  EXPECT_EQ(closed.at(hardware.left + 4, hardware.top + (hardware.bottom - hardware.top) / 2), kWhite);
}

TEST_F(LookTest, FocusedListFieldIsHighlighted) {
  HWND dialog = openFilled();
  SetFocus(GetDlgItem(dialog, 1000));
  pump(dialog);
  Picture p = clientPicture(dialog);
  save(p, "setup_dialog_list_focus.png");
  RECT devices = rectOf(dialog, 1000), launch = rectOf(dialog, 1004);
  EXPECT_EQ(p.at(devices.right - 2 - 16 - 4, devices.top + (devices.bottom - devices.top) / 2), kHighlight);
  // The launch button lost its default frame with the focus.
  EXPECT_EQ(p.at(launch.left, launch.top), kWhite);
}

TEST_F(LookTest, LongModeListOpensAboveWithAScrollBar) {
  HWND dialog = open();
  toScreenBottom(dialog);
  char label[32];
  for (int i = 0; i < 12; ++i) {
    std::snprintf(label, sizeof label, "%dx%dx%d", 1600 - i * 80, 1200 - i * 60, 16 + 8 * (i % 3));
    SendDlgItemMessageA(dialog, 1009, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
  }
  SendDlgItemMessageA(dialog, 1009, CB_SETCURSEL, 0, 0);
  click(dialog, centreOf(dialog, 1009));
  HWND list = openListWindow();
  ASSERT_NE(list, nullptr);
  Picture p = clientPicture(list);
  save(p, "setup_dialog_modes.png");
  RECT modes = rectOf(dialog, 1009), at = rectOf(dialog, list);
  // The list's bottom border lies just above the field; the scroll bar's up button is a
  // raised bevel at the list's top right.
  EXPECT_EQ(at.bottom, modes.top);
  EXPECT_EQ(p.at(4, p.height - 1), kBlack);
  EXPECT_EQ(p.at(p.width - 1 - 16, 1), kWhite);
  EXPECT_EQ(p.at(p.width - 2, 16), 0x404040u);
}

}  // namespace
}  // namespace dlgtest
