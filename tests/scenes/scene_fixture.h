// A retained-mode object with a small RGB device, a scene frame, a camera frame and a
// viewport in RenderContext, run in a
// scratch folder whose data/ holds the texture bitmaps (all, or all but some), so the
// scenes build against the real runtime and write debug.lst where a test can read it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "diag/error_log.h"
#include "platform/core/pixels.h"
#include "platform/d3drm.h"
#include "platform/ddraw/surface.h"
#include "platform/testing.h"
#include "rm/render_context.h"
#include "scenes/scene_framework.h"
#include "scenes/scenes.h"
#include "tests/platform/ddraw/ddraw_fixture.h"
#include "tests/support/report_line.h"

#ifndef LUMIVEX_SOURCE_DIR
#error "LUMIVEX_SOURCE_DIR names the repository root"
#endif

namespace scenes_test {

inline const char* const kBitmaps[] = {"tree0.bmp", "env3.bmp", "earth.bmp", "chrome.bmp"};

template <typename T>
void drop(T*& reference) {
  if (reference) reference->Release();
  reference = nullptr;
}

class SceneFixture : public ddraw_test::SurfaceTest {
 protected:
  // Bitmaps left out of data/ for this test.
  virtual std::vector<std::string> missingBitmaps() const { return {}; }

