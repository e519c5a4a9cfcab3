/*
 * Checks how BuildDeviceCatalogue turns scripted DirectDraw drivers and a scripted desktop into
 * the driver, device and mode records of the global DeviceCatalogue. A typical test describes
 * drivers with the helpers, hands them to build(), which installs the script and runs the
 * enumeration, and then reads the global. The desktop has to be scripted before the build, because
 * its size and depth enter both the video memory budget and the choice of the default mode.
 * Scripts, faults and windows outlive a test, so the fixture resets them in TearDown.
 */
#include "devices/device_catalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/testing.h"

namespace pt = platform::testing;

namespace {

constexpr DWORD MiB = 1u << 20;

// A driver without a GUID, which the catalogue records with an all-zero one, carrying one RGB
// emulation device. With the default figures the budget falls back on the emulation's 512 MiB, so
// modes of ordinary size pass; tests of the budget give smaller figures.
pt::ScriptedDriver driverWithModes(std::vector<pt::ScriptedMode> modes, DWORD hardwareFree = 0,
                                   DWORD emulationFree = 512 * MiB) {
  pt::ScriptedDriver d;
  d.name = "display";
  d.description = "Primary";
  d.devices = {pt::rgbEmulationDevice()};
  d.modes = std::move(modes);
  d.hardwareVidMemFree = hardwareFree;
  d.emulationVidMemFree = emulationFree;
  return d;
}

// The number goes into both the first field and the last byte. Even n = 0 gives a GUID other than
// the primary's all-zero one.
GUID guidNumbered(int n) { return {0x11110000u + n, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, static_cast<BYTE>(n)}}; }

// Reads the modes in stored order up to modeCount, so one comparison checks filter, sort and count
// together.
std::vector<std::string> labels(const DeviceRecord& device) {
  std::vector<std::string> out;
  for (int i = 0; i < device.modeCount; ++i) out.push_back(device.modes[i].label);
  return out;
}

class Catalogue : public ::testing::Test {
 protected:
  // Tests that script no desktop of their own count on this one: it adds 1024 x 768 x 2 =
  // 1,572,864 bytes to the budget.
  void SetUp() override { desktop(1024, 768, 16); }
  void TearDown() override {
    pt::resetDrivers();
    pt::resetInstruments();
    pt::resetWindowSystem();
  }
  void desktop(int width, int height, int bits) {
    pt::ScriptedDisplay display;
    display.desktop = {width, height, bits, 60};
    display.resolutions = {{width, height, bits, 60}};
    pt::scriptDisplays({display});
  }
  // Returns void because a fatal ASSERT needs it. A failed build leaves only this helper, and the
  // test body goes on. Building again replaces the earlier records, so a test may call it in a
  // loop.
  void build(const std::vector<pt::ScriptedDriver>& drivers) {
    pt::scriptDrivers(drivers);
    ASSERT_EQ(BuildDeviceCatalogue(), 1);
  }
};

// ---- order and default mode ------------------------------------------------------------

TEST_F(Catalogue, ModesAreOrderedByAreaLargestFirstThenShallowestFirst) {
  // The areas are 786,432, twice 480,000, and 307,200; the two 800x600 modes tie and go by depth.
  // The script lists them in another order, so the enumeration order cannot pass for the sorted
  // one.
  build({driverWithModes({{640, 480, 16}, {800, 600, 32}, {800, 600, 16}, {1024, 768, 16}})});
  EXPECT_EQ(labels(DeviceCatalogue.devices[0]),
            (std::vector<std::string>{"1024x768x16", "800x600x16", "800x600x32", "640x480x16"}));
}

