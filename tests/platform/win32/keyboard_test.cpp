// Key messages: virtual key and lParam bits per physical key, system keys, and the
// characters TranslateMessage makes.
#include "tests/platform/win32/window_fixture.h"

namespace {

using namespace wintest;
using platform::testing::HidKey;
using platform::testing::postKey;

// Posts physical keys to a shown window and checks the messages that come out of the queue, the
// characters made from them and the key state left behind. Tables list key sequences with their
// expected result, and each row starts from a reset window system so that no key stays held from
// the row before. Tests of the raw key messages pump with false and look at the messages taken;
// tests of characters pump with true and read the trace of the window procedure.
struct Press {
  int key;
  bool down;
  bool repeat = false;
};

// The lParam holds the repeat count in the low 16 bits, the scan code in bits 16 to 23, the
// extended key in bit 24, Alt held in bit 29, the previous state in bit 30 and the release in bit
// 31. For example, 0xE01E0001 is scan code 1E released with Alt held: bits 29, 30 and 31 are set.
struct KeyRow {
  const char* name;
  std::vector<Press> presses;
  UINT message;  // of the last key message
  WPARAM vk;
  std::uint32_t lParam;
};

class KeyboardTest : public WindowSystemTest {};

TEST_F(KeyboardTest, KeyMessagesCarryTheVirtualKeyAndTheDocumentedBits) {
  // Some rows pin exceptions. F10 is a system key without Alt, so bit 29 stays clear. Releasing
  // Alt gives WM_SYSKEYUP when it was pressed alone, but WM_KEYUP once another key came between.
  // Right Shift has its own scan code, 36, and no extended bit, while right Ctrl has the bit.
  const KeyRow rows[] = {
      {"first press", {{HidKey::A, true}}, WM_KEYDOWN, 'A', 0x001E0001},
      {"auto-repeat", {{HidKey::A, true}, {HidKey::A, true, true}}, WM_KEYDOWN, 'A', 0x401E0001},
      {"release", {{HidKey::A, true}, {HidKey::A, false}}, WM_KEYUP, 'A', 0xC01E0001},
      {"Alt+key", {{HidKey::LeftAlt, true}, {HidKey::A, true}}, WM_SYSKEYDOWN, 'A', 0x201E0001},
      {"Alt+key release", {{HidKey::LeftAlt, true}, {HidKey::A, true}, {HidKey::A, false}}, WM_SYSKEYUP, 'A', 0xE01E0001},
      {"Alt alone released", {{HidKey::LeftAlt, true}, {HidKey::LeftAlt, false}}, WM_SYSKEYUP, VK_MENU, 0xC0380001},
      {"Alt released after a key", {{HidKey::LeftAlt, true}, {HidKey::A, true}, {HidKey::LeftAlt, false}}, WM_KEYUP,
       VK_MENU, 0xC0380001},
      {"F10 alone", {{HidKey::F10, true}}, WM_SYSKEYDOWN, VK_F10, 0x00440001},
      {"arrow of the separate block", {{HidKey::Right, true}}, WM_KEYDOWN, VK_RIGHT, 0x014D0001},
      {"right Ctrl", {{HidKey::RightCtrl, true}}, WM_KEYDOWN, VK_CONTROL, 0x011D0001},
      {"right Shift", {{HidKey::RightShift, true}}, WM_KEYDOWN, VK_SHIFT, 0x00360001},
      {"keypad Enter", {{HidKey::KeypadEnter, true}}, WM_KEYDOWN, VK_RETURN, 0x011C0001},
      {"keypad /", {{HidKey::KeypadDivide, true}}, WM_KEYDOWN, VK_DIVIDE, 0x01350001},
      {"Escape", {{HidKey::Escape, true}}, WM_KEYDOWN, VK_ESCAPE, 0x00010001},
      {"Pause", {{HidKey::Pause, true}}, WM_KEYDOWN, VK_PAUSE, 0x00450001},
      {"digit", {{HidKey::Digit1, true}}, WM_KEYDOWN, '1', 0x00020001},
  };
  for (const KeyRow& row : rows) {
    SCOPED_TRACE(row.name);
    platform::testing::resetWindowSystem();
    // The reset also drops what the fixture prepared, so its set-up runs again before a window is
    // shown.
    SetUp();
    shown();
    for (const Press& p : row.presses) postKey(p.key, p.down, p.repeat);
    auto taken = pump(false);
    // One message for each press: no characters may be mixed in, or the last message would not be
    // the key's.
    ASSERT_EQ(taken.size(), row.presses.size());
    EXPECT_EQ(taken.back().message, row.message);
    EXPECT_EQ(taken.back().wParam, row.vk);
    // LPARAM is signed and may be 64 bits wide; the cast keeps the 32 bits the table spells out,
    // even when bit 31 is set.
    EXPECT_EQ(static_cast<std::uint32_t>(taken.back().lParam), row.lParam);
  }
}

TEST_F(KeyboardTest, KeypadWithNumLockOffGivesNavigationKeysWithoutExtendedBit) {
  shown();
  // The clear extended bit is what tells this Home from the one in the separate block, as both
  // give VK_HOME.
  postKey(HidKey::Keypad7, true, false, false, /*numLock=*/false);
  auto taken = pump(false);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].wParam, static_cast<WPARAM>(VK_HOME));
  EXPECT_EQ(static_cast<std::uint32_t>(taken[0].lParam), 0x00470001u);
}

