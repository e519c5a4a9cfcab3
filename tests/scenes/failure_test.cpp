/*
 * Makes scene builds fail, by an injected error or a missing bitmap, and checks what remains: a
 * result of 0, one log record with the module and line, and the part of the scene built before the
 * failure. Injected faults are armed only after a throwaway build, while missing bitmaps are left
 * out of data/ by the fixture's set-up or removed between two builds. Each expected scene is
 * written as a list of visual counts, one per frame under DemoRoot.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <string>
#include <vector>

#include "diag/error_text.h"
#include "platform/cp1251.h"
#include "scene_fixture.h"

namespace {

using namespace scenes_test;
using platform::testing::liveObjects;

// Builds the complete expected log entry. Tests compare it with the whole log, so a second record
// or a different line ending fails as well.
std::string record(const std::string& module, int line, const std::string& text) {
  return std::string(CP1251("Файл - \"")) + module + CP1251("\" Линия - ") + std::to_string(line) + "\r\n" +
         CP1251("Ошибка - ") + text + "\r\n";
}

// Visuals on each child of DemoRoot, in order.
std::vector<DWORD> rootVisuals() {
  // Only direct children are counted. A null DemoRoot gives an empty list, the same as a root
  // without children.
  std::vector<DWORD> out;
  std::vector<IDirect3DRMFrame3*> frames = children(DemoRoot);
  for (IDirect3DRMFrame3* f : frames) out.push_back(visualCount(f));
  dropAll(frames);
  return out;
}

// module and call go to reportLine, which finds the expected line in the source, so edits to a
// scene module don't make the table stale.
struct Fault {
  const char* name;
  int scene;
  const char* operation;
  int nth;  // counted from the creation of DemoRoot (call 1 of CreateFrame)
  const char* module;
  const char* call;  // the failing call as the module spells it
  std::vector<DWORD> left;  // visuals on each frame left under DemoRoot
};
void PrintTo(const Fault& c, std::ostream* out) { *out << c.name; }

class InjectedFaultTest : public SceneFixture, public testing::WithParamInterface<Fault> {};

TEST_P(InjectedFaultTest, OneRecordNamingTheModuleAndThePartialSceneStays) {
  const Fault& f = GetParam();
  // The common set-up first, so the counts below start at the scene's own root.
  SceneId = -1;
  // Scene -1 builds just an empty root, and DestroyScene leaves the common set-up done. Without
  // this round the light frame would take call 1 of CreateFrame and shift every CreateFrame count
  // in the table.
  ASSERT_EQ(BuildScene(), 1);
  DestroyScene();
  SceneId = f.scene;
  platform::testing::failCall(f.operation, f.nth, D3DRMERR_BADALLOC);
  EXPECT_EQ(BuildScene(), 0);
  // Disarmed before the checks, so nothing called from here on can meet the fault.
  platform::testing::clearFaults();

  int line = reportLine(f.module, f.call);
  ASSERT_GT(line, 0) << "no report after " << f.call << " in " << f.module;
  EXPECT_EQ(logBytes(), record(f.module, line, ErrorText(D3DRMERR_BADALLOC)));
  EXPECT_EQ(rootVisuals(), f.left);
  // Mesh builders are temporary, so none may survive, even on the failing path.
  EXPECT_EQ(liveObjects("IDirect3DRMMeshBuilder3"), 0);
  // Finished objects keep their bitmaps through their meshes; the failing one let go of its own.
  int finished = static_cast<int>(std::count(f.left.begin(), f.left.end(), 1u));
  // With {1, 1, 1, 0} in scene 3, three objects are finished and three textures must be alive; the
  // fourth, loaded before its mesh builder failed, must be gone.
  EXPECT_EQ(liveObjects("IDirect3DRMTexture3"), f.scene == 3 ? finished : 0);
}

// The last column shows each module's order of work. A failed mesh builder leaves {0} for the
// cube, whose frame already exists, but {} for the materials, where the builder comes before any
// frame. In TextureCylinderFrame, call 1 makes the root, call 2 the first object and call 3 fails,
// so {1} remains.
INSTANTIATE_TEST_SUITE_P(
    Builders, InjectedFaultTest,
    testing::Values(
        Fault{"CubeFrame", 0, "IDirect3DRM3::CreateFrame", 2, "scenes/cubes.cpp", "CreateFrame(", {}},
        Fault{"CubeMeshBuilder", 0, "IDirect3DRM3::CreateMeshBuilder", 1, "scenes/cubes.cpp", "CreateMeshBuilder(", {0}},
        Fault{"SolidsCylinderFrame", 1, "IDirect3DRM3::CreateFrame", 3, "scenes/rotate.cpp", "CreateFrame(", {1}},
        Fault{"SolidsCylinderMeshBuilder", 1, "IDirect3DRM3::CreateMeshBuilder", 2, "scenes/rotate.cpp",
              "CreateMeshBuilder(", {1, 0}},
        Fault{"MaterialMeshBuilder", 2, "IDirect3DRM3::CreateMeshBuilder", 1, "scenes/material.cpp",
              "CreateMeshBuilder(", {}},
        Fault{"MaterialFourthFrame", 2, "IDirect3DRM3::CreateFrame", 5, "scenes/material.cpp", "CreateFrame(", {1, 1, 1}},
        Fault{"MaterialFourthMaterial", 2, "IDirect3DRM3::CreateMaterial", 4, "scenes/material.cpp", "CreateMaterial(",
              {1, 1, 1, 0}},
        Fault{"TextureCylinderFrame", 3, "IDirect3DRM3::CreateFrame", 3, "scenes/texture.cpp", "CreateFrame(", {1}},
        Fault{"TextureChromeMeshBuilder", 3, "IDirect3DRM3::CreateMeshBuilder", 4, "scenes/texture.cpp",
              "CreateMeshBuilder(", {1, 1, 1, 0}},
        Fault{"TextureChromeBitmap", 3, "IDirect3DRM3::LoadTexture", 4, "scenes/texture.cpp", "LoadTexture(", {1, 1, 1}}),
    ::testing::PrintToStringParamName());

class MissingTreeTest : public SceneFixture {
 protected:
  // The fixture asks for this list while it fills data/, so the file is absent before the test
  // body starts.
  std::vector<std::string> missingBitmaps() const override { return {"tree0.bmp"}; }
};

TEST_F(MissingTreeTest, NothingIsBuiltAndOneRecordNamesTheMissingFile) {
  SceneId = 3;
  EXPECT_EQ(BuildScene(), 0);
  EXPECT_EQ(rootVisuals(), std::vector<DWORD>{});
  EXPECT_EQ(logBytes(), record("scenes/texture.cpp", reportLine("scenes/texture.cpp", "LoadTexture("),
                               "The file was not found."));
  EXPECT_EQ(ChromeWrap, nullptr);
  EXPECT_EQ(ChromeMesh, nullptr);
}

class MissingEarthTest : public SceneFixture {
 protected:
  std::vector<std::string> missingBitmaps() const override { return {"earth.bmp"}; }
};

// The third bitmap fails, so the two objects before it stay and the chrome plate is never reached.
TEST_F(MissingEarthTest, CubeAndCylinderAreBuiltTheRestIsNot) {
  SceneId = 3;
  EXPECT_EQ(BuildScene(), 0);
  EXPECT_EQ(rootVisuals(), (std::vector<DWORD>{1, 1}));
  EXPECT_EQ(logBytes(), record("scenes/texture.cpp", reportLine("scenes/texture.cpp", "LoadTexture("),
                               "The file was not found."));
  EXPECT_EQ(liveObjects("IDirect3DRMTexture3"), 2);  // held by the two meshes
  EXPECT_EQ(ChromeWrap, nullptr);
}

class MissingChromeTest : public SceneFixture {
 protected:
  // Leaves the file out of data/ at first; the test copies it in for its first build and removes
  // it for the second.
  std::vector<std::string> missingBitmaps() const override { return {"chrome.bmp"}; }
};

TEST_F(MissingChromeTest, AFailedPlateKeepsTheChromePairOfTheBuildBefore) {
  // A first build with every bitmap found, then the plate's bitmap goes.
  std::filesystem::copy_file(std::filesystem::path(LUMIVEX_SOURCE_DIR) / "resources/data/chrome.bmp",
                             "data/chrome.bmp");
  SceneId = 3;
  ASSERT_EQ(BuildScene(), 1);
  // Plain copies without a reference: the globals keep both objects alive across DestroyScene.
  IDirect3DRMWrap* wrap = ChromeWrap;
  IDirect3DRMMesh* mesh = ChromeMesh;
  DestroyScene();
  std::filesystem::remove("data/chrome.bmp");

  EXPECT_EQ(BuildScene(), 0);
  // The pair may be replaced only when a plate succeeds, so after the failure both globals must
  // still hold the old addresses.
  EXPECT_EQ(ChromeWrap, wrap);
  EXPECT_EQ(ChromeMesh, mesh);
  EXPECT_EQ(rootVisuals(), (std::vector<DWORD>{1, 1, 1}));
}

}  // namespace
