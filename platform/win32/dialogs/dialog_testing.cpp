/*
 * Passes the tests' idle hook on to the modal dialog loop.
 */
#include "platform/testing/dialogs.h"

#include "platform/win32/dialogs/dialog.h"

namespace platform::testing {

void onModalIdle(std::function<void(HWND dialog)> hook) { win32::setModalIdleHook(std::move(hook)); }

}  // namespace platform::testing
