// Internal to platform/ddraw/: the DirectDraw object and the display state its surfaces share.
#pragma once

#include <memory>

#include "platform/core/object.h"
#include "platform/ddraw/display.h"

namespace ddraw {

// What the surfaces of one DirectDraw object need from it. Shared, so a surface that
// outlives its DirectDraw object still knows its window and mode.
struct DisplayState {
  DriverInfo driver;
  HWND window = nullptr;
  bool levelSet = false;
  bool exclusive = false;
  bool modeSet = false;  // SetDisplayMode switched the display and nothing undid it yet
  ModeInfo mode;         // the mode set, when modeSet
  bool primaryAlive = false;

  // The mode surfaces are made for: the one set, else the desktop's.
  ModeInfo currentMode() const;
};

class DirectDraw final : public IDirectDraw, public core::RefCounted {
 public:
  explicit DirectDraw(const DriverInfo& driver);
  ~DirectDraw() override;
  LUMIVEX_REFCOUNTED

  // The object holding the full-screen exclusive level, or null.
  static DirectDraw* exclusiveOwner();

  HRESULT QueryInterface(REFIID riid, void** object) override;
  HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) override;
  HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, IUnknown* outer) override;
  HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC* filter, LPVOID context,
                           LPDDENUMMODESCALLBACK callback) override;
  HRESULT GetCaps(DDCAPS* hardware, DDCAPS* emulation) override;
  HRESULT GetDisplayMode(DDSURFACEDESC* mode) override;
  HRESULT RestoreDisplayMode() override;
  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
  HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) override;

 private:
  void leaveMode();
  void dropExclusive();

  std::shared_ptr<DisplayState> state_;
};

// A mode as the mode enumeration and GetDisplayMode describe it.
DDSURFACEDESC describeMode(const ModeInfo& mode);

}  // namespace ddraw