  void SetUp() override {
    ddraw_test::SurfaceTest::SetUp();
    CloseLog();
    platform::testing::resetInstruments();
    original_ = std::filesystem::current_path();
    scratch_ = std::filesystem::temp_directory_path() /
               ("lumivex-scenes-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(scratch_);
    std::filesystem::create_directories(scratch_ / "data");
    std::vector<std::string> missing = missingBitmaps();
    for (const char* name : kBitmaps) {
      if (std::find(missing.begin(), missing.end(), name) != missing.end()) continue;
      std::filesystem::copy_file(std::filesystem::path(LUMIVEX_SOURCE_DIR) / "resources/data" / name,
                                 scratch_ / "data" / name);
    }
    std::filesystem::current_path(scratch_);
    liveAtStart_ = platform::testing::liveObjectsTotal();
    framesAtStart_ = platform::testing::liveObjects("IDirect3DRMFrame3");

    IDirect3DRM* first = nullptr;
    ASSERT_EQ(Direct3DRMCreate(&first), D3DRM_OK);
    first->QueryInterface(IID_IDirect3DRM3, reinterpret_cast<void**>(&RenderContext.retainedMode));
    drop(first);
    ASSERT_NE(RenderContext.retainedMode, nullptr);
    ASSERT_EQ(RenderContext.retainedMode->CreateFrame(nullptr, &RenderContext.sceneFrame), D3DRM_OK);
    ASSERT_EQ(RenderContext.retainedMode->CreateFrame(RenderContext.sceneFrame, &RenderContext.cameraFrame), D3DRM_OK);

    // The device and viewport the common set-up configures, over a small back buffer.
    ASSERT_EQ(DirectDrawCreate(nullptr, &RenderContext.directDraw, nullptr), DD_OK);
    RenderContext.directDraw->SetCooperativeLevel(window, DDSCL_NORMAL | DDSCL_FPUSETUP);
    DDSURFACEDESC backDesc = ddraw_test::plainDesc(64, 48);  // in the scripted desktop's 32 bits
    ASSERT_EQ(RenderContext.directDraw->CreateSurface(&backDesc, &RenderContext.backBuffer, nullptr), DD_OK);
    DDSURFACEDESC depthDesc = ddraw_test::depthDesc(64, 48, 16);
    ASSERT_EQ(RenderContext.directDraw->CreateSurface(&depthDesc, &RenderContext.zBuffer, nullptr), DD_OK);
    RenderContext.backBuffer->AddAttachedSurface(RenderContext.zBuffer);
    GUID rgb = IID_IDirect3DRGBDevice;
    ASSERT_EQ(RenderContext.retainedMode->CreateDeviceFromSurface(&rgb, RenderContext.directDraw, RenderContext.backBuffer,
                                                                  0, &RenderContext.device),
              D3DRM_OK);
    ASSERT_EQ(RenderContext.retainedMode->CreateViewport(RenderContext.device, RenderContext.cameraFrame, 0, 0, 64, 48,
                                                         &RenderContext.viewport),
              D3DRM_OK);
    SceneId = 0;
    commonSetUpDone = 0;
  }

  void TearDown() override {
    platform::testing::clearFaults();
    DestroyScene();
    commonSetUpDone = 0;
    drop(RenderContext.viewport);
    drop(RenderContext.cameraFrame);
    drop(RenderContext.sceneFrame);
    drop(RenderContext.device);
    drop(RenderContext.zBuffer);
    drop(RenderContext.backBuffer);
    drop(RenderContext.directDraw);
    drop(RenderContext.retainedMode);
    // The chrome pair outlives scenes by design; each test starts without one.
    drop(ChromeWrap);
    drop(ChromeMesh);
    // With the context and the chrome pair gone, whatever the scenes made must be gone too.
    EXPECT_EQ(platform::testing::liveObjectsTotal(), liveAtStart_) << platform::testing::liveObjectsReport();
    SceneId = 0;
    CloseLog();
    std::filesystem::current_path(original_);
    std::filesystem::remove_all(scratch_);
    RenderContext = {};
    ddraw_test::SurfaceTest::TearDown();
  }

  // debug.lst as written so far (the log is closed first).
  std::string logBytes() {
    CloseLog();
    std::ifstream in("debug.lst", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // One frame as the frame loop draws it: move, clear, render; the picture as 0xRRGGBB.
  std::vector<std::uint32_t> render() {
    RenderContext.sceneFrame->Move(1.0f);
    RenderContext.viewport->Clear(D3DRMCLEAR_ALL);
    RenderContext.viewport->Render(RenderContext.sceneFrame);
    RenderContext.device->Update();
    core::PixelBuffer target;
    std::vector<std::uint32_t> out;
    if (!ddraw::surfacePixels(RenderContext.backBuffer, &target)) return out;
    for (int y = 0; y < target.height; ++y)
      for (int x = 0; x < target.width; ++x) out.push_back(core::readPixel(target, x, y));
    return out;
  }

  // Frames made since the fixture started, its scene and camera frames among them.
  int framesSinceStart() const { return platform::testing::liveObjects("IDirect3DRMFrame3") - framesAtStart_; }

  int liveAtStart_ = 0;
  int framesAtStart_ = 0;
  std::filesystem::path original_;
  std::filesystem::path scratch_;
};

// The children of a frame, each with a reference the caller drops.
inline std::vector<IDirect3DRMFrame3*> children(IDirect3DRMFrame3* frame) {
  std::vector<IDirect3DRMFrame3*> out;
  IDirect3DRMFrameArray* array = nullptr;
  if (frame == nullptr || frame->GetChildren(&array) != D3DRM_OK || array == nullptr) return out;
  for (DWORD i = 0; i < array->GetSize(); ++i) {
    IDirect3DRMFrame3* child = nullptr;
    if (array->GetElement(i, &child) == D3DRM_OK) out.push_back(child);
  }
  drop(array);
  return out;
}

inline void dropAll(std::vector<IDirect3DRMFrame3*>& frames) {
  for (IDirect3DRMFrame3*& f : frames) drop(f);
  frames.clear();
}

inline std::vector<IDirect3DRMLight*> lights(IDirect3DRMFrame3* frame) {
  std::vector<IDirect3DRMLight*> out;
  IDirect3DRMLightArray* array = nullptr;
  if (frame->GetLights(&array) != D3DRM_OK || array == nullptr) return out;
  for (DWORD i = 0; i < array->GetSize(); ++i) {
    IDirect3DRMLight* light = nullptr;
    if (array->GetElement(i, &light) == D3DRM_OK) out.push_back(light);
  }
  drop(array);
  return out;
}

inline DWORD visualCount(IDirect3DRMFrame3* frame) {
  DWORD count = 0;
  frame->GetVisuals(&count, nullptr);
  return count;
}

// The first visual of a frame as a mesh, with a reference, or null.
inline IDirect3DRMMesh* firstMesh(IDirect3DRMFrame3* frame) {
  DWORD count = visualCount(frame);
  if (count == 0) return nullptr;
  std::vector<IUnknown*> visuals(count, nullptr);
  frame->GetVisuals(&count, visuals.data());
  IDirect3DRMMesh* mesh = nullptr;
  if (visuals[0]) visuals[0]->QueryInterface(IID_IDirect3DRMMesh, reinterpret_cast<void**>(&mesh));
  for (IUnknown*& v : visuals) drop(v);
  return mesh;
}

inline D3DVECTOR positionIn(IDirect3DRMFrame3* frame, IDirect3DRMFrame3* reference) {
  D3DVECTOR p{};
  frame->GetPosition(reference, &p);
  return p;
}

using testsupport::reportLine;

}  // namespace scenes_test