// The sign follows the qsort convention: a negative answer puts the first mode ahead. In the last
// case 1280 x 720 and 960 x 960 are both 921,600.
TEST(CompareModes, AnswersBySignOfAreaThenDepth) {
  struct Case {
    int w1, h1, b1, w2, h2, b2, expected;
  } cases[] = {
      {640, 480, 16, 800, 600, 16, 1},    // smaller area after
      {800, 600, 16, 640, 480, 32, -1},   // larger area first, whatever the depth
      {800, 600, 16, 800, 600, 32, -1},   // same area: shallower first
      {800, 600, 32, 800, 600, 16, 1},
      {1280, 720, 24, 960, 960, 24, 0},   // two shapes of one area and depth are equal
  };
  for (const Case& c : cases) {
    DisplayModeRecord a{}, b{};
    a.width = c.w1, a.height = c.h1, a.bitsPerPixel = c.b1;
    b.width = c.w2, b.height = c.h2, b.bitsPerPixel = c.b2;
    EXPECT_EQ(CompareModes(&a, &b), c.expected) << c.w1 << "x" << c.h1 << "x" << c.b1 << " vs " << c.w2 << "x"
                                                 << c.h2 << "x" << c.b2;
  }
}

// Sorted, the list is 1280x1024x16, 1024x768x16, 1024x768x32, 640x480x32. A 1024x768x24 desktop
// finds its size at indices 1 and 2 but not its depth, and the later one stays chosen.
TEST_F(Catalogue, DefaultModeMatchesTheDesktop) {
  struct Case {
    int width, height, bits;
    const char* expected;  // label of the default mode
  } cases[] = {
      {1024, 768, 32, "1024x768x32"},  // exact match
      {1024, 768, 24, "1024x768x32"},  // no depth match: the last mode of that size
      {1024, 768, 16, "1024x768x16"},
      {1152, 864, 32, "1280x1024x16"},  // no such size: index 0, the largest
  };
  for (const Case& c : cases) {
    desktop(c.width, c.height, c.bits);
    build({driverWithModes({{1024, 768, 16}, {1024, 768, 32}, {1280, 1024, 16}, {640, 480, 32}})});
    const DeviceRecord& device = DeviceCatalogue.devices[0];
    ASSERT_EQ(device.modeCount, 4);
    EXPECT_STREQ(device.modes[device.defaultMode].label, c.expected) << c.width << "x" << c.height << "x" << c.bits;
  }
}

// Both modes are filtered out, yet the device keeps its record. With modeCount 0 a defaultMode of
// 0 indexes no valid mode, so a reader must look at the count first.
TEST_F(Catalogue, DeviceWithoutUsableModesHasNoModesAndDefaultZero) {
  build({driverWithModes({{320, 240, 16}, {640, 480, 8}})});
  ASSERT_EQ(DeviceCatalogue.deviceCount, 1);
  EXPECT_EQ(DeviceCatalogue.devices[0].modeCount, 0);
  EXPECT_EQ(DeviceCatalogue.devices[0].defaultMode, 0);
}

// ---- mode filter -----------------------------------------------------------------------

TEST_F(Catalogue, FilterDropsShallowNarrowAndUnknownDepths) {
  // 640x400x16 stays: a width of 640 is enough, and a height below 480 does not count against it.
  // A depth of 15 is not taken for 16.
  build({driverWithModes({{640, 480, 8}, {320, 240, 16}, {512, 384, 32}, {640, 400, 16}, {800, 600, 15},
                          {640, 480, 4}})});
  EXPECT_EQ(labels(DeviceCatalogue.devices[0]), (std::vector<std::string>{"640x400x16"}));
}

// Both devices belong to one driver and are offered the same three modes; the filter runs for each
// device against its own dwDeviceRenderBitDepth.
TEST_F(Catalogue, DeviceGetsOnlyTheDepthsItRendersTo) {
  pt::ScriptedDriver d = driverWithModes({{800, 600, 16}, {800, 600, 24}, {800, 600, 32}});
  pt::ScriptedDevice no24 = pt::rgbEmulationDevice();
  no24.emulation.dwDeviceRenderBitDepth = DDBD_16 | DDBD_32;
  d.devices = {pt::rgbEmulationDevice(), no24};
  build({d});
  EXPECT_EQ(labels(DeviceCatalogue.devices[0]),
            (std::vector<std::string>{"800x600x16", "800x600x24", "800x600x32"}));
  EXPECT_EQ(labels(DeviceCatalogue.devices[1]), (std::vector<std::string>{"800x600x16", "800x600x32"}));
}

