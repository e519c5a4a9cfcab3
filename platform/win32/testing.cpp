// The window system's test instruments (platform/testing/win32.h).
#include <cstdio>

#include "platform/host/host.h"
#include "platform/testing/win32.h"
#include "platform/win32/windows_internal.h"

namespace win32 {
// Drives the window system from tests and reads back its results. Simulated input is packed into
// host events and posted to the host's scripted queue, with a window handle first resolved to the
// host window of its top-level ancestor. Pictures come either from the host or from the window's
// own pixel store, and both paths bring the store up to date first; writePng can then save them.
// Recorded message boxes, default-handling counts and scripted frames are state shared with the
// window system, which resetWindowSystem clears between tests.
std::vector<platform::testing::MessageBoxRecord>& messageBoxLog();
}

namespace platform::testing {
namespace {

// Children have no host window of their own, so a child handle leads to its top-level ancestor's.
// Null and dead handles give 0.
int hostOf(HWND window) {
  win32::Window* w = win32::topLevelOf(win32::findWindow(window));
  return w ? w->hostWindow : 0;
}

// The pair a, b is stored twice, as width and height and as x and y, so one helper serves both
// resizes and mouse moves.
void postWindowEvent(HWND window, host::EventType type, int a = 0, int b = 0) {
  host::Event e;
  e.type = type;
  e.window = hostOf(window);
  e.width = e.x = a;
  e.height = e.y = b;
  host::postScriptedEvent(e);
}

// PNG with stored (uncompressed) deflate blocks: small code, readable by every viewer.
std::uint32_t crc32(const std::uint8_t* data, size_t n, std::uint32_t crc = 0) {
  static std::uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    ready = true;
  }
  // The register is inverted on entry and on exit. Passing an earlier result as crc continues that
  // checksum, because the two inversions cancel.
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Most significant byte first, as PNG requires: 0x01020304 is appended as 1, 2, 3, 4.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// The length counts the data alone while the checksum covers type and data, hence the joined body.
// The type must supply four characters.
void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put32(out, crc32(body.data(), body.size()));
}

}  // namespace

void postKey(int hidKey, bool down, bool repeat, bool capsLock, bool numLock) {
  host::Event e;
  e.type = down ? host::EventType::KeyDown : host::EventType::KeyUp;
  e.key = hidKey;
  e.repeat = repeat;
  e.capsLock = capsLock;
  e.numLock = numLock;
  host::postScriptedEvent(e);
}

void postMouseMove(HWND window, int clientX, int clientY) {
  postWindowEvent(window, host::EventType::MouseMotion, clientX, clientY);
}

void postMouseButton(HWND window, int button, bool down, int clientX, int clientY) {
  host::Event e;
  e.type = host::EventType::MouseButton;
  e.window = hostOf(window);
  e.button = button;
  e.down = down;
  e.x = clientX;
  e.y = clientY;
  host::postScriptedEvent(e);
}

void postFocus(HWND window, bool gained) {
  postWindowEvent(window, gained ? host::EventType::FocusGained : host::EventType::FocusLost);
}
void postResize(HWND window, int w, int h) { postWindowEvent(window, host::EventType::Resized, w, h); }
void postMinimize(HWND window) { postWindowEvent(window, host::EventType::Minimized); }
void postRestore(HWND window) { postWindowEvent(window, host::EventType::Restored); }
void postExpose(HWND window) { postWindowEvent(window, host::EventType::Exposed); }
void postClose(HWND window) { postWindowEvent(window, host::EventType::Close); }
void postTerminationRequest() { postWindowEvent(nullptr, host::EventType::TerminationRequested); }

void onPeekMessage(std::function<void()> hook) { win32::setPeekHook(std::move(hook)); }

// Looks up with find rather than indexing, so that asking about a message adds no entry to the
// counts.
int defaultHandlingCount(UINT message) {
  auto& counts = win32::defaultHandlingCounts();
  auto it = counts.find(message);
  return it == counts.end() ? 0 : it->second;
}

