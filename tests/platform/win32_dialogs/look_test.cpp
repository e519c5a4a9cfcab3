// The classic look of the setup template, written out for a person to look at.
#include "dialog_fixture.h"

namespace dlgtest {
namespace {

// Sets the controls of an opened dialog by message, saves its client picture as a PNG, then clicks
// combo box 1000 and saves a second picture. The assertions cover only the writing of the two
// files, so a changed look does not fail the test.
class LookTest : public DialogTest {};

TEST_F(LookTest, WritesTheSetupDialog) {
  HWND dialog = open();
  SendDlgItemMessageA(dialog, 1002, BM_SETCHECK, 1, 0);
  SendDlgItemMessageA(dialog, 1006, BM_SETCHECK, 1, 0);
  SendDlgItemMessageA(dialog, 1000, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("RGB Emulation"));
  SendDlgItemMessageA(dialog, 1000, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Ramp Emulation"));
  // CB_SETCURSEL selects by index and sends the dialog no CBN_SELCHANGE.
  SendDlgItemMessageA(dialog, 1000, CB_SETCURSEL, 0, 0);
  SendDlgItemMessageA(dialog, 1009, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("1920x1080x16"));
  SendDlgItemMessageA(dialog, 1009, CB_SETCURSEL, 0, 0);
  pump(dialog);
  ASSERT_TRUE(platform::testing::writePng("/tmp/setup_dialog.png", platform::testing::clientPicture(dialog)));
  click(dialog, centreOf(dialog, 1000));
  ASSERT_TRUE(platform::testing::writePng("/tmp/setup_dialog_open.png", platform::testing::clientPicture(dialog)));
}

}  // namespace
}  // namespace dlgtest
