// Drivers, DirectDraw objects, capabilities, display modes, 3D devices, cooperative levels
// and display mode switches.
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d.h"
#include "platform/ddraw/direct3d.h"
#include "tests/platform/ddraw/ddraw_fixture.h"

namespace ddraw_test {
namespace {

// Holds copies of what the callback was given, so it can be examined after the enumeration has
// ended.
struct SeenDriver {
  bool hasGuid;
  GUID guid;
  std::string description, name;
};

BOOL WINAPI collectDriver(GUID* guid, LPSTR description, LPSTR name, LPVOID context) {
  auto* seen = static_cast<std::vector<SeenDriver>*>(context);
  // The primary display comes with a null GUID pointer. It is recorded as hasGuid = false with a
  // zero GUID, so a driver that really passed a zero GUID can still be told apart.
  seen->push_back({guid != nullptr, guid ? *guid : GUID{}, description, name});
  return DDENUMRET_OK;
}

// Counts its calls in the int behind `context` and asks to stop at once, so a count above 1 means
// the answer was ignored.
BOOL WINAPI stopAtFirstDriver(GUID*, LPSTR, LPSTR, LPVOID context) {
  ++*static_cast<int*>(context);
  return DDENUMRET_CANCEL;
}

HRESULT WINAPI collectMode(DDSURFACEDESC* mode, LPVOID context) {
  // Copies the whole description; the pointer is not kept beyond the call.
  static_cast<std::vector<DDSURFACEDESC>*>(context)->push_back(*mode);
  return DDENUMRET_OK;
}

struct SeenDevice {
  GUID guid;
  std::string name;
  D3DDEVICEDESC hardware, emulation;
};

HRESULT WINAPI collectDevice(GUID* guid, LPSTR, LPSTR name, D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation,
                             LPVOID context) {
  // Unlike a driver's GUID, a device's GUID and both descriptions are read without a null check:
  // every device is expected to supply them.
  static_cast<std::vector<SeenDevice>*>(context)->push_back({*guid, name, *hardware, *emulation});
  return D3DENUMRET_OK;
}

using Enumeration = SurfaceTest;

TEST_F(Enumeration, PrimaryDisplayComesFirstWithoutGuidThenOneDriverPerDisplay) {
  pt::ScriptedDisplay one, two;
  // Two identical displays, so the drivers cannot be told apart by their modes, only by GUID and
  // name.
  one.desktop = two.desktop = {800, 600, 32, 60};
  one.resolutions = two.resolutions = {{800, 600, 32, 60}};
  pt::scriptDisplays({one, two});
  std::vector<SeenDriver> seen;
  ASSERT_EQ(DirectDrawEnumerateA(collectDriver, &seen), DD_OK);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen[0].hasGuid);
  EXPECT_TRUE(seen[1].hasGuid);
  // A zero GUID would open the primary display, so the second driver needs a real one.
  EXPECT_FALSE(seen[1].guid == GUID{});
  EXPECT_FALSE(seen[0].name.empty());
  EXPECT_NE(seen[0].name, seen[1].name);