bool cursorShown() { return host::cursorShown(); }

Picture presentedPicture(HWND window) {
  Picture p;
  int host = hostOf(window);
  win32::catchUpStore(win32::topLevelOf(win32::findWindow(window)));  // before the host fetches the pixels anew
  if (host) p.pixels = host::readBack(host, &p.width, &p.height);
  return p;
}

// Returns the whole top-level store even for a child handle, as a copy that later drawing leaves
// alone. An unknown window gives an empty picture.
Picture clientPicture(HWND window) {
  Picture p;
  win32::Window* w = win32::topLevelOf(win32::findWindow(window));
  if (!w) return p;
  win32::catchUpStore(w);
  p.width = w->storeWidth;
  p.height = w->storeHeight;
  p.pixels = w->store;
  return p;
}

Picture pictureOf(const core::PixelBuffer& pixels) {
  Picture p;
  p.width = pixels.width;
  p.height = pixels.height;
  p.pixels.resize(static_cast<size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) p.pixels[static_cast<size_t>(y) * p.width + x] = core::readPixel(pixels, x, y);
  return p;
}

bool writePng(const std::string& path, const Picture& picture) {
  if (picture.width <= 0 || picture.height <= 0) return false;
  std::vector<std::uint8_t> raw;
  // One filter byte and three colour bytes per pixel: a row 2 pixels wide takes 7 bytes.
  raw.reserve(static_cast<size_t>(picture.height) * (picture.width * 3 + 1));
  for (int y = 0; y < picture.height; ++y) {
    // Filter type 0: the row's bytes follow unfiltered.
    raw.push_back(0);
    for (int x = 0; x < picture.width; ++x) {
      std::uint32_t v = picture.at(x, y);
      raw.push_back(static_cast<std::uint8_t>(v >> 16));
      raw.push_back(static_cast<std::uint8_t>(v >> 8));
      raw.push_back(static_cast<std::uint8_t>(v));
    }
  }
  std::vector<std::uint8_t> z{0x78, 0x01};
  // The zlib trailer's Adler-32 runs over the raw bytes, without the block headers added below.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  // A stored block's length field has 16 bits, so 100000 bytes become blocks of 65535 and 34465,
  // and just the second carries the final flag.
  for (size_t at = 0; at < raw.size() || at == 0;) {
    size_t n = std::min<size_t>(65535, raw.size() - at);
    bool last = at + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<std::uint8_t>(n));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    // The length is repeated as its one's complement, low byte first; decoders reject a block
    // where the two disagree.
    z.push_back(static_cast<std::uint8_t>(~n));
    z.push_back(static_cast<std::uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    if (last) break;
  }
  put32(z, (b << 16) | a);

  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  put32(header, static_cast<std::uint32_t>(picture.width));
  put32(header, static_cast<std::uint32_t>(picture.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", {});
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose comes first in the expression so the file is closed even after a short write, and an
  // error while flushing the buffer still yields false.
  return std::fclose(f) == 0 && ok;
}

std::vector<MessageBoxRecord> messageBoxes() { return win32::messageBoxLog(); }
void clearMessageBoxes() { win32::messageBoxLog().clear(); }

void scriptClassicFrames() { win32::scriptedFrames() = win32::frameInsets; }
void scriptFrames(std::function<RECT(DWORD, DWORD)> frames) { win32::scriptedFrames() = std::move(frames); }

// Destroying windows runs their procedures, which may add to the counts and the message box log,
// so those are cleared after resetWindows. The final loop throws away whatever events the host
// still has queued.
void resetWindowSystem() {
  host::clearScriptedEvents();
  win32::scriptedFrames() = nullptr;
  win32::resetWindows();
  win32::resetQueue();
  win32::resetInput();
  win32::resetGdi();
  win32::defaultHandlingCounts().clear();
  clearMessageBoxes();
  clearScriptedDisplays();
  host::Event e;
  while (host::pollEvent(e)) {
  }
}

}  // namespace platform::testing
