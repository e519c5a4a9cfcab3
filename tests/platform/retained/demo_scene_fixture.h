// The demo's own scene code drawing through a device of the fixture: the rendering
// context points at the fixture's objects, textures come from resources/data.
#pragma once

#include <filesystem>
#include <string>

#include "diag/release.h"
#include "rm/render_context.h"
#include "scenes/scene_framework.h"
#include "scenes/scenes.h"
#include "tests/platform/retained/device_fixture.h"

namespace devicetest {

class DemoSceneTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    previousDirectory_ = std::filesystem::current_path();
    std::filesystem::current_path(std::string(LUMIVEX_SOURCE_DIR) + "/resources");
  }

  void TearDown() override {
    releaseDemo();
    SceneId = 0;
    std::filesystem::current_path(previousDirectory_);
    DeviceTest::TearDown();
  }

  // The demo's scene code reaches the objects through the rendering context.
  void setUpDemo(int bits, const GUID& guid, int width = kWidth, int height = kHeight) {
    setUpDevice(bits, guid, width, height);
    RenderContext.retainedMode = rm.get();
    RenderContext.device = device.get();
    RenderContext.sceneFrame = scene.get();
    RenderContext.cameraFrame = camera.get();
    RenderContext.viewport = viewport.get();
  }

  core::PixelBuffer renderScene(int id) {
    SceneId = id;
    EXPECT_EQ(BuildScene(), 1);
    return draw();
  }

  // The scene and what the demo keeps across scenes, as a teardown leaves them.
  void releaseDemo() {
    DestroyScene();
    ReleaseReference(ChromeWrap);
    ReleaseReference(ChromeMesh);
    RenderContext = {};
    commonSetUpDone = 0;
  }

 private:
  std::filesystem::path previousDirectory_;
};

}  // namespace devicetest
