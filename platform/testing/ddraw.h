// Test hooks of the surface layer: scripted drivers, devices and display modes, lost
// surfaces and refused mode switches.
//
//   ScriptedDriver d = standardDriver();      // what the primary display reports untouched
//   d.hardwareVidMemFree = 8 << 20;
//   d.modes = {{1024, 768, 16}, {640, 480, 8}};
//   scriptDrivers({d});                        // DirectDrawEnumerateA now reports just this
//   ...
//   resetDrivers();
#pragma once

#include <string>
#include <vector>

#include "platform/d3d.h"

namespace platform::testing {

struct ScriptedMode {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  int pitch = 0;  // bytes per row; 0 = width x bytes per pixel
};

struct ScriptedDevice {
  GUID guid{};
  std::string name;
  std::string description;
  D3DDEVICEDESC hardware{};  // dcmColorModel 0: not a hardware device
  D3DDEVICEDESC emulation{};
};

struct ScriptedDriver {
  bool hasGuid = false;  // false: enumerated with a null GUID, as the primary display is
  GUID guid{};
  std::string name;
  std::string description;
  bool opens = true;        // false: DirectDrawCreate of this driver fails
  bool hasDirect3D = true;  // false: QueryInterface for IID_IDirect3D2 is refused
  int display = 0;          // the host display it shows on
  DWORD hardwareVidMemFree = 0;
  DWORD emulationVidMemFree = 512u << 20;
  std::vector<ScriptedDevice> devices;
  std::vector<ScriptedMode> modes;
};

// The software devices every driver offers unless scripted otherwise.
ScriptedDevice rgbEmulationDevice();
ScriptedDevice rampEmulationDevice();
// The device drawing with the graphics card; its description names the card.
ScriptedDevice hardwareDevice();
// A driver as the primary display reports it now: no GUID, both software devices and,
// where the host has OpenGL, the hardware device after them with the card's video memory;
// every host resolution at 16, 24 and 32 bits.
ScriptedDriver standardDriver();

// From now on the driver enumeration (and DirectDrawCreate, GetCaps, EnumDevices and
// EnumDisplayModes of the drivers it opens) reports exactly these drivers.
void scriptDrivers(const std::vector<ScriptedDriver>& drivers);
// Back to the host's displays.
void resetDrivers();

// Every existing surface becomes lost, as when the full-screen application is switched
// away from.
void loseSurfaces();

// With true, SetDisplayMode fails as if the host display refused the switch.
void refuseModeSwitches(bool refuse);

}  // namespace platform::testing
