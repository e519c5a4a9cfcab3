// Test instruments of the dialog manager. For tests only.
//
//   platform::testing::onModalIdle([](HWND dialog) { ... EndDialog(dialog, 1); });
//   DialogBoxParamA(...);   // the hook runs each time the loop has nothing left to do
#pragma once

#include <functional>

#include "platform/winuser.h"

namespace platform::testing {

// Runs `hook` each time a modal dialog loop has no message left, before it would wait.
// The hook may post input, send messages or end the dialog. An empty hook removes it.
void onModalIdle(std::function<void(HWND dialog)> hook);

}  // namespace platform::testing