TEST_F(KeyboardTest, WithoutFocusKeysReachTheActiveWindowAsSystemKeys) {
  HWND w = shown();
  // The window stays active but no longer has the focus, which turns plain keys into system key
  // messages.
  SetFocus(nullptr);
  postKey(HidKey::A, true);
  postKey(HidKey::A, false);
  auto taken = pump(false);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].hwnd, w);
  EXPECT_EQ(taken[0].message, WM_SYSKEYDOWN);
  EXPECT_EQ(static_cast<std::uint32_t>(taken[0].lParam), 0x001E0001u);  // no Alt, no context bit
  EXPECT_EQ(taken[1].message, WM_SYSKEYUP);
}

// The held keys go down first and are not released; the key itself is pressed and released.
// Character codes are in hexadecimal.
struct CharRow {
  const char* name;
  std::vector<int> held;
  int key;
  bool capsLock;
  std::vector<std::string> chars;  // character messages, in order
};

TEST_F(KeyboardTest, TranslateMessageMakesCharactersOnlyForCharacterKeys) {
  // Ctrl with a letter gives its place in the alphabet: Z is the 26th, so 1A. Caps Lock and Shift
  // together cancel out, giving the small letter 61. Rows with an empty list expect no character
  // at all.
  const CharRow rows[] = {
      {"letter", {}, HidKey::A, false, {"WM_CHAR 61"}},
      {"Shift letter", {HidKey::LeftShift}, HidKey::A, false, {"WM_CHAR 41"}},
      {"Caps Lock letter", {}, HidKey::A, true, {"WM_CHAR 41"}},
      {"Caps Lock and Shift", {HidKey::RightShift}, HidKey::A, true, {"WM_CHAR 61"}},
      {"Ctrl+A", {HidKey::LeftCtrl}, HidKey::A, false, {"WM_CHAR 01"}},
      {"Ctrl+Z", {HidKey::RightCtrl}, HidKey::Z, false, {"WM_CHAR 1A"}},
      {"digit", {}, HidKey::Digit1, false, {"WM_CHAR 31"}},
      {"Shift digit", {HidKey::LeftShift}, HidKey::Digit1, false, {"WM_CHAR 21"}},
      {"Space", {}, HidKey::Space, false, {"WM_CHAR 20"}},
      {"Enter", {}, HidKey::Enter, false, {"WM_CHAR 0D"}},
      {"Escape", {}, HidKey::Escape, false, {"WM_CHAR 1B"}},
      {"Backspace", {}, HidKey::Backspace, false, {"WM_CHAR 08"}},
      {"Tab", {}, HidKey::Tab, false, {"WM_CHAR 09"}},
      {"minus", {}, HidKey::Minus, false, {"WM_CHAR 2D"}},
      {"Alt+letter", {HidKey::LeftAlt}, HidKey::A, false, {"WM_SYSCHAR 61"}},
      {"F1", {}, HidKey::F1, false, {}},
      {"arrow", {}, HidKey::Left, false, {}},
      {"Pause", {}, HidKey::Pause, false, {}},
      {"Shift alone", {}, HidKey::LeftShift, false, {}},
  };
  for (const CharRow& row : rows) {
    SCOPED_TRACE(row.name);
    platform::testing::resetWindowSystem();
    SetUp();
    shown();
    for (int k : row.held) postKey(k, true, false, row.capsLock);
    postKey(row.key, true, false, row.capsLock);
    postKey(row.key, false, false, row.capsLock);
    pump(true);
    std::vector<std::string> chars;
    for (const std::string& s : trace())
      if (s.rfind("WM_CHAR", 0) == 0 || s.rfind("WM_SYSCHAR", 0) == 0) chars.push_back(s);
    EXPECT_EQ(chars, row.chars);
  }
}

TEST_F(KeyboardTest, CharacterArrivesAfterItsKeyMessageAndRepeatsWithAutoRepeat) {
  shown();
  // All three keys are queued before the pump starts, yet each character must come out ahead of
  // the next key message.
  postKey(HidKey::B, true);
  postKey(HidKey::B, true, true);
  postKey(HidKey::B, false);
  pump(true);
  EXPECT_EQ(trace(), (std::vector<std::string>{"WM_KEYDOWN 42", "WM_CHAR 62", "WM_KEYDOWN 42", "WM_CHAR 62",
                                               "WM_KEYUP 42"}));
}

TEST_F(KeyboardTest, TranslateMessageAnswersForKeyMessagesOnly) {
  MSG key{};
  key.message = WM_KEYUP;
  key.wParam = 'A';
  // The answer is true for a release too, although a release makes no character.
  EXPECT_TRUE(TranslateMessage(&key));
  MSG other{};
  other.message = WM_MOUSEMOVE;
  EXPECT_FALSE(TranslateMessage(&other));
}

TEST_F(KeyboardTest, KeyStateFollowsTheMessagesTaken) {
  shown();
  postKey(HidKey::LeftShift, true);
  // GetKeyState goes by the messages already taken from the queue, so the pump has to come before
  // the reading. A key that is down sets the top bit, which makes the result negative.
  pump(false);
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_LT(GetKeyState(VK_LSHIFT), 0);
  EXPECT_GE(GetKeyState(VK_RSHIFT), 0);
  postKey(HidKey::LeftShift, false);
  pump(false);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

}  // namespace
