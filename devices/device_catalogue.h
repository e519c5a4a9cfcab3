// The display device catalogue: the desktop mode, the DirectDraw drivers, their Direct3D
// devices and the full-screen modes each device can use. Built once by
// BuildDeviceCatalogue before the setup dialog opens, read-only afterwards.
#pragma once

#include "platform/d3d.h"
#include "platform/ddraw.h"
#include "platform/winuser.h"

// How many records each table holds; the enumeration's further ones are not kept.
const int DriverCapacity = 10;
const int DeviceCapacity = 30;
const int ModeCapacity = 200;

struct DisplayModeRecord {
  DDSURFACEDESC surfaceDesc;
  int width;
  int height;
  int bitsPerPixel;
  char label[50];  // "1024x768x16"
};

struct DeviceRecord {
  int driverIndex;
  GUID guid;
  char name[50];
  char description[50];
  D3DDEVICEDESC deviceDesc;  // the hardware description when isHardware, else the emulation one
  int isHardware;
  int hasPerspectiveTexturing;
  int hasZBuffer;
  int isRgb;
  DisplayModeRecord modes[ModeCapacity];  // largest area first, shallower first within one area
  int modeCount;
  int defaultMode;  // the mode matching the desktop; 0 when none does
};

struct DriverRecord {
  GUID guid;  // all zero for the primary display driver
  char name[50];
  char description[50];
  DDCAPS hardwareCaps;
  DDCAPS emulationCaps;
};

struct DeviceCatalogueRecord {
  DEVMODEA desktopMode;
  DriverRecord drivers[DriverCapacity];
  int driverCount;
  DeviceRecord devices[DeviceCapacity];
  int deviceCount;
};

extern DeviceCatalogueRecord DeviceCatalogue;

// 1 when the driver enumeration succeeded, even if it found nothing; 0 when it failed.
int BuildDeviceCatalogue();

BOOL WINAPI EnumDriverCallback(GUID* guid, LPSTR description, LPSTR name, LPVOID context);
// context: the index of the driver being walked.
HRESULT WINAPI EnumDeviceCallback(GUID* guid, LPSTR description, LPSTR name, D3DDEVICEDESC* hardware,
                                  D3DDEVICEDESC* emulation, LPVOID context);
// context: the deviceDesc of the device being filled.
HRESULT WINAPI EnumModeCallback(DDSURFACEDESC* mode, LPVOID context);

// The DDBD_ flag of a depth, 0 for a depth without one.
DWORD BitDepthFlag(int bitsPerPixel);
// qsort order of DisplayModeRecords: larger area first, then fewer bits per pixel.
int CompareModes(const void* first, const void* second);