// A mode needs bytes per pixel x pitch x height. 1024x768x16 needs 2 x 2048 x 768 = 3,145,728 and
// 800x600x32 needs 4 x 3200 x 600 = 7,680,000, both within the budget; 1024x768x32 needs 4 x 4096
// x 768 = 12,582,912 and is dropped.
TEST_F(Catalogue, BudgetIsFreeVideoMemoryPlusTheDesktop) {
  // 8 MiB free and a 1024x768x16 desktop: have = 9,961,472 bytes.
  std::vector<pt::ScriptedMode> modes = {{1024, 768, 16, 2048}, {800, 600, 32, 3200}, {1024, 768, 32, 4096}};
  struct Case {
    const char* name;
    DWORD hardwareFree, emulationFree;
  } cases[] = {
      {"hardware figure", 8 * MiB, 512 * MiB},
      {"hardware 0 takes the emulation figure", 0, 8 * MiB},
  };
  // The first case would keep the third mode if the emulation's 512 MiB were read in place of the
  // hardware figure.
  for (const Case& c : cases) {
    build({driverWithModes(modes, c.hardwareFree, c.emulationFree)});
    EXPECT_EQ(labels(DeviceCatalogue.devices[0]), (std::vector<std::string>{"1024x768x16", "800x600x32"})) << c.name;
  }
}

// Pitch x height alone is 1,966,080 bytes and would fit both times, so the first build shows that
// the factor 4 is applied. The second exceeds the need by 90,112 bytes.
TEST_F(Catalogue, BudgetUsesThePitchTimesBytesPerPixel) {
  // The pitch already counts bytes: a padded 640x480x32 mode needs 4 x 4096 x 480.
  desktop(640, 480, 16);  // 614,400 bytes
  build({driverWithModes({{640, 480, 32, 4096}}, 0, 6 * MiB)});  // have 6,905,856 < need 7,864,320
  EXPECT_EQ(DeviceCatalogue.devices[0].modeCount, 0);
  build({driverWithModes({{640, 480, 32, 4096}}, 0, 7 * MiB)});  // have 7,954,432
  EXPECT_EQ(DeviceCatalogue.devices[0].modeCount, 1);
}

TEST_F(Catalogue, BudgetIsSigned32BitArithmetic) {
  // 2 GiB free wraps the sum negative: nothing fits.
  build({driverWithModes({{640, 480, 16}}, 0x80000000u)});
  // 0x80000000 + 1,572,864 read as signed is -2,145,910,784, less than the need of even this small
  // mode.
  EXPECT_EQ(DeviceCatalogue.devices[0].modeCount, 0);
  // A product that wraps negative always fits: 4 x 131072 x 4096 = 2^31.
  build({driverWithModes({{32768, 4096, 32, 131072}}, 0, 1 * MiB)});
  // 2^31 reads as -2,147,483,648, which is below the budget of 1 MiB plus the desktop, 2,621,440.
  EXPECT_EQ(DeviceCatalogue.devices[0].modeCount, 1);
}

// The budget is the bare 2,097,152 bytes: 1024x768x16 needs 3,145,728 and goes, 800x600x16 needs 2
// x 1600 x 600 = 1,920,000 and stays. The fixture's usual desktop would have raised it to
// 3,670,016 and let both in.
TEST_F(Catalogue, FailedDesktopReadLeavesTheBudgetToFreeMemoryAndNoDefault) {
  pt::scriptDisplays({});  // no display: the settings read fails
  build({driverWithModes({{1024, 768, 16, 2048}, {800, 600, 16, 1600}}, 2 * MiB)});
  EXPECT_EQ(DeviceCatalogue.desktopMode.dmPelsWidth, 0u);
  EXPECT_EQ(labels(DeviceCatalogue.devices[0]), (std::vector<std::string>{"800x600x16"}));
  EXPECT_EQ(DeviceCatalogue.devices[0].defaultMode, 0);
}

// ---- records -----------------------------------------------------------------------------

