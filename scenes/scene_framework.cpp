// The current scene, its root frame and the set-up every scene shares: the texture search
// path, the two lights, the camera's starting placement, the back plane and the background.
#include "scenes/scene_framework.h"

#include "rm/render_context.h"
#include "diag/release.h"
#include "scenes/scenes.h"

int SceneId = 0;
IDirect3DRMFrame3* DemoRoot = nullptr;
int commonSetUpDone = 0;
D3DVECTOR cameraUp = {0.0f, 0.0f, 0.0f};

int BuildScene() {
  if (!commonSetUpDone) {
    AddTextureSearchPath();
    AddLights();
    PlaceCamera();
    commonSetUpDone = 1;
  }

  // A root still held would be lost by the assignment below; callers destroy first, but a
  // second build in a row must not leak the first scene.
  DestroyScene();
  RenderContext.retainedMode->CreateFrame(RenderContext.sceneFrame, &DemoRoot);

  switch (SceneId) {
    case 0:
      return BuildCubeScene() ? 1 : 0;
    case 1:
      return BuildSolidsScene() ? 1 : 0;
    case 2:
      return BuildMaterialScene() ? 1 : 0;
    case 3:
      return BuildTextureScene() ? 1 : 0;
    default:
      return 1;
  }
}

void DestroyScene() {
  if (DemoRoot == nullptr) return;
  // Everything below the root leaves the scene graph with it.
  if (RenderContext.sceneFrame != nullptr) RenderContext.sceneFrame->DeleteChild(DemoRoot);
  ReleaseReference(DemoRoot);
}

void AddTextureSearchPath() { RenderContext.retainedMode->AddSearchPath("data"); }

void AddLights() {
  IDirect3DRM3* retainedMode = RenderContext.retainedMode;
  IDirect3DRMFrame3* sceneFrame = RenderContext.sceneFrame;

  // The scene frame keeps the lights alive; no reference stays here.
  IDirect3DRMLight* ambient = nullptr;
  retainedMode->CreateLightRGB(D3DRMLIGHT_AMBIENT, 0.3f, 0.3f, 0.3f, &ambient);
  if (ambient != nullptr) sceneFrame->AddLight(ambient);
  ReleaseReference(ambient);

  IDirect3DRMLight* directional = nullptr;
  retainedMode->CreateLightRGB(D3DRMLIGHT_DIRECTIONAL, 1.0f, 1.0f, 1.0f, &directional);

  // From behind the camera into the scene, along +z.
  IDirect3DRMFrame3* lightFrame = nullptr;
  retainedMode->CreateFrame(sceneFrame, &lightFrame);
  if (lightFrame != nullptr) {
    lightFrame->SetPosition(sceneFrame, 0.0f, 0.0f, -100.0f);
    lightFrame->LookAt(sceneFrame, nullptr, D3DRMCONSTRAIN_Z);
    if (directional != nullptr) lightFrame->AddLight(directional);
  }
  ReleaseReference(lightFrame);
  ReleaseReference(directional);
}

void PlaceCamera() {
  IDirect3DRMFrame3* sceneFrame = RenderContext.sceneFrame;
  IDirect3DRMFrame3* cameraFrame = RenderContext.cameraFrame;

  cameraFrame->SetPosition(sceneFrame, 0.0f, 0.0f, -50.0f);
  cameraFrame->LookAt(sceneFrame, nullptr, D3DRMCONSTRAIN_Z);
  // The mouse turns the camera about this up vector from now on.
  D3DVECTOR direction = {0.0f, 0.0f, 1.0f};
  D3DVECTOR up = cameraUp;
  cameraFrame->GetOrientation(sceneFrame, &direction, &up);
  cameraUp = up;

  if (RenderContext.viewport != nullptr) RenderContext.viewport->SetBack(10000.0f);
  sceneFrame->SetSceneBackground(0x00201820);
}
