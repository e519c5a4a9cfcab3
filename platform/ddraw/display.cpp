/*
 * Supplies what DirectDraw objects know about the screen: the driver list, conversions between
 * pixel formats and their descriptions, and a counter that marks surfaces as lost. The driver list
 * comes from a script if one is set, and otherwise is built from the window system and OpenGL on
 * each request. Script, refusal switch and loss counter share one Screen object, which the testing
 * functions at the end modify. Deactivation reports from the window system arrive through a
 * function pointer defined here and advance the same counter.
 */
#include "platform/ddraw/display.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/ddraw/direct_draw.h"
#include "platform/gl/gl.h"
#include "platform/win32/bridge.h"

namespace ddraw {
namespace {

struct Screen {
  // An empty script differs from no script: it makes drivers() report nothing, while an unset
  // value falls back to the real displays.
  std::optional<std::vector<DriverInfo>> scripted;
  bool refuseSwitches = false;
  unsigned lossGeneration = 0;
};

Screen& screen() {
  static Screen* s = new Screen;  // outlives static destructors of surfaces
  return *s;
}

// The budget arithmetic of the mode filter is signed 32-bit: a card's figure is held
// well inside it.
constexpr std::uint64_t kMostVideoMemoryReported = 1ull << 30;

// Starts from zeroes, so a capability not assigned here reads as absent. The model is entered
// twice, for colour and for lighting, and lines and triangles get the same caps.
D3DDEVICEDESC deviceDesc(D3DCOLORMODEL model) {
  D3DDEVICEDESC d{};
  d.dwSize = sizeof d;
  d.dcmColorModel = model;
  d.bClipping = TRUE;
  d.dtcTransformCaps.dwSize = sizeof d.dtcTransformCaps;
  d.dlcLightingCaps.dwSize = sizeof d.dlcLightingCaps;
  d.dlcLightingCaps.dwLightingModel = model;
  d.dlcLightingCaps.dwNumLights = 8;
  for (D3DPRIMCAPS* caps : {&d.dpcLineCaps, &d.dpcTriCaps}) {
    caps->dwSize = sizeof *caps;
    caps->dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE;
  }
  d.dwDeviceRenderBitDepth = DDBD_16 | DDBD_24 | DDBD_32;
  d.dwDeviceZBufferBitDepth = DDBD_16 | DDBD_24 | DDBD_32;
  d.dwMaxVertexCount = 65535;
  d.dwMinTextureWidth = d.dwMinTextureHeight = 1;
  d.dwMaxTextureWidth = d.dwMaxTextureHeight = 2048;
  return d;
}

DeviceInfo softwareDevice(const GUID& guid, const char* name, const char* description, D3DCOLORMODEL model) {
  DeviceInfo device;
  device.guid = guid;
  device.name = name;
  device.description = description;
  // Only the size is filled in on the hardware side; the capabilities go into the emulation side.
  // hardwareDevice() does the reverse.
  device.hardware.dwSize = sizeof device.hardware;
  device.emulation = deviceDesc(model);
  return device;
}

// Our own identifiers for displays after the first: 'LMVX', then the display number.
GUID displayGuid(int display) {
  return {0x4C4D5658, 0x0100, 0x1000, {0x80, 0x00, 'D', 'I', 'S', 'P', 0, static_cast<BYTE>(display)}};
}

// Display 0 gets no GUID, which is how findDriver recognises the primary. Names count from one, so
// display 1 becomes "display2" with the description "Display 2".
DriverInfo hostDriver(int display) {
  DriverInfo d;
  d.display = display;
  if (display == 0) {
    d.name = "display";
    d.description = "Primary Display Driver";
  } else {
    d.hasGuid = true;
    d.guid = displayGuid(display);
    char text[64];
    std::snprintf(text, sizeof text, "display%d", display + 1);
    d.name = text;
    std::snprintf(text, sizeof text, "Display %d", display + 1);
    d.description = text;
  }
  d.devices = {platform::testing::rgbEmulationDevice(), platform::testing::rampEmulationDevice()};
  // Listed after the software devices, so that stored device numbers keep their meaning;
  // the first-run default still finds it, being the only hardware device.
  if (gl::available()) {
    d.devices.push_back(platform::testing::hardwareDevice());
    // Taking the minimum in 64 bits before the cast keeps large cards from wrapping: 8 GiB would
    // become 0 in a DWORD, but is reported as 1 GiB.
    d.hardwareVidMemFree = static_cast<DWORD>(std::min(gl::videoMemory(), kMostVideoMemoryReported));
  }
  for (const win32::DisplayMode& r : win32::displayResolutions(display))
    for (int bits : {16, 24, 32}) d.modes.push_back({r.width, r.height, bits, r.width * bits / 8});
  return d;
}

bool isZero(const GUID& g) { return g == GUID{}; }

}  // namespace

std::vector<DriverInfo> drivers() {
  if (screen().scripted) return *screen().scripted;
  std::vector<DriverInfo> all;
  int count = win32::displayCount();
  // A count of zero or less still yields display 0, so an unscripted list always has a primary.
  for (int i = 0; i < (count > 0 ? count : 1); ++i) all.push_back(hostDriver(i));
  return all;
}

bool findDriver(const GUID* guid, DriverInfo* driver) {
  bool primary = !guid || isZero(*guid);
  std::vector<DriverInfo> all = drivers();
  for (const DriverInfo& d : all) {
    // The primary is found by its missing GUID and the others by an equal one, so a driver without
    // a GUID never matches a specific request.
    if (primary ? !d.hasGuid : d.hasGuid && d.guid == *guid) {
      *driver = d;
      return true;
    }
  }
  // A script without a GUID-less driver still has a primary: its first driver.
  if (primary && !all.empty()) {
    *driver = all.front();
    return true;
  }
  return false;
}

bool modeSwitchesRefused() { return screen().refuseSwitches; }

unsigned lossGeneration() { return screen().lossGeneration; }
// One increment outdates every surface at once, with no list of surfaces to walk: one that
// recorded generation 3 is lost when this reads 4.
void loseAllSurfaces() { ++screen().lossGeneration; }

core::PixelFormat formatForDepth(int bitsPerPixel) {
  if (bitsPerPixel <= 16) return core::PixelFormat::Rgb565;
  if (bitsPerPixel == 24) return core::PixelFormat::Rgb888;
  return core::PixelFormat::Xrgb8888;
}

DDPIXELFORMAT pixelFormatOf(core::PixelFormat format) {
  DDPIXELFORMAT pf{};
  pf.dwSize = sizeof pf;
  pf.dwFlags = DDPF_RGB;
  pf.dwRGBBitCount = core::bitsPerPixel(format);
  if (format == core::PixelFormat::Rgb565) {
    pf.dwRBitMask = 0xF800;
    pf.dwGBitMask = 0x07E0;
    pf.dwBBitMask = 0x001F;
  } else {
    pf.dwRBitMask = 0xFF0000;
    pf.dwGBitMask = 0x00FF00;
    pf.dwBBitMask = 0x0000FF;
  }
  return pf;
}

DDPIXELFORMAT depthFormatOf(int depthBits) {
  DDPIXELFORMAT pf{};
  pf.dwSize = sizeof pf;
  pf.dwFlags = DDPF_ZBUFFER;
  pf.dwZBufferBitDepth = depthBits;
  // Shifting a 32-bit value by 32 is undefined, so full depth has its own case. For 16 bits the
  // mask is 0x10000 - 1 = 0xFFFF.
  pf.dwZBitMask = depthBits >= 32 ? 0xFFFFFFFFu : (1u << depthBits) - 1;
  return pf;
}

bool formatFromDescription(const DDPIXELFORMAT& pf, core::PixelFormat* format) {
  if (pf.dwSize != sizeof pf || pf.dwFlags != DDPF_RGB) return false;
  for (core::PixelFormat f : {core::PixelFormat::Rgb565, core::PixelFormat::Rgb888, core::PixelFormat::Xrgb8888}) {
    DDPIXELFORMAT known = pixelFormatOf(f);
    // The 24-bit and 32-bit formats have identical masks, so the bit count is what separates them.
    // A 16-bit format with 5-5-5 masks matches nothing and is refused.
    if (pf.dwRGBBitCount == known.dwRGBBitCount && pf.dwRBitMask == known.dwRBitMask &&
        pf.dwGBitMask == known.dwGBitMask && pf.dwBBitMask == known.dwBBitMask) {
      *format = f;
      return true;
    }
  }
  return false;
}

// Surfaces of a full-screen application are lost when it is switched away from; a
// windowed application keeps its surfaces.
void applicationActivated(HWND, bool active) {
  // The window is not compared with the owner's: any deactivation counts while some object holds
  // the exclusive level.
  if (!active && DirectDraw::exclusiveOwner()) loseAllSurfaces();
}

}  // namespace ddraw

