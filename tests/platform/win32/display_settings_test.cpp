// EnumDisplaySettingsA within dmSize, scripted displays, the desktop depth GDI reports.
#include <cstring>

#include "platform/win32/bridge.h"
#include "tests/platform/win32/window_fixture.h"

namespace {

using namespace wintest;

// Checks what the display queries answer for two scripted displays, and for the dummy host once
// the script is cleared. Set-up installs the displays before each test: the first runs at
// 1280x1024 in 16 bits and lists two modes, the second at 800x600 in 32 bits with one. The tests
// read the same desktop through EnumDisplaySettingsA, the bridge and the device context, so the
// three must agree.
class DisplaySettingsTest : public WindowSystemTest {
 protected:
  void SetUp() override {
    WindowSystemTest::SetUp();
    platform::testing::scriptDisplays({{{1280, 1024, 16, 75}, {{640, 480, 16, 60}, {1280, 1024, 16, 75}}},
                                       {{800, 600, 32, 60}, {{800, 600, 32, 60}}}});
  }
};

TEST_F(DisplaySettingsTest, CurrentSettingsFillTheDisplayFieldsAndNothingFromDmSizeOn) {
  struct Row {
    WORD dmSize;
    bool frequencyWritten;
  };
  // dmDisplayFrequency takes up bytes 120 to 123. A dmSize of 124 just covers it, while 122 cuts
  // it in half, and then none of it may be written.
  for (Row row : {Row{148, true}, Row{124, true}, Row{122, false}}) {
    SCOPED_TRACE(row.dmSize);
    // The 16 spare bytes and the 0xCD fill make a write past dmSize visible, even one past the
    // whole structure.
    alignas(DEVMODEA) std::uint8_t bytes[sizeof(DEVMODEA) + 16];
    std::memset(bytes, 0xCD, sizeof bytes);
    auto* dm = reinterpret_cast<DEVMODEA*>(bytes);
    dm->dmSize = row.dmSize;
    // The fill would otherwise stand here as a huge driver area.
    dm->dmDriverExtra = 0;
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, dm));
    EXPECT_EQ(dm->dmPelsWidth, 1280u);
    EXPECT_EQ(dm->dmPelsHeight, 1024u);
    EXPECT_EQ(dm->dmBitsPerPel, 16u);
    EXPECT_EQ(dm->dmFields, DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY);
    // An untouched field still holds 0xCDCDCDCD, which is not 75. dmFields names the frequency in
    // either case.
    EXPECT_EQ(dm->dmDisplayFrequency == 75u, row.frequencyWritten);
    for (size_t i = row.dmSize; i < sizeof bytes; ++i) ASSERT_EQ(bytes[i], 0xCD) << "byte " << i;
    for (size_t i = 0; i < 36; ++i) ASSERT_EQ(bytes[i], 0xCD) << "byte " << i;  // the device name stays
  }
}

TEST_F(DisplaySettingsTest, RejectsWhatItCannotAnswer) {
  DEVMODEA dm{};
  dm.dmSize = sizeof dm;
  EXPECT_FALSE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, nullptr));
  EXPECT_FALSE(EnumDisplaySettingsA("\\\\.\\DISPLAY9", ENUM_CURRENT_SETTINGS, &dm));
  // Mode numbers start at 0, so 1 is the last of the two listed modes and 2 ends the enumeration.
  EXPECT_TRUE(EnumDisplaySettingsA(nullptr, 1, &dm));
  EXPECT_EQ(dm.dmPelsWidth, 1280u);
  EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 2, &dm));
}

TEST_F(DisplaySettingsTest, BridgeAndDeviceCapsFollowTheScriptedDesktop) {
  EXPECT_EQ(win32::displayCount(), 2);
  EXPECT_EQ(win32::desktopMode(1).width, 800);
  EXPECT_EQ(win32::displayResolutions(0).size(), 2u);
  HWND w = shown();
  HDC dc = GetDC(w);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1280);
  EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
  ReleaseDC(w, dc);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
}

TEST_F(DisplaySettingsTest, TheDummyHostReportsItsOneFourByteMode) {
  // This undoes what set-up scripted, and must come before the first query and before the window
  // is made.
  platform::testing::clearScriptedDisplays();
  ASSERT_GE(win32::displayCount(), 1);
  win32::DisplayMode desk = win32::desktopMode(0);
  EXPECT_EQ(desk.width, 1024);
  EXPECT_EQ(desk.height, 768);
  EXPECT_EQ(desk.bitsPerPixel, 32);
  auto modes = win32::displayResolutions(0);
  ASSERT_EQ(modes.size(), 1u);
  HWND w = shown();
  HDC dc = GetDC(w);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  ReleaseDC(w, dc);
}

}  // namespace