  Ref<IDirectDraw> second;
  // The GUID that was reported must also be accepted for opening that driver.
  EXPECT_EQ(DirectDrawCreate(&seen[1].guid, second.out(), nullptr), DD_OK);
}

TEST_F(Enumeration, CallbackAnsweringZeroStopsTheEnumeration) {
  // Two drivers are needed here: with one, a single call would prove nothing about stopping.
  pt::scriptDrivers({pt::standardDriver(), pt::standardDriver()});
  int calls = 0;
  // Stopping early is not an error, so the result is still DD_OK.
  ASSERT_EQ(DirectDrawEnumerateA(stopAtFirstDriver, &calls), DD_OK);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(DirectDrawEnumerateA(nullptr, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(Enumeration, DirectDrawCreateOpensByGuid) {
  GUID zero{};
  GUID unknown{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  struct Case {
    const char* name;
    GUID* guid;
    HRESULT expected;
  } cases[] = {
      {"null GUID: the primary", nullptr, DD_OK},
      {"all-zero GUID: the primary", &zero, DD_OK},
      {"unknown GUID", &unknown, DDERR_INVALIDDIRECTDRAWGUID},
  };
  for (const Case& c : cases) {
    // Starts as a non-null dummy, so the check below shows that a failed call writes null instead
    // of leaving the pointer alone. The dummy itself is never used as an object.
    IDirectDraw* dd = reinterpret_cast<IDirectDraw*>(1);
    EXPECT_EQ(DirectDrawCreate(c.guid, &dd, nullptr), c.expected) << c.name;
    EXPECT_EQ(dd != nullptr, c.expected == DD_OK) << c.name;
    // Reached only for a real object, as every refused case has to leave null.
    if (dd) dd->Release();
  }
  EXPECT_EQ(DirectDrawCreate(nullptr, nullptr, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(Enumeration, DriverThatFailsToOpen) {
  pt::ScriptedDriver broken = pt::standardDriver();
  broken.opens = false;
  pt::scriptDrivers({broken});
  Ref<IDirectDraw> dd;
  // Failure codes are negative, so this accepts any of them without fixing which one.
  EXPECT_LT(DirectDrawCreate(nullptr, dd.out(), nullptr), 0);
  EXPECT_FALSE(dd);
}

TEST_F(Enumeration, DirectDrawCreateExGivesOnlyTheNewerInterface) {
  Ref<IDirectDraw7> dd7;
  ASSERT_EQ(DirectDrawCreateEx(nullptr, dd7.outVoid(), IID_IDirectDraw7, nullptr), DD_OK);
  EXPECT_TRUE(dd7);
  // A dummy again, to show that the refused call clears the output.
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(DirectDrawCreateEx(nullptr, &other, IID_IDirectDraw, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(other, nullptr);
  // Makes the call fail although its arguments are the same as in the successful one above, so the
  // error can only come from the script.
  pt::failCall("DirectDrawCreateEx", 1, DDERR_NODIRECTDRAWHW);
  EXPECT_EQ(DirectDrawCreateEx(nullptr, dd7.outVoid(), IID_IDirectDraw7, nullptr), DDERR_NODIRECTDRAWHW);
}

TEST_F(Enumeration, CapsReportFixedEmulationMemoryAndEmptyHardware) {
  Ref<IDirectDraw> dd;
  ASSERT_EQ(DirectDrawCreate(nullptr, dd.out(), nullptr), DD_OK);
  DDCAPS hardware{}, emulation{};
  hardware.dwSize = emulation.dwSize = sizeof(DDCAPS);
  // Junk that the call has to overwrite; without it a GetCaps that left the hardware part alone
  // would pass the comparison below.
  hardware.dwCaps = 0xDEAD;
  ASSERT_EQ(dd->GetCaps(&hardware, &emulation), DD_OK);
  DDCAPS empty{};
  empty.dwSize = sizeof(DDCAPS);
  // Compares the entire structure, so any nonzero hardware field fails, and dwSize must still be
  // set.
  EXPECT_EQ(std::memcmp(&hardware, &empty, sizeof empty), 0);
  // 512 << 20 is 536870912 bytes, or 512 MB.
  EXPECT_EQ(emulation.dwVidMemFree, 512u << 20);
  DDCAPS wrongSize{};
  // A size other than sizeof(DDCAPS) is refused, even when the second structure is left out.
  wrongSize.dwSize = 100;
  EXPECT_EQ(dd->GetCaps(&wrongSize, nullptr), DDERR_INVALIDPARAMS);
}

// The fixture's three resolutions each appear at 16, 24 and 32 bits, with the depth changing
// fastest, which makes nine modes. The pitch is the width times the bytes per pixel: 800 * 2 =
// 1600, 800 * 3 = 2400, 800 * 4 = 3200.
TEST_F(Enumeration, EveryResolutionAtThreeDepthsWithPitchAndMasks) {
  Ref<IDirectDraw> dd;
  ASSERT_EQ(DirectDrawCreate(nullptr, dd.out(), nullptr), DD_OK);
  std::vector<DDSURFACEDESC> modes;
  ASSERT_EQ(dd->EnumDisplayModes(0, nullptr, &modes, collectMode), DD_OK);
  struct Expect {
    DWORD width, height, bits;
    LONG pitch;
    DWORD red, green, blue;
  } expected[] = {
      {800, 600, 16, 1600, 0xF800, 0x07E0, 0x001F}, {800, 600, 24, 2400, 0xFF0000, 0xFF00, 0xFF},
      {800, 600, 32, 3200, 0xFF0000, 0xFF00, 0xFF}, {640, 480, 16, 1280, 0xF800, 0x07E0, 0x001F},
      {640, 480, 24, 1920, 0xFF0000, 0xFF00, 0xFF}, {640, 480, 32, 2560, 0xFF0000, 0xFF00, 0xFF},
      {320, 240, 16, 640, 0xF800, 0x07E0, 0x001F},  {320, 240, 24, 960, 0xFF0000, 0xFF00, 0xFF},
      {320, 240, 32, 1280, 0xFF0000, 0xFF00, 0xFF},
  };
  // Has to be an ASSERT: with more modes than expected the loop would read past the end of the
  // table.
  ASSERT_EQ(modes.size(), std::size(expected));
  for (size_t i = 0; i < modes.size(); ++i) {
    const DDSURFACEDESC& m = modes[i];
    EXPECT_EQ(m.dwSize, sizeof(DDSURFACEDESC));
    EXPECT_EQ(m.dwWidth, expected[i].width) << i;
    EXPECT_EQ(m.dwHeight, expected[i].height) << i;
    EXPECT_EQ(m.ddpfPixelFormat.dwRGBBitCount, expected[i].bits) << i;
    EXPECT_EQ(m.lPitch, expected[i].pitch) << i;
    EXPECT_EQ(m.ddpfPixelFormat.dwFlags, DDPF_RGB) << i;
    EXPECT_EQ(m.ddpfPixelFormat.dwRBitMask, expected[i].red) << i;
    EXPECT_EQ(m.ddpfPixelFormat.dwGBitMask, expected[i].green) << i;
    EXPECT_EQ(m.ddpfPixelFormat.dwBBitMask, expected[i].blue) << i;
  }
}

TEST_F(Enumeration, ScriptedModesAreReportedAsGiven) {
  pt::ScriptedDriver d = pt::standardDriver();
  // The first mode has a pitch of its own, 2176 instead of 1024 * 2 = 2048. The second gives none
  // and has a depth that modes derived from a display do not offer; its pitch is worked out as 640
  // * 1 = 640.
  d.modes = {{1024, 768, 16, 2176}, {640, 480, 8}};
  pt::scriptDrivers({d});
  Ref<IDirectDraw> dd;
  ASSERT_EQ(DirectDrawCreate(nullptr, dd.out(), nullptr), DD_OK);
  std::vector<DDSURFACEDESC> modes;
  ASSERT_EQ(dd->EnumDisplayModes(0, nullptr, &modes, collectMode), DD_OK);
  ASSERT_EQ(modes.size(), 2u);
  EXPECT_EQ(modes[0].lPitch, 2176);
  EXPECT_EQ(modes[1].ddpfPixelFormat.dwRGBBitCount, 8u);
  EXPECT_EQ(modes[1].lPitch, 640);
}

TEST_F(Enumeration, TwoSoftwareDevicesPerDriver) {
  Ref<IDirectDraw> dd;
  ASSERT_EQ(DirectDrawCreate(nullptr, dd.out(), nullptr), DD_OK);
  Ref<IDirect3D2> d3d;
  // The Direct3D interface is asked of the DirectDraw object, not created on its own.
  ASSERT_EQ(dd->QueryInterface(IID_IDirect3D2, d3d.outVoid()), DD_OK);
  std::vector<SeenDevice> seen;
  ASSERT_EQ(d3d->EnumDevices(collectDevice, &seen), DD_OK);
  ASSERT_EQ(seen.size(), 2u);
  struct Expect {
    const char* name;
    const GUID* guid;
    D3DCOLORMODEL model;
  } expected[] = {{"RGB Emulation", &IID_IDirect3DRGBDevice, D3DCOLOR_RGB},
                  {"Ramp Emulation", &IID_IDirect3DRampDevice, D3DCOLOR_MONO}};
  // Order matters: RGB first, then Ramp. Both are pure software devices, which shows in a hardware
  // description with colour model 0 while the emulation half carries the real values. dwSize is
  // filled in for both halves.
  for (size_t i = 0; i < 2; ++i) {
    const SeenDevice& d = seen[i];
    EXPECT_EQ(d.name, expected[i].name);
    EXPECT_TRUE(d.guid == *expected[i].guid) << i;
    EXPECT_EQ(d.hardware.dcmColorModel, 0u) << i;
    EXPECT_EQ(d.hardware.dwSize, sizeof(D3DDEVICEDESC)) << i;
    EXPECT_EQ(d.emulation.dwSize, sizeof(D3DDEVICEDESC)) << i;
    EXPECT_EQ(d.emulation.dcmColorModel, expected[i].model) << i;
    EXPECT_EQ(d.emulation.dwDeviceRenderBitDepth, DDBD_16 | DDBD_24 | DDBD_32) << i;
    EXPECT_EQ(d.emulation.dwDeviceZBufferBitDepth, DDBD_16 | DDBD_24 | DDBD_32) << i;
    EXPECT_TRUE(d.emulation.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_PERSPECTIVE) << i;
  }
}

TEST_F(Enumeration, DriverWithoutDirect3DRefusesTheQuery) {
  pt::ScriptedDriver d = pt::standardDriver();
  // Only Direct3D is missing: the DirectDraw object still opens, and the refusal comes at the
  // query.
  d.hasDirect3D = false;
  pt::scriptDrivers({d});
  Ref<IDirectDraw> dd;
  ASSERT_EQ(DirectDrawCreate(nullptr, dd.out(), nullptr), DD_OK);
  Ref<IDirect3D2> d3d;
  EXPECT_EQ(dd->QueryInterface(IID_IDirect3D2, d3d.outVoid()), E_NOINTERFACE);
  EXPECT_FALSE(d3d);
}

// Needs no display or window, so it does without the fixture.
TEST(Direct3DDevice2, RemembersRenderStates) {
  Ref<IDirect3DDevice2> device;
  *device.out() = ddraw::createDirect3DDevice2();
  ASSERT_TRUE(device);
  // A value that is not the expected default, so the first read has to write something to pass.
  DWORD value = 99;
  ASSERT_EQ(device->GetRenderState(D3DRENDERSTATE_ANTIALIAS, &value), DD_OK);
  EXPECT_EQ(value, D3DANTIALIAS_NONE);
  ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_SORTINDEPENDENT), DD_OK);
  ASSERT_EQ(device->GetRenderState(D3DRENDERSTATE_ANTIALIAS, &value), DD_OK);
  EXPECT_EQ(value, D3DANTIALIAS_SORTINDEPENDENT);
  // A state number outside the range the device keeps is refused rather than stored.
  EXPECT_EQ(device->SetRenderState(100000, 1), DDERR_INVALIDPARAMS);
  EXPECT_EQ(device->GetRenderState(D3DRENDERSTATE_ANTIALIAS, nullptr), DDERR_INVALIDPARAMS);
}

// ---- cooperative level and display mode -----------------------------------------------------

TEST_F(Enumeration, CooperativeLevels) {
  // Exactly one of normal and full screen with exclusive has to be chosen, and only the
  // full-screen level needs a window. DDSCL_FPUSETUP may be added but is no level by itself.
  struct Case {
    const char* name;
    DWORD flags;
    bool withWindow;
    HRESULT expected;
  } cases[] = {
      {"windowed", DDSCL_NORMAL | DDSCL_FPUSETUP, true, DD_OK},
      {"windowed without a window", DDSCL_NORMAL, false, DD_OK},
      {"full screen", DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_FPUSETUP, true, DD_OK},
      {"full screen needs a window", DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE, false, DDERR_INVALIDPARAMS},
      {"full screen without exclusive", DDSCL_FULLSCREEN, true, DDERR_INVALIDPARAMS},
      {"exclusive without full screen", DDSCL_EXCLUSIVE, true, DDERR_INVALIDPARAMS},
      {"normal and exclusive", DDSCL_NORMAL | DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN, true, DDERR_INVALIDPARAMS},
      {"no level", DDSCL_FPUSETUP, true, DDERR_INVALIDPARAMS},
      {"unknown bit", DDSCL_NORMAL | 0x10000, true, DDERR_INVALIDPARAMS},
  };
  for (const Case& c : cases) {
    // A new object for each case. It is released at the end of the round, so the exclusive level
    // taken by the full-screen case does not block later ones.
    Ref<IDirectDraw> dd;
    ASSERT_EQ(DirectDrawCreate(nullptr, dd.out(), nullptr), DD_OK);
    EXPECT_EQ(dd->SetCooperativeLevel(c.withWindow ? window : nullptr, c.flags), c.expected) << c.name;
  }
}

TEST_F(Enumeration, OnlyOneObjectHoldsTheExclusiveLevel) {
  Ref<IDirectDraw> first, second;
  open(first, true);
  ASSERT_EQ(DirectDrawCreate(nullptr, second.out(), nullptr), DD_OK);
  // The level is refused although the window is the same one: it belongs to the DirectDraw object,
  // not to the window.
  EXPECT_EQ(second->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DDERR_EXCLUSIVEMODEALREADYSET);
  // Releasing the holder is enough; it need not return to the normal level first.
  first.reset();
  EXPECT_EQ(second->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
}

TEST_F(Enumeration, SetDisplayModeSwitchesTheWindowAndTheMode) {
  Ref<IDirectDraw> dd;
  open(dd, true);
  ASSERT_EQ(dd->SetDisplayMode(640, 480, 16), DD_OK);
  DDSURFACEDESC mode{};
  mode.dwSize = sizeof mode;
  ASSERT_EQ(dd->GetDisplayMode(&mode), DD_OK);
  EXPECT_EQ(mode.dwWidth, 640u);
  EXPECT_EQ(mode.dwHeight, 480u);
  EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);
  // Client rectangles start at (0, 0), so right and bottom are the width and height. The
  // full-screen window follows the mode, from 160x120 to 640x480.
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);

  // Returns to the fixture's desktop, 800x600 at 32 bits, depth included.
  ASSERT_EQ(dd->RestoreDisplayMode(), DD_OK);
  ASSERT_EQ(dd->GetDisplayMode(&mode), DD_OK);
  EXPECT_EQ(mode.dwWidth, 800u);
  EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 32u);
}

// Each case breaks a single rule. 640x480x16 is a valid mode and fails only for want of the
// exclusive level; 640x480 exists, but not at 8 bits.
TEST_F(Enumeration, RefusedDisplayModes) {
  struct Case {
    const char* name;
    bool fullScreen;
    DWORD width, height, bits;
    HRESULT expected;
  } cases[] = {
      {"windowed level", false, 640, 480, 16, DDERR_NOEXCLUSIVEMODE},
      {"no such resolution", true, 1000, 700, 16, DDERR_INVALIDMODE},
      {"no such depth", true, 640, 480, 8, DDERR_INVALIDMODE},
  };
  for (const Case& c : cases) {
    // Released after each round, which frees the exclusive level for the next full-screen case.
    Ref<IDirectDraw> dd;
    open(dd, c.fullScreen);
    EXPECT_EQ(dd->SetDisplayMode(c.width, c.height, c.bits), c.expected) << c.name;
  }
}

TEST_F(Enumeration, FailedSwitchLeavesTheDesktopAsItWas) {
  Ref<IDirectDraw> dd;
  open(dd, true);
  // Made before the attempt as a witness: a mode change makes existing surfaces lost, so this one
  // shows whether a change took place.
  Ref<IDirectDrawSurface> before;
  DDSURFACEDESC z = depthDesc(8, 8, 16);
  ASSERT_EQ(dd->CreateSurface(&z, before.out(), nullptr), DD_OK);
  RECT clientBefore{};
  // Taken after the full-screen level is set, so the comparison below sees only what the failed
  // switch does to the window.
  GetClientRect(window, &clientBefore);

  // From here on the display refuses to change modes, although 640x480x16 is on its list.
  pt::refuseModeSwitches(true);
  EXPECT_LT(dd->SetDisplayMode(640, 480, 16), 0);
  DDSURFACEDESC mode{};
  mode.dwSize = sizeof mode;
  ASSERT_EQ(dd->GetDisplayMode(&mode), DD_OK);
  EXPECT_EQ(mode.dwWidth, 800u);
  EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 32u);
  RECT clientAfter{};
  GetClientRect(window, &clientAfter);
  EXPECT_EQ(clientAfter.right, clientBefore.right);
  EXPECT_EQ(clientAfter.bottom, clientBefore.bottom);
  EXPECT_EQ(before->IsLost(), DD_OK);  // no mode change, nothing lost
}

TEST_F(Enumeration, SwitchTheWindowSystemRefusesFails) {
  Ref<IDirectDraw> dd;
  open(dd, true);
  // Done after the level was granted, so the object still holds a window that is gone. The switch
  // has to fail and leave the old mode reported.
  DestroyWindow(window);  // nothing left to show the mode on
  EXPECT_LT(dd->SetDisplayMode(640, 480, 16), 0);
  DDSURFACEDESC mode{};
  mode.dwSize = sizeof mode;
  ASSERT_EQ(dd->GetDisplayMode(&mode), DD_OK);
  EXPECT_EQ(mode.dwWidth, 800u);
}

TEST_F(Enumeration, ReleasingTheObjectGivesUpTheModeAndTheLevel) {
  // Declared outside the block so that the surface outlives the test's only reference to its
  // DirectDraw object.
  Ref<IDirectDrawSurface> kept;
  {
    Ref<IDirectDraw> dd;
    open(dd, true);
    ASSERT_EQ(dd->SetDisplayMode(320, 240, 32), DD_OK);
    DDSURFACEDESC zd = depthDesc(8, 8, 16);
    // Created after the switch, so the surface belongs to the 320x240 mode and is lost when that
    // mode ends.
    ASSERT_EQ(dd->CreateSurface(&zd, kept.out(), nullptr), DD_OK);
  }
  EXPECT_EQ(kept->IsLost(), DDERR_SURFACELOST);  // the mode changed back under it
  Ref<IDirectDraw> next;
  ASSERT_EQ(DirectDrawCreate(nullptr, next.out(), nullptr), DD_OK);
  // Would give DDERR_EXCLUSIVEMODEALREADYSET if the released object still held the level.
  EXPECT_EQ(next->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  DDSURFACEDESC mode{};
  mode.dwSize = sizeof mode;
  ASSERT_EQ(next->GetDisplayMode(&mode), DD_OK);
  // The desktop's width again, though nobody called RestoreDisplayMode: the release itself has to
  // undo the switch.
  EXPECT_EQ(mode.dwWidth, 800u);
}

}  // namespace
}  // namespace ddraw_test
