/*
 * Walks display hardware in three nested DirectDraw and Direct3D enumerations: drivers, the
 * devices of one driver, and the display modes for one device. Each level's callback starts the
 * next level before it returns, so a device's modes are gathered, sorted and matched to the
 * desktop while that device's record is still being filled. The driver and device counts serve as
 * the index of the record in progress and go up only once it is finished. The callbacks share
 * state through the global catalogue and two file statics, so one walk must end before another
 * begins.
 */
#include "devices/device_catalogue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag/release.h"

DeviceCatalogueRecord DeviceCatalogue;

// The DirectDraw object of the driver being walked, held only while its callback runs.
static IDirectDraw* WalkedDirectDraw = 0;
// Index of the driver whose memory figures the mode filter reads; the mode callback's context is
// already taken by the device description.
static int WalkedDriver = 0;

// The field must hold 50 bytes. Longer text is cut to 49 characters plus the terminator, and null
// gives an empty string.
static void CopyText(char* field, const char* text) {
  field[0] = 0;
  if (text) {
    std::strncpy(field, text, 49);
    field[49] = 0;
  }
}

int BuildDeviceCatalogue() {
  // The desktop mode has to be read before the walk, because both the mode filter and the default
  // mode choice depend on it.
  std::memset(&DeviceCatalogue.desktopMode, 0, sizeof DeviceCatalogue.desktopMode);
  DeviceCatalogue.desktopMode.dmSize = sizeof(DEVMODEA);
  EnumDisplaySettingsA(0, ENUM_CURRENT_SETTINGS, &DeviceCatalogue.desktopMode);
  std::memset(DeviceCatalogue.drivers, 0, sizeof DeviceCatalogue.drivers);
  // Also zeroes every modeCount and defaultMode, which the callbacks rely on rather than set at
  // the start of a device.
  std::memset(DeviceCatalogue.devices, 0, sizeof DeviceCatalogue.devices);
  DeviceCatalogue.driverCount = 0;
  DeviceCatalogue.deviceCount = 0;
  return DirectDrawEnumerateA(EnumDriverCallback, 0) == DD_OK ? 1 : 0;
}

BOOL WINAPI EnumDriverCallback(GUID* guid, LPSTR description, LPSTR name, LPVOID) {
  if (DeviceCatalogue.driverCount >= DriverCapacity) return DDENUMRET_CANCEL;
  IDirectDraw* directDraw = 0;
  // A driver that cannot be opened is skipped without using a slot, and the walk goes on.
  if (DirectDrawCreate(guid, &directDraw, 0) != DD_OK) return DDENUMRET_OK;

  int n = DeviceCatalogue.driverCount;
  DriverRecord* driver = &DeviceCatalogue.drivers[n];
  CopyText(driver->name, name);
  CopyText(driver->description, description);
  std::memset(&driver->hardwareCaps, 0, sizeof driver->hardwareCaps);
  std::memset(&driver->emulationCaps, 0, sizeof driver->emulationCaps);
  // DirectDraw requires dwSize to be filled in before GetCaps.
  driver->hardwareCaps.dwSize = sizeof(DDCAPS);
  driver->emulationCaps.dwSize = sizeof(DDCAPS);
  directDraw->GetCaps(&driver->hardwareCaps, &driver->emulationCaps);
  if (guid) driver->guid = *guid;

  IDirect3D2* direct3D = 0;
  if (directDraw->QueryInterface(IID_IDirect3D2, (void**)&direct3D) == DD_OK) {
    WalkedDirectDraw = directDraw;
    WalkedDriver = n;
    direct3D->EnumDevices(EnumDeviceCallback, &n);
    ReleaseReference(direct3D);
  }
  WalkedDirectDraw = 0;
  ReleaseReference(directDraw);
  // A driver without IDirect3D2 still gets its record, just no devices.
  DeviceCatalogue.driverCount = n + 1;
  return DDENUMRET_OK;
}

