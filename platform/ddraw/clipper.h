// Internal to platform/ddraw/: the clipper. It clips by window only: a blit to a primary
// surface that carries it lands in that window's client area.
#pragma once

#include "platform/core/object.h"
#include "platform/ddraw.h"

namespace ddraw {

class Clipper final : public IDirectDrawClipper, public core::RefCounted {
 public:
  Clipper() : core::RefCounted("IDirectDrawClipper") {}
  LUMIVEX_REFCOUNTED

  HWND window() const { return window_; }

  HRESULT QueryInterface(REFIID riid, void** object) override;
  HRESULT SetHWnd(DWORD flags, HWND window) override;
  HRESULT GetHWnd(HWND* window) override;

 private:
  HWND window_ = nullptr;
};

}  // namespace ddraw
