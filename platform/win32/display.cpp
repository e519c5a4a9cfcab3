// Displays and modes, full screen, presenting surfaces into windows, display settings.
#include <algorithm>
#include <cstring>

#include "platform/core/workers.h"
#include "platform/host/host.h"
#include "platform/testing/win32.h"
#include "platform/win32/bridge.h"
#include "platform/win32/widen_rows.h"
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
  top->cardShown = false;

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
  const bool sameWidth = sw == dw;
  thread_local std::vector<int> columnsKept;  // the workers reach it through `columns`
  columnsKept.resize(sameWidth ? 0 : static_cast<size_t>(x1 - x0));
  int* const columns = columnsKept.data();
  for (size_t i = 0; i < columnsKept.size(); ++i)
    columns[i] = src.left + static_cast<int>((2LL * (x0 + static_cast<int>(i) - dst.left) + 1) * sw / (2LL * dw));
  auto sourceRow = [&](int y) { return src.top + static_cast<int>((2LL * (y - dst.top) + 1) * sh / (2LL * dh)); };
  // A picture over the whole store goes straight into the host window when its pixels are
  // the store's layout: written once, the store catches up only if someone looks at it.
  core::PixelBuffer target;
  if (x0 == 0 && y0 == 0 && x1 == top->storeWidth && y1 == top->storeHeight && top->alive() && top->hostWindow)
    target = host::directPixels(top->hostWindow, top->storeWidth, top->storeHeight);
  const bool direct = target.pixels != nullptr;
  if (!direct) {
    catchUpStore(top);
    target = core::PixelBuffer{reinterpret_cast<std::uint8_t*>(top->store.data()), top->storeWidth, top->storeHeight,
                               top->storeWidth * 4, core::PixelFormat::Xrgb8888};
  }
  // Destination columns [xa, xb) of source row `row`.
  auto convert = [&](std::uint32_t* out, const std::uint8_t* row, int xa, int xb) {
    const size_t count = static_cast<size_t>(xb - xa);
    const int* columnOf = sameWidth ? nullptr : columns + (xa - x0);
    const size_t first = static_cast<size_t>(src.left + (xa - dst.left));
    switch (source.format) {
      case core::PixelFormat::Xrgb8888:
        if (sameWidth) {
          std::memcpy(out, row + first * 4, count * 4);
        } else {
          for (size_t i = 0; i < count; ++i) std::memcpy(&out[i], row + static_cast<size_t>(columnOf[i]) * 4, 4);
        }
        break;
      case core::PixelFormat::Rgb565:
        if (sameWidth) {
          widenRow565(out, row + first * 2, count);
        } else {
          for (size_t i = 0; i < count; ++i) out[i] = core::rgbOf565(row + static_cast<size_t>(columnOf[i]) * 2);
        }
        break;
      case core::PixelFormat::Rgb888:
        if (sameWidth) {
          widenRow888(out, row + first * 3, count);
        } else {
          for (size_t i = 0; i < count; ++i) out[i] = core::rgbOf888(row + static_cast<size_t>(columnOf[i]) * 3);
        }
        break;
    }
  };
  // Bands of whole rows on all workers: long runs of each row stream faster than the
  // drawing's tiles would, even from the cache of the core that drew them. A few even bands
  // a thread: a band count that is no multiple of the threads leaves some with one more.
  constexpr int kBandsPerThread = 4;
  const int rows = y1 - y0, bands = std::min(rows, core::workerThreads() * kBandsPerThread);
  const size_t bytes = static_cast<size_t>(x1 - x0) * 4;
  // The processor's own prefetch stops at the end of a page, and a row of a large picture
  // is about one: each band asks for its next source row while it converts this one.
  const int cellBytes = core::bytesPerPixel(source.format);
  const size_t sourceBytes = static_cast<size_t>(sw) * static_cast<size_t>(cellBytes);
  auto prefetchRow = [&](int sy) {
    const std::uint8_t* row = source.pixels + static_cast<std::ptrdiff_t>(sy) * source.pitch + src.left * cellBytes;
    for (size_t i = 0; i < sourceBytes; i += 64) __builtin_prefetch(row + i);
  };
  core::parallelFor(bands, [&](int band) {
    const int first = y0 + static_cast<int>(static_cast<long long>(rows) * band / bands);
    const int last = y0 + static_cast<int>(static_cast<long long>(rows) * (band + 1) / bands);
    int previousRow = -1;
    for (int y = first; y < last; ++y) {
      auto* out = reinterpret_cast<std::uint32_t*>(target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch) + x0;
      const int sy = sourceRow(y);
      if (y + 1 < last && sourceRow(y + 1) != sy) prefetchRow(sourceRow(y + 1));
      if (sy == previousRow)  // a stretched row repeats the one above
        std::memcpy(out, reinterpret_cast<const std::uint8_t*>(out) - target.pitch, bytes);
      else
        convert(out, source.pixels + static_cast<std::ptrdiff_t>(sy) * source.pitch, x0, x1);
      previousRow = sy;
    }
  });
  if (direct) {
    host::updateWindow(top->hostWindow);
    top->storeBehind = target;
    top->storeDirty = false;
  } else {
    presentNow(top);
  }
  return true;
}

CardTarget presentFromCard(HWND window) {
  Window* top = topLevelOf(findWindow(window));
  if (!top || !top->alive() || !top->hostWindow) return {};
  catchUpStore(top);
  top->cardShown = true;
  top->storeDirty = false;
  return CardTarget{top->hostWindow, clientOriginOnScreen(top), top->clientWidth(), top->clientHeight()};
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
