// Dropping a reference the demo holds: released once, and the variable cleared at once.
#pragma once

template <typename Interface>
inline void ReleaseReference(Interface*& reference) {
  if (reference != nullptr) {
    reference->Release();
    reference = nullptr;
  }
}
