// Test instruments of the window system: scripted host input, captured output, scripted
// displays and a reset. For tests only. Calls open to fault injection (failCall with any
// failing HRESULT): "RegisterClassA" and "CreateWindowExA" (0 / NULL), "GetDC" of a window.
//
//   platform::testing::resetWindowSystem();           // between tests
//   postKey(HidKey::Escape, true);                    // as the host would deliver it
//   MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); // WM_KEYDOWN VK_ESCAPE
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/pixels.h"
#include "platform/win32/bridge.h"
#include "platform/winuser.h"

namespace platform::testing {

// Physical keys by USB HID usage, as the host reports them.
enum HidKey : int {
  A = 4, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit1 = 30, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0,
  Enter = 40, Escape = 41, Backspace = 42, Tab = 43, Space = 44, Minus = 45, Equals = 46,
  CapsLock = 57, F1 = 58, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Pause = 72, Insert = 73, Home = 74, PageUp = 75, Delete = 76, End = 77, PageDown = 78,
  Right = 79, Left = 80, Down = 81, Up = 82, KeypadDivide = 84, KeypadEnter = 88, Keypad7 = 95,
  LeftCtrl = 224, LeftShift = 225, LeftAlt = 226, RightCtrl = 228, RightShift = 229, RightAlt = 230,
};

// Scripted host input: delivered at the next PeekMessageA, in the order posted.
void postKey(int hidKey, bool down, bool repeat = false, bool capsLock = false, bool numLock = true);
void postMouseMove(HWND window, int clientX, int clientY);
void postMouseButton(HWND window, int button, bool down, int clientX, int clientY);  // 1 left, 2 middle, 3 right
void postFocus(HWND window, bool gained);
void postResize(HWND window, int clientWidth, int clientHeight);
void postMinimize(HWND window);
void postRestore(HWND window);
void postExpose(HWND window);
void postClose(HWND window);
void postTerminationRequest();  // as the host reports a first SIGTERM or SIGINT

// Runs `hook` as each PeekMessageA starts, before it looks at the queue: a test's script
// for a message loop it does not own (the program's). An empty hook removes it.
void onPeekMessage(std::function<void()> hook);

// How often DefWindowProcA was given `message` since the window system was reset.
int defaultHandlingCount(UINT message);

// Whether the host shows the pointer over the program's windows.
bool cursorShown();

// A picture owned by the test.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows of `width`
  std::uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0x00FFFFFF; }
  core::PixelBuffer view() {
    return core::PixelBuffer{reinterpret_cast<std::uint8_t*>(pixels.data()), width, height, width * 4,
                             core::PixelFormat::Xrgb8888};
  }
};
// What the host window of a top-level window shows now (its last presentation).
Picture presentedPicture(HWND window);
// The window's client pixel store as drawn so far, presented or not.
Picture clientPicture(HWND window);
// Any pixel buffer as a picture, for writing it out.
Picture pictureOf(const core::PixelBuffer& pixels);
bool writePng(const std::string& path, const Picture& picture);

// Every MessageBoxA call, in order, with what its box last showed (empty when it closed
// before painting).
struct MessageBoxRecord {
  std::string caption;  // 1251, as passed (NULL caption: "Error")
  std::string text;
  UINT type = 0;
  int result = 0;
  Picture picture;
};
std::vector<MessageBoxRecord> messageBoxes();
void clearMessageBoxes();

// Displays the enumeration reports instead of the host's, primary first.
struct ScriptedDisplay {
  win32::DisplayMode desktop;
  std::vector<win32::DisplayMode> resolutions;
};
void scriptDisplays(std::vector<ScriptedDisplay> displays);
void clearScriptedDisplays();

// A window manager's frames round captioned windows instead of the host's (none when no
// manager runs, as headless): the classic ones of the style (4 px sizing border or 3 px
// dialog frame and a 19 px caption), or any by style. Cleared by resetWindowSystem.
void scriptClassicFrames();
void scriptFrames(std::function<RECT(DWORD style, DWORD exStyle)> frames);

// Destroys every window, empties the queue and the scripted input, forgets focus,
// activation, capture, key state and cursor counter, unregisters the program's classes,
// clears the message box records and the scripted displays.
void resetWindowSystem();

}  // namespace platform::testing
