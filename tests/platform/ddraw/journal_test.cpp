// What the call journal records for a full-screen surface set-up, a frame and a teardown.
#include <string>
#include <vector>

#include "tests/platform/ddraw/ddraw_fixture.h"

namespace ddraw_test {
namespace {

// Entries are matched by prefix, so "Create IDirectDraw" also keeps "Create
// IDirectDrawSurface(primary)" and "Create IDirectDrawClipper". An entry that starts with none of
// these strings is ignored by both tests.
bool surfaceLayerEntry(const std::string& e) {
  for (const char* prefix : {"Create IDirectDraw", "Destroy IDirectDraw", "SetCooperativeLevel", "SetDisplayMode",
                             "RestoreDisplayMode", "Flip", "Blt"})
    if (e.rfind(prefix, 0) == 0) return true;
  return false;
}

// Filters without reordering or merging, so the comparisons below are strict about order and
// repeats but indifferent to whatever else is journalled in between.
std::vector<std::string> surfaceJournal() {
  std::vector<std::string> out;
  for (const std::string& e : pt::journal())
    if (surfaceLayerEntry(e)) out.push_back(e);
  return out;
}

using Journal = SurfaceTest;

TEST_F(Journal, FullScreenSetUpFrameAndTeardown) {
  // Recording has to start before DirectDrawCreate, or the first expected entry would be missing.
  pt::startJournal();
  {
    // Raw pointers instead of Ref, because the explicit order of the Release calls is part of what
    // is tested.
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    // The journal prints the combined flags: 0x1 | 0x10 | 0x800 gives the expected 0x811.
    dd->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_FPUSETUP);
    dd->SetDisplayMode(640, 480, 16);
    DDSURFACEDESC p = fullScreenPrimaryDesc(), zd = depthDesc(640, 480, 16);
    IDirectDrawSurface *primary = nullptr, *back = nullptr, *z = nullptr;
    // This one call accounts for two entries, the primary and the back buffer of its chain.
    ASSERT_EQ(dd->CreateSurface(&p, &primary, nullptr), DD_OK);
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    // Returns the existing back buffer with a reference of its own, hence the separate Release
    // below and no further Create entry.
    ASSERT_EQ(primary->GetAttachedSurface(&caps, &back), DD_OK);
    ASSERT_EQ(dd->CreateSurface(&zd, &z, nullptr), DD_OK);
    back->AddAttachedSurface(z);
    primary->Flip(nullptr, DDFLIP_WAIT);
    // The teardown order of the rendering core.
    z->Release();
    back->Release();
    // The back buffer still holds the z-buffer and the primary still holds the back buffer, so the
    // three Destroy entries appear at this release, innermost surface first.
    primary->Release();
    dd->RestoreDisplayMode();
    dd->Release();
  }
  EXPECT_EQ(surfaceJournal(), (std::vector<std::string>{
                                  "Create IDirectDraw",
                                  "SetCooperativeLevel 0x811",
                                  "SetDisplayMode 640x480x16",
                                  "Create IDirectDrawSurface(primary)",
                                  "Create IDirectDrawSurface(backbuffer)",
                                  "Create IDirectDrawSurface(zbuffer)",
                                  "Flip",
                                  "Destroy IDirectDrawSurface(zbuffer)",
                                  "Destroy IDirectDrawSurface(backbuffer)",
                                  "Destroy IDirectDrawSurface(primary)",
                                  "RestoreDisplayMode",
                                  "Destroy IDirectDraw",
                              }));
}

TEST_F(Journal, WindowedSetUpAndPresent) {
  pt::startJournal();
  {
    // Declared before the surfaces so that it is destroyed after them; leaving the block releases
    // back, then primary, then dd.
    Ref<IDirectDraw> dd;
    ASSERT_EQ(DirectDrawCreate(nullptr, dd.out(), nullptr), DD_OK);
    dd->SetCooperativeLevel(window, DDSCL_NORMAL | DDSCL_FPUSETUP);
    Ref<IDirectDrawSurface> primary, back;
    // Also makes the clipper, which the primary keeps alive: its Destroy entry comes just before
    // the primary's.
    windowedPrimary(dd.get(), primary);
    DDSURFACEDESC b = describe(0x7, 0x2840, kWindowWidth, kWindowHeight);
    ASSERT_EQ(dd->CreateSurface(&b, back.out(), nullptr), DD_OK);
    // The primary covers the desktop, so the target is the window's area in screen coordinates. It
    // has the back buffer's size, so the copy does not stretch.
    RECT client{kWindowX, kWindowY, kWindowX + kWindowWidth, kWindowY + kWindowHeight};
    primary->Blt(&client, back.get(), nullptr, DDBLT_WAIT, nullptr);
  }
  EXPECT_EQ(surfaceJournal(), (std::vector<std::string>{
                                  "Create IDirectDraw",
                                  "SetCooperativeLevel 0x808",
                                  "Create IDirectDrawSurface(primary)",
                                  "Create IDirectDrawClipper",
                                  "Create IDirectDrawSurface(backbuffer)",
                                  "Blt",
                                  "Destroy IDirectDrawSurface(backbuffer)",
                                  "Destroy IDirectDrawClipper",
                                  "Destroy IDirectDrawSurface(primary)",
                                  "Destroy IDirectDraw",
                              }));
}

}  // namespace
}  // namespace ddraw_test
