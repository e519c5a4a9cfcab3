// The four demo scenes. Each builds under DemoRoot and returns 1, or 0 after one failure record.
#pragma once

#include "platform/d3drm.h"

int BuildCubeScene();
int BuildSolidsScene();
int BuildMaterialScene();
int BuildTextureScene();

// The chrome plate's move callback: re-applies the chrome wrap against the camera.
void ChromeMoveCallback(IDirect3DRMFrame3* frame, void* argument, D3DVALUE delta);

extern IDirect3DRMWrap* ChromeWrap;
extern IDirect3DRMMesh* ChromeMesh;
