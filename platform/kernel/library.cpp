// LoadLibraryA / GetProcAddress / FreeLibrary over a fixed table of pseudo modules.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/ddraw.h"
#include "platform/testing/kernel.h"
#include "platform/winbase.h"

namespace kernel {
namespace {

// Library loading is imitated with static tables, and no file is opened. LoadLibraryA finds a
// Module by name and returns its address as the handle; GetProcAddress and FreeLibrary pass that
// handle through moduleOf before using it. A single flag, directXInstalled, switches the whole
// table on or off for all three calls.
struct Export {
  const char* name;
  FARPROC address;
};

struct Module {
  const char* baseName;  // without ".dll", compared case-insensitively
  const Export* exports;
  int exportCount;
};

// Through the generic function type, which converts to any other without a warning.
template <typename Function>
FARPROC exportAddress(Function* function) {
  // The cast keeps the address but not the signature, so a caller must cast back to the exact
  // function type before calling.
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

const Export ddrawExports[] = {
    {"DirectDrawCreateEx", exportAddress(&DirectDrawCreateEx)},
};

const Module modules[] = {
    {"ddraw", ddrawExports, static_cast<int>(sizeof ddrawExports / sizeof ddrawExports[0])},
};

// Clearing this also makes handles obtained earlier invalid, since moduleOf tests it on each call.
bool directXInstalled = true;

// Folds ASCII letters only, independent of the locale.
bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The handle is compared with known addresses and not dereferenced, so a stale or made-up value
// simply gives null.
const Module* moduleOf(HMODULE handle) {
  if (!directXInstalled) return nullptr;
  for (const Module& module : modules)
    if (handle == reinterpret_cast<HMODULE>(const_cast<Module*>(&module))) return &module;
  return nullptr;
}

}  // namespace
}  // namespace kernel

HMODULE WINAPI LoadLibraryA(LPCSTR fileName) {
  using namespace kernel;
  if (fileName && directXInstalled) {
    std::string_view name = fileName;
    // "DDRAW.DLL" is cut to "DDRAW" and matches "ddraw". A name that is just ".dll" stays whole,
    // and a folder in front is not removed, so a full path finds nothing.
    if (name.size() > 4 && sameNameIgnoringCase(name.substr(name.size() - 4), ".dll"))
      name.remove_suffix(4);
    for (const Module& module : modules)
      if (sameNameIgnoringCase(name, module.baseName)) return reinterpret_cast<HMODULE>(const_cast<Module*>(&module));
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

FARPROC WINAPI GetProcAddress(HMODULE handle, LPCSTR procName) {
  using namespace kernel;
  const Module* module = moduleOf(handle);
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A name pointer below 64K would be an ordinal, which no pseudo module has.
  if (procName && reinterpret_cast<std::uintptr_t>(procName) > 0xFFFF) {
    for (int i = 0; i < module->exportCount; ++i)
      if (std::strcmp(module->exports[i].name, procName) == 0) return module->exports[i].address;
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

// Loads are not counted: a valid handle gives TRUE however often it is freed, and still works
// afterwards.
BOOL WINAPI FreeLibrary(HMODULE handle) {
  if (kernel::moduleOf(handle)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

namespace platform::testing {

void setDirectXInstalled(bool installed) { kernel::directXInstalled = installed; }

}  // namespace platform::testing
