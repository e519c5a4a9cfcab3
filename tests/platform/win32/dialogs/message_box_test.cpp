// MessageBoxA: captured texts, the keys that close it, the pending-quit rule, the owner.
#include "tests/platform/win32/window_fixture.h"

namespace {

using namespace wintest;
using platform::testing::HidKey;

class MessageBoxTest : public WindowSystemTest {};

TEST_F(MessageBoxTest, UnansweredHeadlessBoxIsShownCapturedAndConfirmed) {
  // No key is posted beforehand, so the box gets as far as being painted, which is why a picture
  // exists to probe, and the call still returns IDOK by itself.
  int result = MessageBoxA(nullptr, CP1251("Ошибка создания окна."), CP1251("Ошибка"), MB_OK | MB_ICONERROR);
  EXPECT_EQ(result, IDOK);
  auto boxes = platform::testing::messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, CP1251("Ошибка"));
  EXPECT_EQ(boxes[0].text, CP1251("Ошибка создания окна."));
  EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONERROR);
  const auto& p = boxes[0].picture;
  // Fatal on purpose: the pixel probes below need a picture of real size.
  ASSERT_GT(p.width, 100);
  platform::testing::writePng(::testing::TempDir() + "message_box.png", p);
  EXPECT_EQ(p.at(p.width - 2, 2), 0xD4D0C8u);        // face colour
  // Both icon probes share x = 27. At y = 15 the pixel is still in the red above the cross; at y =
  // 27 it is on the cross.
  EXPECT_EQ(p.at(11 + 16, 11 + 4), 0xE42020u);        // the red disc of the icon
  EXPECT_EQ(p.at(11 + 16, 11 + 16), 0xFFFFFFu);       // its white cross
}

// Its client area is the laid-out one whatever frame a window manager puts round it, or
// none when no manager runs.
TEST_F(MessageBoxTest, ClientAreaKeepsItsLayoutInAnyFrame) {
  // Each RECT holds border thicknesses, not a position: {1, 20, 1, 1} is 20 pixels on top and 1 on
  // the other sides, and all zeros stands for no frame.
  const RECT frames[] = {{0, 0, 0, 0}, {1, 20, 1, 1}, {3, 22, 3, 3}};
  std::vector<std::pair<int, int>> sizes;
  for (const RECT& frame : frames) {
    platform::testing::scriptFrames([frame](DWORD, DWORD) { return frame; });
    // Drops the previous pass's capture, so boxes[0] is the box just shown and the count stays 1.
    platform::testing::clearMessageBoxes();
    MessageBoxA(nullptr, CP1251("Ошибка создания окна."), CP1251("Ошибка"), MB_OK | MB_ICONERROR);
    auto boxes = platform::testing::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    sizes.emplace_back(boxes[0].picture.width, boxes[0].picture.height);
  }
  // Comparing both others with the last size proves all three equal.
  EXPECT_EQ(sizes[0], sizes[2]);
  EXPECT_EQ(sizes[1], sizes[2]);
}

TEST_F(MessageBoxTest, KeysAndClosingAnswerOk) {
  struct Row {
    const char* name;
    std::vector<std::pair<int, bool>> keys;
  };
  // Enter, Escape and Alt+F4 answer on the press alone, so no release is posted for them; Space is
  // given as a press and a release, like a button click.
  const Row rows[] = {
      {"Enter", {{HidKey::Enter, true}}},
      {"Escape", {{HidKey::Escape, true}}},
      {"Space", {{HidKey::Space, true}, {HidKey::Space, false}}},
      {"Alt+F4", {{HidKey::LeftAlt, true}, {HidKey::F4, true}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Every row needs a fresh start, or the boxes captured for earlier rows would break the count
    // of 1 below.
    platform::testing::resetWindowSystem();
    // The keys must be queued before the call, because MessageBoxA does not return until the box
    // is answered.
    for (auto [key, down] : row.keys) platform::testing::postKey(key, down);
    EXPECT_EQ(MessageBoxA(nullptr, "text", nullptr, MB_OK), IDOK);
    auto boxes = platform::testing::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // A null caption is replaced by "Error".
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_TRUE(boxes[0].picture.pixels.empty());  // answered before it was ever painted
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));  // the keys were the box's
  }
}