// A constant initialiser, so the pointer is already set before any dynamic initialisation runs.
void (*win32::applicationActivated)(HWND window, bool active) = &ddraw::applicationActivated;

namespace platform::testing {

ScriptedDevice rgbEmulationDevice() {
  return ddraw::softwareDevice(IID_IDirect3DRGBDevice, "RGB Emulation", "Software RGB device", D3DCOLOR_RGB);
}

ScriptedDevice rampEmulationDevice() {
  return ddraw::softwareDevice(IID_IDirect3DRampDevice, "Ramp Emulation", "Software ramp device", D3DCOLOR_MONO);
}

ScriptedDevice hardwareDevice() {
  ScriptedDevice device;
  device.guid = IID_IDirect3DHALDevice;
  device.name = "Hardware Acceleration";
  const std::string& card = gl::rendererName();
  device.description = "OpenGL: " + (card.empty() ? std::string("graphics card") : card);
  device.hardware = ddraw::deviceDesc(D3DCOLOR_RGB);
  // Raises the texture limit from the 2048 of the shared description to 4096 for the hardware
  // device only.
  device.hardware.dwMaxTextureWidth = device.hardware.dwMaxTextureHeight = 4096;
  device.emulation.dwSize = sizeof device.emulation;
  return device;
}

ScriptedDriver standardDriver() { return ddraw::hostDriver(0); }

// Affects later lookups only: a DirectDraw object copies its driver at creation and keeps that
// copy when the script changes or is reset.
void scriptDrivers(const std::vector<ScriptedDriver>& drivers) { ddraw::screen().scripted = drivers; }
void resetDrivers() { ddraw::screen().scripted.reset(); }
void loseSurfaces() { ddraw::loseAllSurfaces(); }
void refuseModeSwitches(bool refuse) { ddraw::screen().refuseSwitches = refuse; }

}  // namespace platform::testing
