// Feeds arbitrary bytes to the INI reader and writer as the settings file rm.ini.
//
// The process works in a private scratch folder it makes and enters at start-up, so the
// reads and writes of .\rm.ini never touch a real settings file. Because of that chdir, the
// corpus and artifact paths given to this binary must be absolute.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/launch_settings.h"
#include "platform/winbase.h"

namespace {

const char kFile[] = ".\\rm.ini";
const char kSection[] = "Lumivex 02";
const char kKey[] = "Screen";

std::string scratch;

void removeScratch() {
  if (scratch.empty()) return;
  if (DIR* dir = opendir(scratch.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") unlink((scratch + "/" + name).c_str());
    }
    closedir(dir);
  }
  rmdir(scratch.c_str());
}

void writeFile(const std::uint8_t* data, std::size_t size) {
  FILE* file = std::fopen("rm.ini", "wb");
  if (!file) std::abort();
  if (size && std::fwrite(data, 1, size, file) != size) std::abort();
  if (std::fclose(file) != 0) std::abort();
}

std::string fileBytes() {
  std::string out;
  FILE* file = std::fopen("rm.ini", "rb");
  if (!file) std::abort();
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, n);
  std::fclose(file);
  return out;
}

// Reads into a heap buffer of exactly `size` bytes, so a write past it trips AddressSanitizer.
// The count must be below size and the character at it must be the terminator.
std::string read(const char* section, const char* key, const char* fallback, DWORD size) {
  std::unique_ptr<char[]> buffer(new char[size ? size : 1]);
  std::memset(buffer.get(), 'X', size ? size : 1);
  DWORD n = GetPrivateProfileStringA(section, key, fallback, buffer.get(), size, kFile);
  if (size == 0) {
    if (n != 0 || buffer[0] != 'X') std::abort();  // nothing fits, nothing is written
    return {};
  }
  if (n >= size || buffer[n] != '\0') std::abort();
  return std::string(buffer.get(), n);
}

// The whole value, then the same read with the exact size, one short, and a few tiny sizes:
// each must be the same text cut to size - 1.
std::string readAllSizes(const char* section, const char* key, const char* fallback, std::size_t most) {
  std::string full = read(section, key, fallback, static_cast<DWORD>(most + 2));
  std::size_t n = full.size();
  if (n > most) std::abort();
  if (read(section, key, fallback, static_cast<DWORD>(n + 1)) != full) std::abort();
  if (n > 0 && read(section, key, fallback, static_cast<DWORD>(n)) != full.substr(0, n - 1)) std::abort();
  for (DWORD size : {0u, 1u, 2u, 5u})
    if (read(section, key, fallback, size) != full.substr(0, size ? std::min<std::size_t>(n, size - 1) : 0))
      std::abort();
  return full;
}

// Text from the input's bytes in a character set that survives a write and read back: no
// line breaks, '=', brackets or quotes, and no blank at either end.
std::string fromBytes(const std::uint8_t* data, std::size_t size, std::size_t limit, const char* set,
                      const char* prefix) {
  std::string out = prefix;
  std::size_t count = std::strlen(set);
  for (std::size_t i = 0; i < size && i < limit; ++i) out += set[data[i] % count];
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Exactly "a,b,c,d" of plain decimal numbers that fit easily in 32 bits.
bool plainFour(const std::string& text, long out[4]) {
  const char* p = text.c_str();
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && *p++ != ',') return false;
    const char* start = p;
    if (*p == '-') ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') ++p;
    if (p == digits || p - digits > 9) return false;
    out[i] = std::strtol(start, nullptr, 10);
  }
  return *p == '\0';
}

bool sameFields(const LaunchSettingsRecord& a, const LaunchSettingsRecord& b) {
  return a.fullScreen == b.fullScreen && a.windowed == b.windowed && a.deviceIndex == b.deviceIndex &&
         a.modeIndex == b.modeIndex;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumivex-fuzz-ini-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  scratch = pattern;
  if (chdir(scratch.c_str()) != 0) std::abort();
  std::atexit(removeScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  writeFile(data, size);
  const std::size_t most = size + 16;  // no value is longer than the file or a default

  // The launch scan: an empty value changes nothing, a plain one is taken as it is.
  const LaunchSettingsRecord initial = {1, 0, -1, -1, 0};
  LaunchSettings = initial;
  ReadLaunchSettings();
  std::string screen = read(kSection, kKey, "", 80);
  long four[4];
  if (screen.empty() && !sameFields(LaunchSettings, initial)) std::abort();
  if (plainFour(screen, four) && (LaunchSettings.fullScreen != four[0] || LaunchSettings.windowed != four[1] ||
                                  LaunchSettings.deviceIndex != four[2] || LaunchSettings.modeIndex != four[3]))
    std::abort();

  readAllSizes(kSection, kKey, "", most);
  // No key name in a file can hold '=', so this one is always missing: the default comes
  // back without its trailing blanks.
  if (readAllSizes(kSection, "no=key", "dflt \t ", most) != "dflt") std::abort();
  if (read(kSection, nullptr, "dflt", 8) != "") std::abort();
  if (read(nullptr, kKey, "dflt", 8) != "") std::abort();

  const char* names = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const char* values = "abcdefghijklmnopqrstuvwxyz0123456789 ,.-_;:";
  std::string section = fromBytes(data, size, 3, names, "S");
  std::string key = fromBytes(data + (size > 3 ? 3 : size), size > 3 ? size - 3 : 0, 3, names, "k");
  readAllSizes(section.c_str(), key.c_str(), "", most);

  // A UTF-16 file reads as empty and is never written: writes are refused, its bytes stay.
  if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) {
    WriteLaunchSettings();
    if (WritePrivateProfileStringA(kSection, kKey, "v", kFile)) std::abort();
    if (fileBytes() != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
    return 0;
  }

  // The settings written back must read back as they were.
  const LaunchSettingsRecord scanned = LaunchSettings;
  WriteLaunchSettings();
  LaunchSettings = {7, 7, 7, 7, 0};
  ReadLaunchSettings();
  if (!sameFields(LaunchSettings, scanned)) std::abort();

  // A value written is the value read, and writing another section leaves it alone.
  std::string value = fromBytes(data + size / 2, size - size / 2, 20, values, "v");
  if (!WritePrivateProfileStringA(kSection, kKey, value.c_str(), kFile)) std::abort();
  if (readAllSizes(kSection, kKey, "", most + value.size()) != value) std::abort();

  std::string other = fromBytes(data, size, 12, values, "w");
  if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), other.c_str(), kFile)) std::abort();
  if (readAllSizes(section.c_str(), key.c_str(), "", most + other.size() + 64) != other) std::abort();
  if (read(kSection, kKey, "", static_cast<DWORD>(value.size() + 1)) != value) std::abort();

  // Deleting that key and then its whole section keeps the first value too.
  if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), nullptr, kFile)) std::abort();
  if (!WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, kFile)) std::abort();
  if (read(kSection, kKey, "", static_cast<DWORD>(value.size() + 1)) != value) std::abort();
  return 0;
}
