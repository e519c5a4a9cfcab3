// Host events to window messages, key state and the cursor.
#pragma once

#include "platform/host/host.h"
#include "platform/winuser.h"

namespace win32 {

// Keys go to the focus window (or as system keys to the active one), mouse messages to
// the window under the pointer or the capture; window events act on the top-level window.
void handleHostEvent(const host::Event& event);
// Keeps GetKeyState in step with the messages the program has taken.
void noteRetrieved(const MSG& msg);
POINT cursorPosition();
// Shows or hides the host's cursor by the show counter and the application's activation.
void updateCursor();

}  // namespace win32
