// Test hooks of the kernel functions (timer, thread priority, modules, files).
// Fault injection (platform/testing/core.h) knows "CreateFileA" and "WriteFile": the call
// fails as if the OS refused it (ERROR_ACCESS_DENIED, ERROR_WRITE_FAULT); the HRESULT given
// is only the trigger.
#pragma once

#include "platform/wintypes.h"

namespace platform::testing {

// The next timeGetTime reads `milliseconds` and the clock runs on from there, so a test can
// start it just below the 32-bit wrap.
void startClockAt(DWORD milliseconds);

// The priority last given to SetThreadPriority (THREAD_PRIORITY_NORMAL before any call),
// and a reset to that start.
int rememberedThreadPriority();
void resetThreadPriority();

// With false, LoadLibraryA knows no module at all, as on a machine without DirectX 7.
void setDirectXInstalled(bool installed);

// Handles of CreateFileA not yet closed.
int openFileHandles();

}  // namespace platform::testing
