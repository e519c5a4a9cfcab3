// timeGetTime: a monotonic millisecond clock cut to 32 bits.
#include <chrono>
#include <cstdint>

#include "platform/testing/kernel.h"
#include "platform/winbase.h"

namespace kernel {
namespace {

// Added to the host clock; unsigned arithmetic makes the 32-bit wrap exact.
DWORD clockOffset = 0;

DWORD hostMilliseconds() {
  auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count();
  return static_cast<DWORD>(static_cast<std::uint64_t>(ms));
}

}  // namespace
}  // namespace kernel

DWORD WINAPI timeGetTime() { return kernel::hostMilliseconds() + kernel::clockOffset; }

namespace platform::testing {

void startClockAt(DWORD milliseconds) { kernel::clockOffset = milliseconds - kernel::hostMilliseconds(); }

}  // namespace platform::testing
