// Shared pieces of the dialog manager tests: the real setup template with a recording
// dialog procedure, a message pump, and input as the host delivers it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/cp1251.h"
#include "platform/dialog_template.h"
#include "platform/testing.h"
#include "platform/testing/dialogs.h"
#include "platform/win32/dialogs/dialog.h"
#include "platform/winuser.h"
#include "resources/dialog101.h"

namespace dlgtest {

struct Command {
  int id;
  int code;
  bool operator==(const Command&) const = default;
};

inline std::vector<Command>& commands() {
  static std::vector<Command> c;
  return c;
}

inline std::string describe(const std::vector<Command>& list) {
  std::string out;
  for (const Command& c : list) out += "(" + std::to_string(c.id) + "," + std::to_string(c.code) + ")";
  return out;
}

// Records every WM_COMMAND and answers 1 to WM_INITDIALOG (default focus).
inline INT_PTR CALLBACK recordingProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return 1;
  if (message == WM_COMMAND) commands().push_back(Command{LOWORD(wParam), HIWORD(wParam)});
  return 0;
}

// Handles what is waiting, as a modal loop does, without waiting for more.
inline void pump(HWND dialog) {
  MSG msg;
  for (int guard = 0; guard < 100000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (!IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

inline void key(HWND dialog, int hidKey, bool shift = false) {
  using namespace platform::testing;
  if (shift) postKey(HidKey::LeftShift, true);
  postKey(hidKey, true);
  postKey(hidKey, false);
  if (shift) postKey(HidKey::LeftShift, false);
  pump(dialog);
}

inline void altKey(HWND dialog, int hidKey) {
  using namespace platform::testing;
  postKey(HidKey::LeftAlt, true);
  postKey(hidKey, true);
  postKey(hidKey, false);
  postKey(HidKey::LeftAlt, false);
  pump(dialog);
}

// The centre of a control in its dialog's client area.
inline POINT centreOf(HWND dialog, int id) {
  RECT r;
  GetWindowRect(GetDlgItem(dialog, id), &r);
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ScreenToClient(dialog, &p);
  return p;
}

inline void press(HWND dialog, POINT p) {
  platform::testing::postMouseMove(dialog, p.x, p.y);
  platform::testing::postMouseButton(dialog, 1, true, p.x, p.y);
  pump(dialog);
}

inline void release(HWND dialog, POINT p) {
  platform::testing::postMouseMove(dialog, p.x, p.y);
  platform::testing::postMouseButton(dialog, 1, false, p.x, p.y);
  pump(dialog);
}

inline void click(HWND dialog, POINT p) {
  press(dialog, p);
  release(dialog, p);
}

// Moves the dialog down to the screen's bottom edge: no room below it for a list.
inline void toScreenBottom(HWND dialog) {
  RECT r;
  GetWindowRect(dialog, &r);
  SetWindowPos(dialog, nullptr, r.left, GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The open drop-down list's popup window, or null.
inline HWND openListWindow() {
  for (win32::Window* w : win32::liveWindows())
    if (w->windowClass->name == win32::kComboListClass) return w->handle;
  return nullptr;
}

inline int check(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0)); }

// A fresh window system with the program's resources registered.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::resetWindowSystem();
    RegisterProgramResources();
    commands().clear();
  }
  void TearDown() override {
    platform::testing::onModalIdle(nullptr);
    platform::testing::resetWindowSystem();
  }

  HWND open(DLGPROC proc = recordingProc) {
    HWND dialog = win32::createDialog(nullptr, FindDialogTemplate(MAKEINTRESOURCEA(IDD_SETUP)), nullptr, proc, 0);
    EXPECT_NE(dialog, nullptr);
    pump(dialog);
    commands().clear();
    return dialog;
  }
};

}  // namespace dlgtest
