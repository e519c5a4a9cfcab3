// The host layer: font matching and metrics, glyph rendering modes, scripted events,
// presentation with the aspect kept.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <set>

#include "platform/host/host.h"

namespace {

// A positive size asks for the whole cell height, so ascent and descent must add up to exactly 16.
TEST(HostFonts, SystemSubstituteHasASixteenPixelCellAndHardEdges) {
  int font = host::openFont("sans-serif", 16, true, false);
  ASSERT_NE(font, 0);
  host::FontMetrics m = host::fontMetrics(font);
  EXPECT_EQ(m.height, 16);
  EXPECT_EQ(m.ascent + m.descent, 16);
  EXPECT_GT(m.averageWidth, 4);
  EXPECT_LT(m.averageWidth, 12);
  std::set<int> levels;
  for (char32_t c : {U'F', U'P', U'S', U'8', U'Ж'}) {
    const host::Glyph& g = host::glyph(font, c);
    EXPECT_GT(g.advance, 0);
    EXPECT_LE(g.top, m.ascent) << static_cast<int>(c);
    // Rows below the baseline number height minus top. One row beyond the descent is tolerated,
    // while nothing may rise above the ascent.
    EXPECT_LE(g.height - g.top, m.descent + 1) << static_cast<int>(c);
    levels.insert(g.coverage.begin(), g.coverage.end());
  }
  // The set gathers the coverage of five glyphs, one of them Cyrillic. A single smoothed pixel
  // would add a third level, and blank glyphs would leave 255 out.
  EXPECT_EQ(levels, (std::set<int>{0, 255}));
}

// A negative size gives the character height without the extra leading, so -13 may yield a cell of
// 13 to 18 pixels. The family need not be the one asked for, only non-empty.
TEST(HostFonts, NamedFamilyFallsBackToWhatFontconfigOffers) {
  int font = host::openFont("Verdana", -13, false, true);
  ASSERT_NE(font, 0);
  host::FontMetrics m = host::fontMetrics(font);
  EXPECT_FALSE(m.family.empty());
  EXPECT_GE(m.height, 13);
  EXPECT_LE(m.height, 18);
  EXPECT_EQ(host::openFont("Verdana", -13, false, true), font);  // cached
  EXPECT_NE(host::openFont("Verdana", -13, true, true), font);
  std::set<int> levels;
  const host::Glyph& g = host::glyph(font, U'a');
  levels.insert(g.coverage.begin(), g.coverage.end());
  EXPECT_GT(levels.size(), 2u);  // anti-aliased
  // Size zero is refused with 0, the value that stands for no font.
  EXPECT_EQ(host::openFont("Verdana", 0, false, true), 0);
}

TEST(HostEvents, ScriptedEventsComeFirstAndInOrder) {
  host::start();
  host::Event e;
  // Whatever start-up queued is drained first, so the keys read later are the scripted ones.
  while (host::pollEvent(e)) {
  }
  for (int key : {4, 5, 6}) {
    host::Event k;
    k.type = host::EventType::KeyDown;
    k.key = key;
    host::postScriptedEvent(k);
  }
  std::vector<int> keys;
  while (host::pollEvent(e))
    if (e.type == host::EventType::KeyDown) keys.push_back(e.key);
  EXPECT_EQ(keys, (std::vector<int>{4, 5, 6}));
  EXPECT_TRUE(host::headless());
}

TEST(HostEvents, AWarpsOwnMotionIsNotReported) {
  host::WindowDesc desc;
  desc.width = desc.height = 100;
  int window = host::createWindow(desc);
  ASSERT_NE(window, 0);
  host::Event e;
  // Creating the window may queue events of its own; they are drained so that only motion caused
  // by the warp could be counted.
  while (host::pollEvent(e)) {
  }
  host::warpMouse(window, 30, 40);
  int motions = 0;
  while (host::pollEvent(e)) motions += e.type == host::EventType::MouseMotion;
  EXPECT_EQ(motions, 0);
  host::destroyWindow(window);
}

TEST(HostWindows, PresentCopiesOrLetterboxes) {
  host::WindowDesc desc;
  desc.width = 4;
  desc.height = 4;
  int window = host::createWindow(desc);
  ASSERT_NE(window, 0);
  std::vector<std::uint32_t> same(16, 0x112233);
  host::present(window, core::PixelBuffer{reinterpret_cast<std::uint8_t*>(same.data()), 4, 4, 16,
                                          core::PixelFormat::Xrgb8888});
  int w = 0, h = 0;
  auto shown = host::readBack(window, &w, &h);
  ASSERT_EQ(w * h, 16);
  // Index 5 is row 1, column 1 of the 4 by 4 picture, which also shows that the 16-byte pitch was
  // followed.
  EXPECT_EQ(shown[5] & 0xFFFFFF, 0x112233u);

  std::vector<std::uint32_t> wide(2, 0xFFFFFF);  // 2 x 1 into 4 x 4: bars above and below
  host::present(window, core::PixelBuffer{reinterpret_cast<std::uint8_t*>(wide.data()), 2, 1, 8,
                                          core::PixelFormat::Xrgb8888});
  shown = host::readBack(window, &w, &h);
  // The 2 by 1 picture doubles to 4 by 2 and is centred, filling rows 1 and 2. The four checks run
  // down the diagonal: black, white, white, black.
  EXPECT_EQ(shown[0] & 0xFFFFFF, 0u);
  EXPECT_EQ(shown[4 + 1] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(shown[8 + 2] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(shown[12 + 3] & 0xFFFFFF, 0u);
  host::destroyWindow(window);
}

// SIGTERM and SIGINT: the first becomes one event, the second ends the process by that
// signal. Each case runs in a child process, which the signals would otherwise end.
struct TerminationCase {
  const char* name;
  int signal;
};

// The test name suffix is taken from this output, so a case name must be unique and made of
// characters allowed in a test name.
void PrintTo(const TerminationCase& c, std::ostream* os) { *os << c.name; }

class HostTermination : public ::testing::TestWithParam<TerminationCase> {};

// Empties the queue while counting, so a second call sees only what arrived after the first.
int terminationEvents() {
  int n = 0;
  host::Event e;
  while (host::pollEvent(e)) n += e.type == host::EventType::TerminationRequested;
  return n;
}

// Exit code 7 marks success, so an ordinary exit or a failed start cannot pass for it. The second
// count must be zero: one signal is not reported twice.
TEST_P(HostTermination, FirstRequestIsOneEvent) {
  int signal = GetParam().signal;
  EXPECT_EXIT(
      {
        host::start();
        std::raise(signal);
        int first = terminationEvents();
        int later = terminationEvents();
        std::_Exit(first == 1 && later == 0 ? 7 : 1);
      },
      ::testing::ExitedWithCode(7), "");
}

// Reaching the exit with code 1 means the process outlived the second signal, and the test fails.
// The poll after it leaves room for the host to act on the signal while polling.
TEST_P(HostTermination, SecondRequestEndsTheProcessBySignal) {
  int signal = GetParam().signal;
  EXPECT_EXIT(
      {
        host::start();
        std::raise(signal);
        terminationEvents();
        std::raise(signal);
        terminationEvents();
        std::_Exit(1);
      },
      ::testing::KilledBySignal(signal), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, HostTermination,
                         ::testing::Values(TerminationCase{"Term", SIGTERM}, TerminationCase{"Interrupt", SIGINT}),
                         ::testing::PrintToStringParamName());

}  // namespace
