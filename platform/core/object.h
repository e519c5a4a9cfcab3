// Reference counting for platform objects.
//
// An implementation class derives from its interface(s) and from RefCounted, and forwards
// AddRef/Release to addRef/release; one override serves every interface it derives from.
// The live count of its kind goes up at construction and down at destruction, and the
// journal records both.
#pragma once

#include "platform/wintypes.h"

namespace core {

class RefCounted {
 public:
  explicit RefCounted(const char* kind);
  // `detail` tells one object of a kind from another in the journal, e.g. a surface's role:
  // "Create IDirectDrawSurface(backbuffer)". A string literal: it is kept, not copied.
  RefCounted(const char* kind, const char* detail);
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;
  virtual ~RefCounted();

  ULONG addRef() { return ++refs_; }
  ULONG release();
  ULONG refCount() const { return refs_; }
  const char* kind() const { return kind_; }
  const char* detail() const { return detail_; }

 private:
  ULONG refs_ = 1;
  const char* kind_;
  const char* detail_ = nullptr;
};

// Standard QueryInterface answer: hands out `self` with a reference, or E_NOINTERFACE.
HRESULT answerInterface(IUnknown* self, void** object);
HRESULT refuseInterface(void** object);

// Release a reference held in a pointer and clear it.
template <typename T>
void releaseAndClear(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

}  // namespace core

// Inside an implementation class: forwards the IUnknown counting to RefCounted.
#define LUMIVEX_REFCOUNTED                                  \
  ULONG AddRef() override { return ::core::RefCounted::addRef(); } \
  ULONG Release() override { return ::core::RefCounted::release(); }