TEST_F(Catalogue, DriversKeepTheirGuidOrAllZeroForThePrimary) {
  pt::ScriptedDriver primary = driverWithModes({{640, 480, 16}});
  pt::ScriptedDriver second = primary;
  second.hasGuid = true;
  second.guid = guidNumbered(2);
  build({primary, second});
  ASSERT_EQ(DeviceCatalogue.driverCount, 2);
  EXPECT_TRUE(DeviceCatalogue.drivers[0].guid == GUID{});
  EXPECT_TRUE(DeviceCatalogue.drivers[1].guid == guidNumbered(2));
  EXPECT_EQ(DeviceCatalogue.drivers[1].hardwareCaps.dwSize, sizeof(DDCAPS));
  EXPECT_EQ(DeviceCatalogue.drivers[1].emulationCaps.dwVidMemFree, 512 * MiB);
  EXPECT_EQ(DeviceCatalogue.devices[1].driverIndex, 1);
}

// driverIndex counts stored records, not enumerated drivers: the good driver is enumerated second
// but becomes record 0, and its device must point there.
TEST_F(Catalogue, DriverThatCannotBeOpenedLeavesNoRecord) {
  pt::ScriptedDriver broken = driverWithModes({{640, 480, 16}});
  broken.opens = false;
  broken.hasGuid = true;
  broken.guid = guidNumbered(1);
  broken.name = "broken";
  pt::ScriptedDriver good = driverWithModes({{640, 480, 16}});
  good.hasGuid = true;
  good.guid = guidNumbered(2);
  good.name = "good";
  build({broken, good});
  ASSERT_EQ(DeviceCatalogue.driverCount, 1);
  EXPECT_STREQ(DeviceCatalogue.drivers[0].name, "good");
  ASSERT_EQ(DeviceCatalogue.deviceCount, 1);
  EXPECT_EQ(DeviceCatalogue.devices[0].driverIndex, 0);
}

// Unlike a driver that cannot be opened, this one keeps its record and takes index 0, so the first
// device in the catalogue points to driver 1.
TEST_F(Catalogue, DriverWithoutDirect3DIsRecordedWithoutDevices) {
  pt::ScriptedDriver d = driverWithModes({{640, 480, 16}});
  d.hasDirect3D = false;
  pt::ScriptedDriver second = driverWithModes({{640, 480, 16}});
  second.hasGuid = true;
  second.guid = guidNumbered(2);
  build({d, second});
  EXPECT_EQ(DeviceCatalogue.driverCount, 2);
  ASSERT_EQ(DeviceCatalogue.deviceCount, 1);
  EXPECT_EQ(DeviceCatalogue.devices[0].driverIndex, 1);
}

// The text runs through the alphabet, so a copy from a wrong offset shows. Reading the fields as
// std::string also relies on the terminator after the 49 characters.
TEST_F(Catalogue, LongTextsAreCutTo49Characters) {
  std::string sixty(60, 'x');
  for (int i = 0; i < 60; ++i) sixty[i] = static_cast<char>('A' + i % 26);
  pt::ScriptedDriver d = driverWithModes({{640, 480, 16}});
  d.name = d.description = sixty;
  d.devices[0].name = d.devices[0].description = sixty;
  build({d});
  std::string cut = sixty.substr(0, 49);
  EXPECT_EQ(std::string(DeviceCatalogue.drivers[0].name), cut);
  EXPECT_EQ(std::string(DeviceCatalogue.drivers[0].description), cut);
  EXPECT_EQ(std::string(DeviceCatalogue.devices[0].name), cut);
  EXPECT_EQ(std::string(DeviceCatalogue.devices[0].description), cut);
}

