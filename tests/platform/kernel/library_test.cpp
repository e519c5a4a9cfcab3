/*
 * Tests loading, looking up and freeing libraries through the Windows-style calls, where a single
 * library with a single known export exists. Module names match without regard to case or a
 * missing extension, export names only exactly. The DirectX switch is state shared between tests,
 * so the fixture turns it back on.
 */
#include <gtest/gtest.h>

#include "platform/ddraw.h"
#include "platform/testing/kernel.h"
#include "platform/winbase.h"

namespace {

class Modules : public testing::Test {
 protected:
  // Runs even when an assertion ends the test early, so a switch left off cannot fail the next
  // test.
  void TearDown() override { platform::testing::setDirectXInstalled(true); }
};

TEST_F(Modules, OnlyTheSurfaceLibraryLoads) {
  struct Case {
    const char* name;
    bool loads;
  } cases[] = {
      {"DDRAW.DLL", true}, {"ddraw.dll", true}, {"DDraw.Dll", true}, {"ddraw", true},
      {"d3drm.dll", false}, {"ddraw.dl", false}, {"ddraw.dll.dll", false}, {"xddraw.dll", false},
      {"", false}, {nullptr, false},
  };
  for (const Case& c : cases) {
    // Clears the error left by the previous failing name, so the code checked below must come from
    // this call.
    SetLastError(0);
    HMODULE module = LoadLibraryA(c.name);
    EXPECT_EQ(module != nullptr, c.loads) << (c.name ? c.name : "(null)");
    if (!module) {
      EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    }
  }
}

TEST_F(Modules, ExportsByExactName) {
  HMODULE ddraw = LoadLibraryA("DDRAW.DLL");
  ASSERT_NE(ddraw, nullptr);
  FARPROC create = GetProcAddress(ddraw, "DirectDrawCreateEx");
  EXPECT_EQ(reinterpret_cast<void (*)()>(create), reinterpret_cast<void (*)()>(&DirectDrawCreateEx));
  for (const char* name : {"directdrawcreateex", "DirectDrawCreateEx ", "DirectDrawEnumerateExA", ""}) {
    EXPECT_EQ(GetProcAddress(ddraw, name), nullptr) << name;
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  }
  // A pointer value this small is an ordinal by Windows convention and must not be read as a
  // string.
  EXPECT_EQ(GetProcAddress(ddraw, reinterpret_cast<LPCSTR>(1)), nullptr) << "ordinal";
  EXPECT_EQ(GetProcAddress(nullptr, "DirectDrawCreateEx"), nullptr);
  EXPECT_NE(FreeLibrary(ddraw), 0);
  EXPECT_EQ(FreeLibrary(nullptr), 0);
}

TEST_F(Modules, NoDirectXSwitchEmptiesTheTable) {
  HMODULE loadedBefore = LoadLibraryA("ddraw.dll");
  platform::testing::setDirectXInstalled(false);
  EXPECT_EQ(LoadLibraryA("DDRAW.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // Switching off also disables a handle obtained earlier.
  EXPECT_EQ(GetProcAddress(loadedBefore, "DirectDrawCreateEx"), nullptr);
  platform::testing::setDirectXInstalled(true);
  EXPECT_NE(LoadLibraryA("DDRAW.DLL"), nullptr);
}

}  // namespace
