// The modal loop of DialogBoxParamA: how it ends, and what it leaves behind.
#include "dialog_fixture.h"

namespace dlgtest {
namespace {

using namespace platform::testing;

std::vector<UINT>& dialogMessages() {
  static std::vector<UINT> m;
  return m;
}

INT_PTR CALLBACK endsAtInit(HWND dialog, UINT message, WPARAM, LPARAM) {
  dialogMessages().push_back(message);
  if (message == WM_INITDIALOG) EndDialog(dialog, 42);
  return message == WM_INITDIALOG;
}

INT_PTR CALLBACK focusesExit(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    SetFocus(GetDlgItem(dialog, 1005));
    return 0;
  }
  return 0;
}

class ModalLoopTest : public DialogTest {
 protected:
  INT_PTR run(DLGPROC proc = recordingProc, HWND owner = nullptr) {
    return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(IDD_SETUP), owner, proc, 0);
  }
};

TEST_F(ModalLoopTest, EndDialogEndsTheLoopWithItsResult) {
  HWND seen = nullptr;
  onModalIdle([&](HWND dialog) {
    seen = dialog;
    EndDialog(dialog, 1005);
  });
  EXPECT_EQ(run(), 1005);
  ASSERT_NE(seen, nullptr);
  EXPECT_FALSE(IsWindow(seen));
}

// WM_QUIT ends the loop with 0 and is posted again for the program's own loop, code kept.
struct QuitCase {
  const char* name;
  bool pendingBeforeTheLoop;  // else posted while the loop waits for the first time
  int exitCode;
  int idleCalls;
};

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class ModalLoopQuitTest : public ModalLoopTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(ModalLoopQuitTest, EndsTheLoopAndIsPostedAgain) {
  const QuitCase& c = GetParam();
  if (c.pendingBeforeTheLoop) PostQuitMessage(c.exitCode);
  int idleCalls = 0;
  onModalIdle([&](HWND) {
    if (++idleCalls == 1 && !c.pendingBeforeTheLoop) PostQuitMessage(c.exitCode);
  });
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(idleCalls, c.idleCalls);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(c.exitCode));
}

INSTANTIATE_TEST_SUITE_P(Quit, ModalLoopQuitTest,
                         ::testing::Values(QuitCase{"PostedWhileItRuns", false, 7, 1},
                                           // Ends it at once: the loop never waits.
                                           QuitCase{"PendingBeforeItStarts", true, 3, 0}),
                         ::testing::PrintToStringParamName());

TEST_F(ModalLoopTest, EndDialogDuringInitNeverShowsIt) {
  dialogMessages().clear();
  EXPECT_EQ(run(endsAtInit), 42);
  EXPECT_EQ(std::count(dialogMessages().begin(), dialogMessages().end(), WM_SHOWWINDOW), 0);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_TRUE(win32::liveWindows().empty());
}

TEST_F(ModalLoopTest, InitAnsweringZeroKeepsItsOwnFocus) {
  int focused = 0;
  onModalIdle([&](HWND dialog) {
    focused = GetDlgCtrlID(GetFocus());
    EndDialog(dialog, 0);
  });
  run(focusesExit);
  EXPECT_EQ(focused, 1005);
}

TEST_F(ModalLoopTest, UnknownTemplateFails) {
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(999), nullptr, recordingProc, 0), -1);
  EXPECT_EQ(DialogBoxParamA(nullptr, "SETUP", nullptr, recordingProc, 0), -1);
}

// Headless and with nothing scripted, nobody can ever answer: the loop must not hang.
TEST_F(ModalLoopTest, UnanswerableDialogEnds) {
  EXPECT_EQ(run(), -1);
  EXPECT_TRUE(win32::liveWindows().empty());
}

LRESULT CALLBACK ownerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ENTERIDLE) dialogMessages().push_back(message);
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(ModalLoopTest, OwnerIsDisabledWhileItRuns) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = ownerProc;
  wc.lpszClassName = "Owner";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND owner = CreateWindowExA(0, "Owner", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  dialogMessages().clear();
  BOOL enabledInside = TRUE;
  size_t idleMessages = 0;
  onModalIdle([&](HWND dialog) {
    enabledInside = IsWindowEnabled(owner);
    idleMessages = dialogMessages().size();
    EndDialog(dialog, 1);
  });
  EXPECT_EQ(run(recordingProc, owner), 1);
  EXPECT_FALSE(enabledInside);
  EXPECT_EQ(idleMessages, 1u);  // the owner heard WM_ENTERIDLE before the loop would wait
  EXPECT_TRUE(IsWindowEnabled(owner));
}

// Escape reaches the program as IDCANCEL; a dialog procedure that ignores it stays open.
TEST_F(ModalLoopTest, EscapeLeavesItOpen) {
  int idleCalls = 0;
  std::vector<Command> seen;
  onModalIdle([&](HWND dialog) {
    if (++idleCalls == 1) {
      postKey(HidKey::Escape, true);
      postKey(HidKey::Escape, false);
      return;
    }
    seen = commands();
    EndDialog(dialog, 5);
  });
  EXPECT_EQ(run(), 5);
  EXPECT_EQ(describe(seen), describe({{IDCANCEL, BN_CLICKED}}));
}

}  // namespace
}  // namespace dlgtest