// The three devices are an emulation whose hardware claims must be ignored, a hardware device
// whose flags come from its hardware description, and a plain RGB emulation.
TEST_F(Catalogue, FlagsComeFromTheHardwareDescriptionOnlyForHardwareDevices) {
  pt::ScriptedDevice software = pt::rampEmulationDevice();
  // A hardware description with colour model 0 is ignored, whatever else it claims.
  software.hardware.dwDeviceZBufferBitDepth = DDBD_16;
  software.hardware.dpcTriCaps.dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE;
  // With the emulation's own values cleared, a 1 in the first row of results could only come from
  // the hardware description.
  software.emulation.dwDeviceZBufferBitDepth = 0;
  software.emulation.dpcTriCaps.dwTextureCaps = 0;
  pt::ScriptedDevice hardware;
  hardware.name = "hardware";
  hardware.hardware = pt::rgbEmulationDevice().emulation;
  hardware.hardware.dwDeviceZBufferBitDepth = DDBD_24;
  hardware.emulation.dwSize = sizeof(D3DDEVICEDESC);
  pt::ScriptedDriver d = driverWithModes({{640, 480, 16}});
  d.devices = {software, hardware, pt::rgbEmulationDevice()};
  build({d});
  ASSERT_EQ(DeviceCatalogue.deviceCount, 3);
  struct Expect {
    int isHardware, isRgb, hasZBuffer, hasPerspectiveTexturing;
  } expected[] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {0, 1, 1, 1}};
  for (int i = 0; i < 3; ++i) {
    const DeviceRecord& r = DeviceCatalogue.devices[i];
    EXPECT_EQ(r.isHardware, expected[i].isHardware) << i;
    EXPECT_EQ(r.isRgb, expected[i].isRgb) << i;
    EXPECT_EQ(r.hasZBuffer, expected[i].hasZBuffer) << i;
    EXPECT_EQ(r.hasPerspectiveTexturing, expected[i].hasPerspectiveTexturing) << i;
  }
  // DDBD_24 was put in the hardware description alone, so this shows which of the two was copied
  // into the record.
  EXPECT_EQ(DeviceCatalogue.devices[1].deviceDesc.dwDeviceZBufferBitDepth, DDBD_24);
}

TEST_F(Catalogue, ModeRecordKeepsTheDescriptionAndLabel) {
  build({driverWithModes({{1024, 768, 16, 2048}})});
  const DisplayModeRecord& m = DeviceCatalogue.devices[0].modes[0];
  EXPECT_EQ(m.width, 1024);
  EXPECT_EQ(m.height, 768);
  EXPECT_EQ(m.bitsPerPixel, 16);
  EXPECT_EQ(m.surfaceDesc.dwSize, sizeof(DDSURFACEDESC));
  EXPECT_EQ(m.surfaceDesc.lPitch, 2048);
  // 0x07E0 is the green mask of the 5-6-5 layout: the pixel format is kept along with the size and
  // pitch.
  EXPECT_EQ(m.surfaceDesc.ddpfPixelFormat.dwGBitMask, 0x07E0u);
  EXPECT_STREQ(m.label, "1024x768x16");
  EXPECT_EQ(DeviceCatalogue.desktopMode.dmSize, sizeof(DEVMODEA));
}

// ---- limits ------------------------------------------------------------------------------

TEST_F(Catalogue, AtMostTenDrivers) {
  // Twelve are offered, and GUID 9 in slot 9 shows that the first ten are kept. They carry no
  // devices, so the device limit plays no part.
  std::vector<pt::ScriptedDriver> drivers;
  for (int i = 0; i < 12; ++i) {
    pt::ScriptedDriver d = driverWithModes({{640, 480, 16}});
    d.hasGuid = true;
    d.guid = guidNumbered(i);
    d.devices.clear();
    drivers.push_back(d);
  }
  build(drivers);
  EXPECT_EQ(DeviceCatalogue.driverCount, 10);
  EXPECT_TRUE(DeviceCatalogue.drivers[9].guid == guidNumbered(9));
}

// Of 4 x 11 = 44 devices the first two drivers fill 22 slots and the third adds 8 to reach 30, so
// device 29 belongs to driver 2. The last one accepted still gets its mode.
TEST_F(Catalogue, AtMostThirtyDevicesOverAllDrivers) {
  std::vector<pt::ScriptedDriver> drivers;
  for (int i = 0; i < 4; ++i) {
    pt::ScriptedDriver d = driverWithModes({{640, 480, 16}});
    d.hasGuid = true;
    d.guid = guidNumbered(i);
    d.devices.assign(11, pt::rgbEmulationDevice());
    drivers.push_back(d);
  }
  build(drivers);
  EXPECT_EQ(DeviceCatalogue.driverCount, 4);  // drivers go on being recorded
  EXPECT_EQ(DeviceCatalogue.deviceCount, 30);
  EXPECT_EQ(DeviceCatalogue.devices[29].driverIndex, 2);
  EXPECT_EQ(DeviceCatalogue.devices[29].modeCount, 1);
}

