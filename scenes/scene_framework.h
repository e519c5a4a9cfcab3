// What the four demo scenes share: the current scene, its root frame, the lights, the
// camera's starting placement, the background and the texture search path.
#pragma once

#include "platform/d3drm.h"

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
