// What the four demo scenes share: the current scene, its root frame, the lights, the
// camera's starting placement, the background and the texture search path.
#pragma once

#include "diag/error_log.h"
#include "platform/d3drm.h"
#include "diag/release.h"

extern int SceneId;
extern IDirect3DRMFrame3* DemoRoot;
extern int commonSetUpDone;
extern D3DVECTOR cameraUp;

// 1 when the current scene was built (or SceneId names no scene), 0 when its builder failed.
int BuildScene();
void DestroyScene();
void AddTextureSearchPath();
void AddLights();
void PlaceCamera();

// A scene build's failed call: one record naming it, then each reference the build still
// holds goes, in the order given. Always 0, the builder's result.
template <typename... Interfaces>
int SceneFailure(const char* modulePath, int line, HRESULT result, Interfaces*&... references) {
  LogFailure(modulePath, line, result);
  (ReleaseReference(references), ...);
  return 0;
}
