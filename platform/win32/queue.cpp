// The thread's one message queue: posted FIFO, quit flag, input FIFO, then paint.
#include <deque>
#include <functional>

#include "platform/host/host.h"
#include "platform/win32/input.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/windows_internal.h"
#include "platform/winbase.h"

namespace win32 {
namespace {

// Holds the thread's pending messages and serves them to the program's message loop. PeekMessageA
// first drains the host's events, which handleHostEvent turns into input messages, then presents
// dirty windows, and then looks for a message in a fixed order: posted, quit, input, paint.
// TranslateMessage adds characters to the posted list, and DispatchMessageA calls the window
// procedure through send, which SendMessageA uses too, without queueing. Quit is a flag and paint
// is worked out from the update regions, so neither takes a place in a list.
struct Queue {
  std::deque<MSG> posted;
  std::deque<MSG> input;
  bool quit = false;
  int quitCode = 0;
  std::function<void()> peekHook;  // a test's script for a loop it does not own
};

Queue& queue() {
  static Queue* q = new Queue;
  return *q;
}

MSG makeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = window;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  // Time and cursor position are stamped when the message is made, so queued input keeps the
  // values it had when it arrived.
  m.time = timeGetTime();
  m.pt = cursorPosition();
  return m;
}

// Messages of a destroyed window are dropped when they come up.
bool take(std::deque<MSG>& fifo, MSG* out, bool remove) {
  while (!fifo.empty()) {
    // Messages without a window belong to the thread and are kept.
    if (fifo.front().hwnd && !findWindow(fifo.front().hwnd)) {
      fifo.pop_front();
      continue;
    }
    *out = fifo.front();
    if (remove) fifo.pop_front();
    return true;
  }
  return false;
}

bool hasUpdate(const Window* w) { return w->update.right > w->update.left && w->update.bottom > w->update.top; }

// The oldest visible window with something to paint.
Window* nextToPaint() {
  for (Window* w : liveWindows()) {
    if (!hasUpdate(w) || !reallyVisible(w)) continue;
    Window* top = topLevelOf(w);
    // A window in a minimized top-level window keeps its update region and is painted after the
    // restore.
    if (top && top->minimized) continue;
    return w;
  }
  return nullptr;
}

}  // namespace

LRESULT send(Window* window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!window || window->dead || !window->proc) return 0;
  return window->proc(window->handle, message, wParam, lParam);
}

void postInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto& fifo = queue().input;
  // Successive moves over one window merge into the newest. Only the last entry is compared, so a
  // move, a click and a move stay three messages in order.
  if (message == WM_MOUSEMOVE && !fifo.empty() && fifo.back().message == WM_MOUSEMOVE && fifo.back().hwnd == window) {
    fifo.back() = makeMessage(window, message, wParam, lParam);
    return;
  }
  fifo.push_back(makeMessage(window, message, wParam, lParam));
}

void pumpHost() {
  host::Event e;
  while (host::pollEvent(e)) handleHostEvent(e);
}

bool waitForInput(int milliseconds) {
  // Everything pending was drained by the PeekMessageA that came up empty; a headless
  // host delivers nothing more by itself.
  if (host::headless()) return false;
  host::waitEvent(milliseconds);
  return true;
}

bool quitPending() { return queue().quit; }

void resetQueue() {
  Queue& q = queue();
  q.posted.clear();
  q.input.clear();
  q.quit = false;
  q.quitCode = 0;
  q.peekHook = nullptr;
}

void setPeekHook(std::function<void()> hook) { queue().peekHook = std::move(hook); }

}  // namespace win32

using namespace win32;

BOOL WINAPI PeekMessageA(LPMSG msg, HWND, UINT, UINT, UINT removeFlags) {
  if (!msg) return FALSE;
  // Runs before the host is polled and the lists are read, so messages it posts can be returned by
  // this same call.
  if (queue().peekHook) queue().peekHook();
  pumpHost();
  presentDirtyWindows();
  Queue& q = queue();
  bool remove = (removeFlags & PM_REMOVE) != 0;
  if (take(q.posted, msg, remove)) return TRUE;
  // Quit waits until the posted messages are used up, so a WM_CLOSE posted before PostQuitMessage
  // is still delivered first.
  if (q.quit) {
    *msg = makeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
    if (remove) q.quit = false;
    return TRUE;
  }
  if (take(q.input, msg, remove)) {
    // Key state advances only when the message is really removed.
    if (remove) noteRetrieved(*msg);
    return TRUE;
  }
  // WM_PAINT is never stored: it comes back until the window validates its region.
  if (Window* w = nextToPaint()) {
    *msg = makeMessage(w->handle, WM_PAINT, 0, 0);
    return TRUE;
  }
  return FALSE;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  UINT m = msg->message;
  if (m != WM_KEYDOWN && m != WM_KEYUP && m != WM_SYSKEYDOWN && m != WM_SYSKEYUP) return FALSE;
  if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
    // GetKeyState reflects the keys taken from the queue so far, so the modifiers match this
    // message rather than what is held by now.
    bool alt = GetKeyState(VK_MENU) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0 && !alt;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    // Ctrl and Alt held together make no character; Ctrl alone makes control codes, such as 1 for
    // Ctrl+A.
    int c = (GetKeyState(VK_CONTROL) < 0 && alt) ? 0 : characterOf(static_cast<int>(msg->wParam), shift, caps, control);
    // The posted list is served before input, so the character arrives before the next key
    // message.
    if (c) queue().posted.push_back(makeMessage(msg->hwnd, m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                                                static_cast<WPARAM>(c), msg->lParam));
  }
  return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  return send(findWindow(msg->hwnd), msg->message, msg->wParam, msg->lParam);
}

LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return send(findWindow(window), message, wParam, lParam);
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null window is accepted and makes a thread message; a handle that no longer names a window
  // is refused.
  if (window && !findWindow(window)) return FALSE;
  queue().posted.push_back(makeMessage(window, message, wParam, lParam));
  return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
  Queue& q = queue();
  // Repeated calls before the flag is taken still give one WM_QUIT, with the last exit code.
  q.quit = true;
  q.quitCode = exitCode;
}