TEST_F(MessageBoxTest, PendingQuitClosesTheBoxAtOnceAndIsPostedAgain) {
  PostQuitMessage(9);
  // The result is 0, not IDOK, so a caller can tell that nobody answered. The quit message must
  // survive with its exit code 9, or the program's own loop would never end.
  EXPECT_EQ(MessageBoxA(nullptr, CP1251("Ошибка создания окна."), CP1251("Ошибка"), MB_OK | MB_ICONERROR), 0);
  auto boxes = platform::testing::messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].picture.pixels.empty());
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 9u);
}

TEST_F(MessageBoxTest, QuitPostedWhileTheBoxRunsEndsItToo) {
  HWND w = shown();
  // Still queued when the box opens, so the quit is not pending at the start: the box's own loop
  // has to dispatch this message to w, whose hook then posts the quit with code 2.
  PostMessageA(w, WM_USER, 0, 0);
  hook() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_USER) PostQuitMessage(2);
    return false;
  };
  MessageBoxA(nullptr, "x", "y", MB_OK);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 2u);
}

TEST_F(MessageBoxTest, OtherWindowsKeepTheirMessagesAndAnOwnerIsDisabledMeanwhile) {
  HWND w = shown();
  PostMessageA(w, WM_USER + 5, 0, 0);
  platform::testing::postKey(HidKey::Enter, true);
  MessageBoxA(w, "owned", "box", MB_OK);
  // 0x0405 is WM_USER + 5, that is 0x0400 + 5. Its place between the two WM_ENABLE entries shows
  // that the owner still receives posted messages while it is disabled, and that it is enabled
  // again before the call returns.
  std::vector<std::string> expected = {"WM_ENABLE 0", "0x0405", "WM_ENABLE 1"};
  std::vector<std::string> seen;
  for (const std::string& s : trace())
    if (s == "WM_ENABLE 0" || s == "WM_ENABLE 1" || s == "0x0405") seen.push_back(s);
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(IsWindowEnabled(w));
}

TEST_F(MessageBoxTest, ActivationReturnsToTheWindowThatHadItAndTheAppStaysActive) {
  HWND w = shown();
  MessageBoxA(nullptr, "x", "y", MB_OK);
  std::vector<std::string> activation;
  // A prefix test, so an entry starting with WM_ACTIVATEAPP would be collected too and break the
  // exact list below; that is how the test sees that the application stays active.
  for (const std::string& s : trace())
    if (s.rfind("WM_ACTIVATE", 0) == 0) activation.push_back(s);
  EXPECT_EQ(activation, (std::vector<std::string>{"WM_ACTIVATE 0", "WM_ACTIVATE 1"}));
  EXPECT_EQ(GetActiveWindow(), w);
}

TEST_F(MessageBoxTest, LongTextWrapsIntoSeveralLines) {
  std::string text;
  // Six bytes a turn in code page 1251, 180 in all: too long for one line within the width limit
  // checked below.
  for (int i = 0; i < 30; ++i) text += CP1251("слово ");
  MessageBoxA(nullptr, CP1251("слово"), "one line", MB_OK);
  MessageBoxA(nullptr, text.c_str(), "wrap", MB_OK);
  // Captures are kept in call order: 0 is the single word, 1 the wrapped text, 2 the two lines, 3
  // the same two lines with a closing break.
  auto one = platform::testing::messageBoxes().at(0).picture;
  auto p = platform::testing::messageBoxes().at(1).picture;
  EXPECT_LT(p.width, 520);
  EXPECT_GT(p.height, one.height);
  MessageBoxA(nullptr, CP1251("Файл\r\nОшибка"), "two lines", MB_OK);
  MessageBoxA(nullptr, CP1251("Файл\r\nОшибка\r\n"), "closing break", MB_OK);
  // A line break at the very end adds no empty line, so both boxes are equally high.
  EXPECT_EQ(platform::testing::messageBoxes().at(3).picture.height, platform::testing::messageBoxes().at(2).picture.height);
  platform::testing::writePng(::testing::TempDir() + "message_box_wrapped.png", p);
}

}  // namespace
