#include "allocation_fault.h"

#include <cstddef>
#include <new>

namespace {
int countdown = 0;
int made = 0;
}  // namespace

namespace allocation_fault {
void failNth(int nth) { countdown = nth; }
void clear() {
  countdown = 0;
  made = 0;
}
int count() { return made; }
}  // namespace allocation_fault

// Replaces the library's nothrow array form; the memory still comes from the ordinary
// array form, so the ordinary delete[] frees it.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  ++made;
  if (countdown > 0 && --countdown == 0) return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}
