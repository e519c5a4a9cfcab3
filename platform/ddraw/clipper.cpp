/*
 * Keeps one window handle for a clipper: SetHWnd stores it unchecked, null included, GetHWnd reads
 * it back, and a refused call leaves the stored handle alone.
 */
#include "platform/ddraw/clipper.h"

namespace ddraw {

HRESULT Clipper::QueryInterface(REFIID riid, void** object) {
  if (riid == IID_IUnknown || riid == IID_IDirectDrawClipper) return core::answerInterface(this, object);
  return core::refuseInterface(object);
}

HRESULT Clipper::SetHWnd(DWORD flags, HWND window) {
  if (flags != 0) return DDERR_INVALIDPARAMS;
  window_ = window;
  return DD_OK;
}

HRESULT Clipper::GetHWnd(HWND* window) {
  if (!window) return DDERR_INVALIDPARAMS;
  *window = window_;
  return DD_OK;
}

}  // namespace ddraw
