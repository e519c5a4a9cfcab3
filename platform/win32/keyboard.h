// Key codes of the window system: virtual keys, scan codes and the characters they make.
#pragma once

namespace win32 {

struct KeyCode {
  int vk = 0;         // 0 for a key the platform has no virtual key for
  int scan = 0;       // PC set-1 scan code
  bool extended = false;
  int sidedVk = 0;    // VK_LSHIFT... for the modifier keys, else 0
};

// `hid` is the USB HID keyboard usage of the physical key.
KeyCode keyFromHid(int hid, bool numLock);
// The ANSI character a key-down makes, 0 for none (F-keys, arrows, modifiers...).
int characterOf(int vk, bool shift, bool capsLock, bool control);

}  // namespace win32
