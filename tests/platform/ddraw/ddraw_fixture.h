// Shared set-up of the surface tests: a scripted display, one window, and references that
// release themselves.
#pragma once

#include <gtest/gtest.h>

#include "platform/core/object.h"
#include "platform/ddraw.h"
#include "platform/testing.h"
#include "platform/winuser.h"

namespace ddraw_test {

namespace pt = platform::testing;

using core::Ref;

// The fields not set here stay zero. Width and height are stored in any case, but they count only
// if the caller names them in `flags`.
inline DDSURFACEDESC describe(DWORD flags, DWORD caps, DWORD width = 0, DWORD height = 0) {
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = flags;
  d.ddsCaps.dwCaps = caps;
  d.dwWidth = width;
  d.dwHeight = height;
  return d;
}

// Leaves the pixel format open; SurfaceTest::plain adds one.
inline DDSURFACEDESC plainDesc(DWORD width, DWORD height) {
  return describe(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, width, height);
}

inline DDSURFACEDESC depthDesc(DWORD width, DWORD height, DWORD bits) {
  DDSURFACEDESC d = describe(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH,
                             DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY, width, height);
  d.dwZBufferBitDepth = bits;
  return d;
}

// Gives no size, because a primary takes it from the display mode. Set the mode before creating
// the surface if the size matters.
inline DDSURFACEDESC fullScreenPrimaryDesc() {
  DDSURFACEDESC d = describe(DDSD_CAPS | DDSD_BACKBUFFERCOUNT,
                             DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE);
  d.dwBackBufferCount = 1;
  return d;
}

// Tests start from an 800x600x32 desktop with one visible window. Call open first: the surface
// helpers need the object it creates.
class SurfaceTest : public ::testing::Test {
 protected:
  static constexpr int kWindowX = 100, kWindowY = 50, kWindowWidth = 160, kWindowHeight = 120;

  void SetUp() override {
    // The display has to be scripted before the window is created on it.
    desktop(800, 600, 32);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "SurfaceTest";
    RegisterClassA(&wc);
    // Placed away from the screen's origin, so mixing up screen and client coordinates gives a
    // wrong result instead of passing by luck. A popup has no frame, so the client area is the
    // full 160x120.
    window = CreateWindowExA(0, "SurfaceTest", "surfaces", WS_POPUP | WS_VISIBLE, kWindowX, kWindowY, kWindowWidth,
                             kWindowHeight, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
  }

  // Runs after each test whether or not it changed any of this, so a test may script drivers or
  // refuse mode switches without undoing it.
  void TearDown() override {
    pt::resetDrivers();
    pt::refuseModeSwitches(false);
    pt::resetInstruments();
    pt::resetWindowSystem();
  }

  void desktop(int width, int height, int bits) {
    pt::ScriptedDisplay display;
    display.desktop = {width, height, bits, 60};
    // The desktop's own size comes first, then two smaller ones for mode switches. The mode
    // enumeration test expects this order.
    display.resolutions = {{width, height, bits, 60}, {640, 480, bits, 60}, {320, 240, bits, 60}};
    pt::scriptDisplays({display});
  }

  // A DirectDraw object of the primary display at the windowed or full-screen level.
  void open(Ref<IDirectDraw>& dd, bool fullScreen) {
    ASSERT_EQ(DirectDrawCreate(nullptr, dd.out(), nullptr), DD_OK);
    // Full screen and exclusive go together; either one alone is refused.
    DWORD level = fullScreen ? DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_FPUSETUP : DDSCL_NORMAL | DDSCL_FPUSETUP;
    ASSERT_EQ(dd->SetCooperativeLevel(window, level), DD_OK);
  }

  // The windowed primary with a clipper on the window.
  void windowedPrimary(IDirectDraw* dd, Ref<IDirectDrawSurface>& primary) {
    DDSURFACEDESC d = describe(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE);
    ASSERT_EQ(dd->CreateSurface(&d, primary.out(), nullptr), DD_OK);
    // This reference ends with the function, so the primary must keep the clipper alive by itself.
    Ref<IDirectDrawClipper> clipper;
    ASSERT_EQ(dd->CreateClipper(0, clipper.out(), nullptr), DD_OK);
    ASSERT_EQ(clipper->SetHWnd(0, window), DD_OK);
    ASSERT_EQ(primary->SetClipper(clipper.get()), DD_OK);
  }

  // A system-memory surface of an explicit format (bits 16, 24 or 32).
  void plain(IDirectDraw* dd, Ref<IDirectDrawSurface>& surface, int width, int height, int bits) {
    DDSURFACEDESC d = plainDesc(width, height);
    // Without this flag the format fields below would not count.
    d.dwFlags |= DDSD_PIXELFORMAT;
    d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    d.ddpfPixelFormat.dwFlags = DDPF_RGB;
    d.ddpfPixelFormat.dwRGBBitCount = bits;
    // 565 masks at 16 bits. 24 and 32 bits share the same masks and differ only in the bit count.
    d.ddpfPixelFormat.dwRBitMask = bits == 16 ? 0xF800 : 0xFF0000;
    d.ddpfPixelFormat.dwGBitMask = bits == 16 ? 0x07E0 : 0x00FF00;
    d.ddpfPixelFormat.dwBBitMask = bits == 16 ? 0x001F : 0x0000FF;
    ASSERT_EQ(dd->CreateSurface(&d, surface.out(), nullptr), DD_OK);
  }

  HWND window = nullptr;
};

}  // namespace ddraw_test
