// Reference counting for platform objects.
//
// An implementation class derives from its interface(s) and from RefCounted, and forwards
// AddRef/Release to addRef/release; one override serves every interface it derives from.
// The live count of its kind goes up at construction and down at destruction, and the
// journal records both. What an object keeps alive it holds in a Ref:
//
//   Ref<Surface> depth_;                      // released when the holder goes
//   depth_ = Ref<Surface>(z);                 // takes a reference on z
//   chain_ = Ref<Surface>::adopt(made);       // takes over the creator's reference
//   dd->CreateSurface(&desc, held.out(), nullptr);   // a call that hands one out
#pragma once

#include <utility>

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

// An owned reference to a reference-counted object; copying adds a reference. Every object
// that keeps another alive holds it in one of these.
template <typename T>
class Ref {
 public:
  Ref() = default;
  // Takes a new reference on p.
  explicit Ref(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  Ref(const Ref& o) : Ref(o.p_) {}
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Ref() { reset(); }
  // Adopts a reference the caller already owns.
  static Ref adopt(T* p) {
    Ref r;
    r.p_ = p;
    return r;
  }
  void reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  // Lets go of what it holds and lends its slot to a call that hands out a reference.
  T** out() {
    reset();
    return &p_;
  }
  void** outVoid() { return reinterpret_cast<void**>(out()); }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.p_ == b.p_; }

 private:
  T* p_ = nullptr;
};

}  // namespace core

// Inside an implementation class: forwards the IUnknown counting to RefCounted.
#define LUMIVEX_REFCOUNTED                                  \
  ULONG AddRef() override { return ::core::RefCounted::addRef(); } \
  ULONG Release() override { return ::core::RefCounted::release(); }