// The cut comes before the sort. Widths are enumerated from 640 to 889, the first 200 end at 640 +
// 199 = 839, and sorting then puts 839 first. Sorting before the cut would have kept 889.
TEST_F(Catalogue, AtMostTwoHundredModesPerDeviceKeepingTheFirstEnumerated) {
  std::vector<pt::ScriptedMode> modes;
  for (int i = 0; i < 250; ++i) modes.push_back({640 + i, 480, 16});
  build({driverWithModes(modes)});
  const DeviceRecord& device = DeviceCatalogue.devices[0];
  EXPECT_EQ(device.modeCount, 200);
  EXPECT_EQ(device.modes[0].width, 839);  // the largest of the first 200
  EXPECT_EQ(device.modes[199].width, 640);
}

// ---- the platform's own drivers ----------------------------------------------------------

TEST_F(Catalogue, HostDisplayGivesRgbAndRampDevicesWithEveryResolutionAtThreeDepths) {
  // No drivers are scripted, so the platform makes its own from this display. Three resolutions at
  // three depths give nine modes, and the too narrow 320x200 takes three away, leaving six for
  // each device.
  pt::ScriptedDisplay display;
  display.desktop = {1024, 768, 32, 60};
  display.resolutions = {{1024, 768, 32, 60}, {800, 600, 32, 60}, {320, 200, 32, 60}};
  pt::scriptDisplays({display});
  ASSERT_EQ(BuildDeviceCatalogue(), 1);
  ASSERT_EQ(DeviceCatalogue.driverCount, 1);
  EXPECT_TRUE(DeviceCatalogue.drivers[0].guid == GUID{});
  EXPECT_EQ(DeviceCatalogue.drivers[0].hardwareCaps.dwVidMemFree, 0u);
  EXPECT_EQ(DeviceCatalogue.drivers[0].emulationCaps.dwVidMemFree, 512 * MiB);
  ASSERT_EQ(DeviceCatalogue.deviceCount, 2);
  EXPECT_STREQ(DeviceCatalogue.devices[0].name, "RGB Emulation");
  EXPECT_STREQ(DeviceCatalogue.devices[1].name, "Ramp Emulation");
  EXPECT_TRUE(DeviceCatalogue.devices[0].guid == IID_IDirect3DRGBDevice);
  EXPECT_TRUE(DeviceCatalogue.devices[1].guid == IID_IDirect3DRampDevice);
  EXPECT_EQ(DeviceCatalogue.devices[0].isRgb, 1);
  EXPECT_EQ(DeviceCatalogue.devices[1].isRgb, 0);
  for (int i = 0; i < 2; ++i) {
    const DeviceRecord& device = DeviceCatalogue.devices[i];
    EXPECT_EQ(device.isHardware, 0);
    EXPECT_EQ(device.hasZBuffer, 1);
    EXPECT_EQ(device.hasPerspectiveTexturing, 1);
    EXPECT_EQ(labels(device), (std::vector<std::string>{"1024x768x16", "1024x768x24", "1024x768x32", "800x600x16",
                                                        "800x600x24", "800x600x32"}));
    EXPECT_STREQ(device.modes[device.defaultMode].label, "1024x768x32");
  }
}

// Calls BuildDeviceCatalogue directly, because build() asserts an answer of 1. The fault hits the
// first enumeration call, so the scripted driver must not be counted.
TEST_F(Catalogue, FailedDriverEnumerationAnswersZero) {
  pt::scriptDrivers({driverWithModes({{640, 480, 16}})});
  pt::failCall("DirectDrawEnumerateA", 1, DDERR_GENERIC);
  EXPECT_EQ(BuildDeviceCatalogue(), 0);
  EXPECT_EQ(DeviceCatalogue.driverCount, 0);
}

// Compares with the count taken beforehand, so objects that already existed do not matter; the
// report is printed only on a mismatch.
TEST_F(Catalogue, NoDirectDrawObjectIsLeftOpen) {
  int before = pt::liveObjectsTotal();
  build({driverWithModes({{640, 480, 16}}), driverWithModes({{800, 600, 16}})});
  EXPECT_EQ(pt::liveObjectsTotal(), before) << pt::liveObjectsReport();
}

}  // namespace
