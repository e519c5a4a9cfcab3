// Displays and modes, full screen, presenting surfaces into windows, display settings.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/host/host.h"
#include "platform/testing/win32.h"
#include "platform/win32/bridge.h"
#include "platform/win32/windows_internal.h"

namespace win32 {
namespace {

struct Scripted {
  bool on = false;
  std::vector<platform::testing::ScriptedDisplay> displays;
};

Scripted& scripted() {
  static Scripted* s = new Scripted;
  return *s;
}

DisplayMode fromHost(const host::Mode& m) { return DisplayMode{m.width, m.height, m.bitsPerPixel, m.refreshRate}; }

// 565 to XRGB by bit replication, the same expansion readPixel uses.
const std::array<std::uint32_t, 65536>& rgb565Table() {
  static const auto* table = [] {
    auto* t = new std::array<std::uint32_t, 65536>;
    for (std::uint32_t v = 0; v < 65536; ++v) {
      std::uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
      (*t)[v] = (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
    }
    return t;
  }();
  return *table;
}

}  // namespace

int displayCount() {
  if (scripted().on) return static_cast<int>(scripted().displays.size());
  return host::displayCount();
}

DisplayMode desktopMode(int display) {
  Scripted& s = scripted();
  if (s.on) {
    if (display < 0 || display >= static_cast<int>(s.displays.size())) return {};
    return s.displays[display].desktop;
  }
  return fromHost(host::desktopMode(display));
}

std::vector<DisplayMode> displayResolutions(int display) {
  Scripted& s = scripted();
  if (s.on) {
    if (display < 0 || display >= static_cast<int>(s.displays.size())) return {};
    return s.displays[display].resolutions;
  }
  std::vector<DisplayMode> out;
  for (const host::Mode& m : host::displayModes(display)) {
    bool seen = std::any_of(out.begin(), out.end(), [&](const DisplayMode& d) { return d.width == m.width && d.height == m.height; });
    if (!seen) out.push_back(fromHost(m));
  }
  return out;
}

bool enterFullScreen(HWND window, int width, int height, int bitsPerPixel) {
  Window* w = findWindow(window);
  if (!w || w->isChild() || !w->hostWindow || width <= 0 || height <= 0) return false;
  bool switched = false;
  if (!host::enterFullScreen(w->hostWindow, width, height, bitsPerPixel, &switched)) return false;
  setFullScreenFrame(w, width, height, true);
  return true;
}

void leaveFullScreen() {
  for (Window* w : liveWindows()) {
    if (!w->fullScreen) continue;
    if (w->hostWindow) host::leaveFullScreen(w->hostWindow);
    setFullScreenFrame(w, 0, 0, false);
  }
}

bool presentToWindow(HWND window, const core::PixelBuffer& source, const RECT* sourceRect, const RECT& destScreen) {
  Window* w = findWindow(window);
  if (!w) return false;
  Window* top = topLevelOf(w);
  if (!top || top->store.empty() || !source.pixels || source.width <= 0 || source.height <= 0) return true;

  RECT src = sourceRect ? *sourceRect : RECT{0, 0, source.width, source.height};
  src.left = std::max<LONG>(src.left, 0);
  src.top = std::max<LONG>(src.top, 0);
  src.right = std::min<LONG>(src.right, source.width);
  src.bottom = std::min<LONG>(src.bottom, source.height);
  int sw = src.right - src.left, sh = src.bottom - src.top;
  POINT screen = clientOriginOnScreen(top);
  RECT dst = destScreen;
  OffsetRect(&dst, -screen.x, -screen.y);
  int dw = dst.right - dst.left, dh = dst.bottom - dst.top;
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return true;

  RECT clip = storeClip(w);
  int x0 = std::max(clip.left, dst.left), x1 = std::min(clip.right, dst.right);
  int y0 = std::max(clip.top, dst.top), y1 = std::min(clip.bottom, dst.bottom);
  if (x0 >= x1 || y0 >= y1) {
    presentNow(top);
    return true;
  }
  // Nearest source sample of each destination pixel's centre; columns worked out once.
  std::vector<int> columns(static_cast<size_t>(x1 - x0));
  for (int x = x0; x < x1; ++x)
    columns[x - x0] = src.left + static_cast<int>((2LL * (x - dst.left) + 1) * sw / (2LL * dw));
  const bool sameWidth = sw == dw;
  const int firstColumn = columns[0];
  const auto& rgb565 = rgb565Table();
  int previousRow = -1;
  for (int y = y0; y < y1; ++y) {
    int sy = src.top + static_cast<int>((2LL * (y - dst.top) + 1) * sh / (2LL * dh));
    std::uint32_t* out = top->store.data() + static_cast<size_t>(y) * top->storeWidth + x0;
    const size_t count = static_cast<size_t>(x1 - x0);
    if (sy == previousRow) {  // a stretched row repeats the one above
      std::memcpy(out, out - top->storeWidth, count * 4);
      continue;
    }
    previousRow = sy;
    const std::uint8_t* row = source.pixels + static_cast<std::ptrdiff_t>(sy) * source.pitch;
    switch (source.format) {
      case core::PixelFormat::Xrgb8888:
        if (sameWidth) {
          std::memcpy(out, row + static_cast<size_t>(firstColumn) * 4, count * 4);
        } else {
          for (size_t i = 0; i < count; ++i) std::memcpy(&out[i], row + static_cast<size_t>(columns[i]) * 4, 4);
        }
        break;
      case core::PixelFormat::Rgb565:
        for (size_t i = 0; i < count; ++i) {
          const std::uint8_t* p = row + static_cast<size_t>(sameWidth ? firstColumn + static_cast<int>(i) : columns[i]) * 2;
          out[i] = rgb565[p[0] | (p[1] << 8)];
        }
        break;
      case core::PixelFormat::Rgb888:
        for (size_t i = 0; i < count; ++i) {
          const std::uint8_t* p = row + static_cast<size_t>(sameWidth ? firstColumn + static_cast<int>(i) : columns[i]) * 3;
          out[i] = p[0] | (p[1] << 8) | (p[2] << 16);
        }
        break;
    }
  }
  presentNow(top);
  return true;
}

}  // namespace win32

using namespace win32;

BOOL WINAPI EnumDisplaySettingsA(LPCSTR deviceName, DWORD modeNumber, LPDEVMODEA mode) {
  if (!mode || (deviceName && *deviceName)) return FALSE;
  DisplayMode m;
  if (modeNumber == ENUM_CURRENT_SETTINGS || modeNumber == ENUM_REGISTRY_SETTINGS) {
    m = desktopMode(0);
  } else {
    std::vector<DisplayMode> all = displayResolutions(0);
    if (modeNumber >= all.size()) return FALSE;
    m = all[modeNumber];
  }
  if (m.width <= 0) return FALSE;
  // Only fields lying wholly below dmSize are written: the caller's record may be shorter.
  const size_t size = mode->dmSize;
  auto* bytes = reinterpret_cast<std::uint8_t*>(mode);
  auto put = [&](size_t offset, DWORD value) {
    if (offset + sizeof(DWORD) <= size) std::memcpy(bytes + offset, &value, sizeof(DWORD));
  };
  put(offsetof(DEVMODEA, dmFields), DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY);
  put(offsetof(DEVMODEA, dmBitsPerPel), static_cast<DWORD>(m.bitsPerPixel));
  put(offsetof(DEVMODEA, dmPelsWidth), static_cast<DWORD>(m.width));
  put(offsetof(DEVMODEA, dmPelsHeight), static_cast<DWORD>(m.height));
  put(offsetof(DEVMODEA, dmDisplayFlags), 0);
  put(offsetof(DEVMODEA, dmDisplayFrequency), static_cast<DWORD>(m.refreshRate));
  return TRUE;
}

namespace platform::testing {

void scriptDisplays(std::vector<ScriptedDisplay> displays) {
  scripted().on = true;
  scripted().displays = std::move(displays);
}

void clearScriptedDisplays() {
  scripted().on = false;
  scripted().displays.clear();
}

}  // namespace platform::testing
