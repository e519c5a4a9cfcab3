// The platform side of the test instruments (see platform/testing/core.h).
#pragma once

#include <string>
#include <string_view>

#include "platform/wintypes.h"

namespace core {

// Counts a call of `operation` and returns the fault injected for it, or S_OK.
// Place it on the line of the real check:  if (HRESULT hr = core::injectedFault("X::Y")) return hr;
HRESULT injectedFault(std::string_view operation);

bool journalOn();
// Records an entry when the journal is on; cheap when it is off.
void journalEntry(std::string_view entry);
template <typename MakeEntry>
void journalLazy(MakeEntry&& make) {
  if (journalOn()) journalEntry(make());
}

void countLive(std::string_view kind, int delta);

}  // namespace core
