// Physical keys (USB HID usages, as the host reports them) to virtual keys, set-1 scan
// codes and characters. Mapped from the physical key, so letter keys stay Latin under any
// layout, as on the platform.
#include "platform/win32/keyboard.h"

#include "platform/winuser.h"

namespace win32 {
namespace {

// Translates a physical key's USB HID usage into a virtual key, scan code and extended bit, and a
// virtual key into the character it types. keyFromHid looks the usage up, then adjusts the result
// for Num Lock and adds the left or right code of a modifier. characterOf is a separate step that
// works only from the virtual key and the modifier states passed in. Nothing here keeps state, so
// both depend on the caller for Num Lock, Shift, Caps Lock and Ctrl.
struct Entry {
  int vk;
  int scan;
  bool extended;
};

// Letters A..Z by HID usage 4..29.
constexpr int kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The runs that are regular in both numberings are computed: usage 4 gives 'A' with scan 0x1E, 30
// gives '1' with 0x02, and 67 gives F10 with 0x44. The switch holds the rest, such as '0', which
// follows '9' in HID, and F11 and F12, whose scan codes do not continue from F10.
Entry lookup(int hid) {
  if (hid >= 4 && hid <= 29) return {'A' + (hid - 4), kLetterScan[hid - 4], false};
  if (hid >= 30 && hid <= 38) return {'1' + (hid - 30), 0x02 + (hid - 30), false};
  if (hid >= 58 && hid <= 67) return {VK_F1 + (hid - 58), 0x3B + (hid - 58), false};
  switch (hid) {
    case 39: return {'0', 0x0B, false};
    case 40: return {VK_RETURN, 0x1C, false};
    case 41: return {VK_ESCAPE, 0x01, false};
    case 42: return {VK_BACK, 0x0E, false};
    case 43: return {VK_TAB, 0x0F, false};
    case 44: return {VK_SPACE, 0x39, false};
    case 45: return {VK_OEM_MINUS, 0x0C, false};
    case 46: return {VK_OEM_PLUS, 0x0D, false};
    case 47: return {VK_OEM_4, 0x1A, false};
    case 48: return {VK_OEM_6, 0x1B, false};
    case 49: return {VK_OEM_5, 0x2B, false};
    // Usages 49 and 50 are two positions for the same backslash key, so they share one result.
    case 50: return {VK_OEM_5, 0x2B, false};
    case 51: return {VK_OEM_1, 0x27, false};
    case 52: return {VK_OEM_7, 0x28, false};
    case 53: return {VK_OEM_3, 0x29, false};
    case 54: return {VK_OEM_COMMA, 0x33, false};
    case 55: return {VK_OEM_PERIOD, 0x34, false};
    case 56: return {VK_OEM_2, 0x35, false};
    case 57: return {VK_CAPITAL, 0x3A, false};
    case 68: return {VK_F11, 0x57, false};
    case 69: return {VK_F12, 0x58, false};
    case 70: return {VK_SNAPSHOT, 0x37, true};
    case 71: return {VK_SCROLL, 0x46, false};
    // Pause and Num Lock share scan code 0x45 and differ only in the extended bit.
    case 72: return {VK_PAUSE, 0x45, false};
    case 73: return {VK_INSERT, 0x52, true};
    case 74: return {VK_HOME, 0x47, true};
    case 75: return {VK_PRIOR, 0x49, true};
    case 76: return {VK_DELETE, 0x53, true};
    case 77: return {VK_END, 0x4F, true};
    case 78: return {VK_NEXT, 0x51, true};
    case 79: return {VK_RIGHT, 0x4D, true};
    // The arrows and the navigation block use the keypad's scan codes and are told apart by the
    // extended bit: Left is 0x4B extended, keypad 4 is 0x4B without it.
    case 80: return {VK_LEFT, 0x4B, true};
    case 81: return {VK_DOWN, 0x50, true};
    case 82: return {VK_UP, 0x48, true};
    case 83: return {VK_NUMLOCK, 0x45, true};
    case 84: return {VK_DIVIDE, 0x35, true};
    case 85: return {VK_MULTIPLY, 0x37, false};
    case 86: return {VK_SUBTRACT, 0x4A, false};
    case 87: return {VK_ADD, 0x4E, false};
    case 88: return {VK_RETURN, 0x1C, true};
    case 89: return {VK_NUMPAD1, 0x4F, false};
    case 90: return {VK_NUMPAD2, 0x50, false};
    case 91: return {VK_NUMPAD3, 0x51, false};
    case 92: return {VK_NUMPAD4, 0x4B, false};
    case 93: return {VK_NUMPAD5, 0x4C, false};
    case 94: return {VK_NUMPAD6, 0x4D, false};
    case 95: return {VK_NUMPAD7, 0x47, false};
    case 96: return {VK_NUMPAD8, 0x48, false};
    case 97: return {VK_NUMPAD9, 0x49, false};
    case 98: return {VK_NUMPAD0, 0x52, false};
    case 99: return {VK_DECIMAL, 0x53, false};
    case 100: return {0xE2, 0x56, false};  // the extra key of ISO keyboards
    case 101: return {VK_APPS, 0x5D, true};
    // Both keys of a modifier pair give the common virtual key here; keyFromHid adds the sided
    // one.
    case 224: return {VK_CONTROL, 0x1D, false};
    case 225: return {VK_SHIFT, 0x2A, false};
    case 226: return {VK_MENU, 0x38, false};
    case 227: return {VK_LWIN, 0x5B, true};
    case 228: return {VK_CONTROL, 0x1D, true};
    case 229: return {VK_SHIFT, 0x36, false};
    case 230: return {VK_MENU, 0x38, true};
    case 231: return {VK_RWIN, 0x5C, true};
    // Virtual key 0 marks an unknown usage, and keyEvent drops such a key.
    default: return {0, 0, false};
  }
}

// Keypad keys with Num Lock off act as the navigation block (without the extended bit).
int keypadNavigation(int vk) {
  // Codes that are not keypad digits or the decimal point pass through unchanged, including 0, so
  // it can be applied to any key.
  switch (vk) {
    case VK_NUMPAD0: return VK_INSERT;
    case VK_NUMPAD1: return VK_END;
    case VK_NUMPAD2: return VK_DOWN;
    case VK_NUMPAD3: return VK_NEXT;
    case VK_NUMPAD4: return VK_LEFT;
    case VK_NUMPAD5: return VK_CLEAR;
    case VK_NUMPAD6: return VK_RIGHT;
    case VK_NUMPAD7: return VK_HOME;
    case VK_NUMPAD8: return VK_UP;
    case VK_NUMPAD9: return VK_PRIOR;
    case VK_DECIMAL: return VK_DELETE;
    default: return vk;
  }
}

}  // namespace

KeyCode keyFromHid(int hid, bool numLock) {
  Entry e = lookup(hid);
  KeyCode k{e.vk, e.scan, e.extended, 0};
  // Only the virtual key changes. Keypad 7 with Num Lock off becomes VK_HOME but keeps scan 0x47
  // without the extended bit, which still tells it from the real Home key.
  if (!numLock) k.vk = keypadNavigation(k.vk);
  switch (hid) {
    case 224: k.sidedVk = VK_LCONTROL; break;
    case 225: k.sidedVk = VK_LSHIFT; break;
    case 226: k.sidedVk = VK_LMENU; break;
    case 228: k.sidedVk = VK_RCONTROL; break;
    case 229: k.sidedVk = VK_RSHIFT; break;
    case 230: k.sidedVk = VK_RMENU; break;
    default: break;
  }
  return k;
}

// The order of the tests matters: letters and the editing keys have their own Ctrl results, and
// only after them does Ctrl suppress the character.
int characterOf(int vk, bool shift, bool capsLock, bool control) {
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl with a letter gives control codes 1 to 26, so Ctrl+C is 3, whatever Shift and Caps Lock
    // say.
    if (control) return vk - 'A' + 1;
    // Shift and Caps Lock cancel each other out, so both together give a lower-case letter. Adding
    // 32 turns 'A' (65) into 'a' (97).
    bool upper = shift != capsLock;
    return upper ? vk : vk + 32;
  }
  switch (vk) {
    case VK_RETURN: return control ? 0x0A : 0x0D;
    case VK_BACK: return control ? 0x7F : 0x08;
    case VK_ESCAPE: return 0x1B;
    case VK_TAB: return control ? 0 : 0x09;
    case VK_SPACE: return 0x20;
    default: break;
  }
  if (control) return 0;
  if (vk >= '0' && vk <= '9') {
    // Indexed by the digit itself, so '0' comes first: Shift+2 picks index 2, '@'. Caps Lock has
    // no effect on digits.
    static constexpr char shifted[] = ")!@#$%^&*(";
    return shift ? shifted[vk - '0'] : vk;
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + (vk - VK_NUMPAD0);
  struct Pair {
    int vk;
    char plain, shifted;
  };
  // US layout pairs. The keypad operators list the same character twice because Shift does not
  // change them.
  static constexpr Pair punctuation[] = {
      {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PLUS, '=', '+'}, {VK_OEM_4, '[', '{'},   {VK_OEM_6, ']', '}'},
      {VK_OEM_5, '\\', '|'},    {VK_OEM_1, ';', ':'},    {VK_OEM_7, '\'', '"'},  {VK_OEM_3, '`', '~'},
      {VK_OEM_COMMA, ',', '<'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'}, {0xE2, '\\', '|'},
      {VK_MULTIPLY, '*', '*'},  {VK_ADD, '+', '+'},      {VK_SUBTRACT, '-', '-'}, {VK_DECIMAL, '.', '.'},
      {VK_DIVIDE, '/', '/'},
  };
  for (const Pair& p : punctuation)
    if (p.vk == vk) return shift ? p.shifted : p.plain;
  return 0;
}

}  // namespace win32
