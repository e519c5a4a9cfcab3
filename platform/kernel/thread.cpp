// The calling thread: last-error code, priority, sleeping.
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/testing/kernel.h"
#include "platform/kernel/kernel.h"
#include "platform/winbase.h"

namespace kernel {
namespace {

// Serves the Win32 thread calls from two remembered values: the last error code, which
// SetThreadPriority sets when it refuses its arguments, and a priority that is stored here but not
// passed on to the operating system. Priority changes work only through the pseudo-handle that
// GetCurrentThread returns. The testing functions read and reset the stored priority, so a test
// can see what a call left behind.
DWORD lastError = ERROR_SUCCESS;
int threadPriority = THREAD_PRIORITY_NORMAL;

// The platform's documented pseudo-handle of the current thread, (HANDLE)-2.
HANDLE currentThread() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2)); }

// Matches exact values, not a range: a number lying between two of the listed constants is
// refused.
bool knownPriority(int priority) {
  switch (priority) {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL:
    case THREAD_MODE_BACKGROUND_BEGIN:
    case THREAD_MODE_BACKGROUND_END:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool isCurrentThreadPseudoHandle(void* handle) { return handle == currentThread(); }

}  // namespace kernel

DWORD WINAPI GetLastError() { return kernel::lastError; }
void WINAPI SetLastError(DWORD code) { kernel::lastError = code; }

HANDLE WINAPI GetCurrentThread() { return kernel::currentThread(); }

BOOL WINAPI SetThreadPriority(HANDLE thread, int priority) {
  // The handle is checked before the priority, so a call with both wrong reports
  // ERROR_INVALID_HANDLE. A successful call leaves the last error as it was.
  if (thread != kernel::currentThread()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!kernel::knownPriority(priority)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Background mode changes scheduling class, not the remembered priority.
  if (priority != THREAD_MODE_BACKGROUND_BEGIN && priority != THREAD_MODE_BACKGROUND_END)
    kernel::threadPriority = priority;
  return TRUE;
}

void WINAPI Sleep(DWORD milliseconds) {
  // Zero only offers the processor to other threads; any other value blocks for at least that
  // long.
  if (milliseconds == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace platform::testing {

int rememberedThreadPriority() { return kernel::threadPriority; }
void resetThreadPriority() { kernel::threadPriority = THREAD_PRIORITY_NORMAL; }

}  // namespace platform::testing
