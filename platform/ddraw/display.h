// Internal to platform/ddraw/: the drivers the enumeration reports, pixel formats, and the
// screen state every DirectDraw object shares.
#pragma once

#include <vector>

#include "platform/core/pixels.h"
#include "platform/d3d.h"
#include "platform/testing/ddraw.h"

namespace ddraw {

using DriverInfo = platform::testing::ScriptedDriver;
using DeviceInfo = platform::testing::ScriptedDevice;
using ModeInfo = platform::testing::ScriptedMode;

// The scripted drivers when a test set them, else the primary display and one driver per
// further display.
std::vector<DriverInfo> drivers();
// The driver DirectDrawCreate opens for `guid` (null or all zero: the primary); false when
// no driver has that identifier.
bool findDriver(const GUID* guid, DriverInfo* driver);

bool modeSwitchesRefused();

// Surfaces compare their generation with this one: a surface made or restored before the
// last loss is lost. Losses: a display mode change, deactivation of a full-screen
// application, and the test hook.
unsigned lossGeneration();
void loseAllSurfaces();

// 16 bits and less: 565; 24: packed RGB; anything deeper: XRGB.
core::PixelFormat formatForDepth(int bitsPerPixel);
DDPIXELFORMAT pixelFormatOf(core::PixelFormat format);
DDPIXELFORMAT depthFormatOf(int depthBits);
// The format an RGB pixel format description asks for; false for any other description.
bool formatFromDescription(const DDPIXELFORMAT& pf, core::PixelFormat* format);

// Surface sizes beyond these are refused before anything is allocated.
constexpr DWORD kMaxSurfaceSide = 16384;
constexpr unsigned long long kMaxSurfaceBytes = 512ull << 20;

}  // namespace ddraw