HRESULT WINAPI EnumDeviceCallback(GUID* guid, LPSTR description, LPSTR name, D3DDEVICEDESC* hardware,
                                  D3DDEVICEDESC* emulation, LPVOID context) {
  // The 30 slots are shared by the devices of all drivers, not allotted to each.
  if (DeviceCatalogue.deviceCount >= DeviceCapacity) return D3DENUMRET_CANCEL;
  int k = DeviceCatalogue.deviceCount;
  DeviceRecord* device = &DeviceCatalogue.devices[k];
  if (guid) device->guid = *guid;
  CopyText(device->name, name);
  CopyText(device->description, description);
  // A zero colour model in the hardware description marks a device that has only emulation.
  if (hardware->dcmColorModel != 0) {
    device->isHardware = 1;
    device->deviceDesc = *hardware;
  } else {
    device->isHardware = 0;
    device->deviceDesc = *emulation;
  }
  device->driverIndex = *(int*)context;
  device->hasPerspectiveTexturing = (device->deviceDesc.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_PERSPECTIVE) ? 1 : 0;
  device->hasZBuffer = device->deviceDesc.dwDeviceZBufferBitDepth != 0 ? 1 : 0;
  device->isRgb = (device->deviceDesc.dcmColorModel & D3DCOLOR_RGB) ? 1 : 0;

  WalkedDirectDraw->EnumDisplayModes(0, 0, &device->deviceDesc, EnumModeCallback);
  // Sorting must come before the search below, since defaultMode is an index into the sorted
  // array.
  std::qsort(device->modes, device->modeCount, sizeof(DisplayModeRecord), CompareModes);

  const DEVMODEA* desktop = &DeviceCatalogue.desktopMode;
  // Matching size alone sets a provisional default, and matching depth ends the search. With a
  // 1024x768x32 desktop, 1024x768x16 is taken first and then replaced by 1024x768x32; if no depth
  // matches, the last, deepest mode of that size stays.
  for (int i = 0; i < device->modeCount; i++) {
    const DisplayModeRecord* mode = &device->modes[i];
    if ((DWORD)mode->width == desktop->dmPelsWidth && (DWORD)mode->height == desktop->dmPelsHeight) {
      device->defaultMode = i;
      if ((DWORD)mode->bitsPerPixel == desktop->dmBitsPerPel) break;
    }
  }
  DeviceCatalogue.deviceCount = k + 1;
  return D3DENUMRET_OK;
}

HRESULT WINAPI EnumModeCallback(DDSURFACEDESC* mode, LPVOID context) {
  // deviceCount has not been raised yet, so it still points at the device being filled.
  DeviceRecord* device = &DeviceCatalogue.devices[DeviceCatalogue.deviceCount];
  const D3DDEVICEDESC* deviceDesc = (const D3DDEVICEDESC*)context;
  if (device->modeCount >= ModeCapacity) return DDENUMRET_OK;
  DWORD bits = mode->ddpfPixelFormat.dwRGBBitCount;
  if (bits <= 8) return DDENUMRET_OK;
  if (mode->dwWidth < 640) return DDENUMRET_OK;
  // A depth without a flag, such as 15, yields 0 and is dropped here too.
  if ((BitDepthFlag((int)bits) & deviceDesc->dwDeviceRenderBitDepth) == 0) return DDENUMRET_OK;

  // The budget is 32-bit signed arithmetic: products wrap, and the comparison is signed.
  const DriverRecord* driver = &DeviceCatalogue.drivers[WalkedDriver];
  const DEVMODEA* desktop = &DeviceCatalogue.desktopMode;
  DWORD vidMemFree = driver->hardwareCaps.dwVidMemFree;
  if (vidMemFree == 0) vidMemFree = driver->emulationCaps.dwVidMemFree;
  int need = (int)((bits / 8) * (DWORD)mode->lPitch * mode->dwHeight);
  // The desktop's own picture is added to the free figure: 1024x768x32 adds 4 * 768 * 1024 =
  // 3145728 bytes.
  int have = (int)(vidMemFree + (desktop->dmBitsPerPel / 8) * desktop->dmPelsHeight * desktop->dmPelsWidth);
  if (need > have) return DDENUMRET_OK;

  DisplayModeRecord* record = &device->modes[device->modeCount];
  record->surfaceDesc = *mode;
  record->width = (int)mode->dwWidth;
  record->height = (int)mode->dwHeight;
  record->bitsPerPixel = (int)bits;
  std::snprintf(record->label, sizeof record->label, "%dx%dx%d", record->width, record->height,
                record->bitsPerPixel);
  device->modeCount++;
  return DDENUMRET_OK;
}

DWORD BitDepthFlag(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: return DDBD_1;
    case 2: return DDBD_2;
    case 4: return DDBD_4;
    case 8: return DDBD_8;
    case 16: return DDBD_16;
    case 24: return DDBD_24;
    case 32: return DDBD_32;
  }
  return 0;
}

// 800x600 (480000) sorts ahead of 640x480 (307200). Different shapes of equal area and depth
// compare equal, so their relative order is unspecified.
int CompareModes(const void* first, const void* second) {
  const DisplayModeRecord* a = (const DisplayModeRecord*)first;
  const DisplayModeRecord* b = (const DisplayModeRecord*)second;
  DWORD areaA = (DWORD)a->height * (DWORD)a->width;
  DWORD areaB = (DWORD)b->height * (DWORD)b->width;
  if (areaA < areaB) return 1;
  if (areaA > areaB) return -1;
  if ((DWORD)a->bitsPerPixel < (DWORD)b->bitsPerPixel) return -1;
  if ((DWORD)a->bitsPerPixel > (DWORD)b->bitsPerPixel) return 1;
  return 0;
}
