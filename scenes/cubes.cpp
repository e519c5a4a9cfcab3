// Scene 0: an unlit wireframe cube of edge 10 around the origin of DemoRoot.
#include "diag/error_log.h"
#include "geometry/geometry.h"
#include "rm/render_context.h"
#include "diag/release.h"
#include "scenes/scene_framework.h"
#include "scenes/scenes.h"

int BuildCubeScene() {
  IDirect3DRM3* retainedMode = RenderContext.retainedMode;
  IDirect3DRMFrame3* frame = nullptr;
  IDirect3DRMMesh* mesh = nullptr;
  IDirect3DRMMeshBuilder3* builder = nullptr;

  HRESULT result = retainedMode->CreateFrame(DemoRoot, &frame);
  if (result != D3DRM_OK) return SceneFailure(__FILE__, __LINE__, result, frame, mesh, builder);
  frame->SetPosition(DemoRoot, 0.0f, 0.0f, 0.0f);

  result = retainedMode->CreateMeshBuilder(&builder);
  if (result != D3DRM_OK) return SceneFailure(__FILE__, __LINE__, result, frame, mesh, builder);
  // A crease at every edge; no colour set, so the builder's default draws the lines.
  AddCubeFaces(builder, 0.0f);
  builder->SetQuality(D3DRMRENDER_WIREFRAME);
  FitToSize(builder, 10.0f);

  builder->CreateMesh(&mesh);
  frame->AddVisual(mesh);

  ReleaseReference(frame);
  ReleaseReference(mesh);
  ReleaseReference(builder);
  return 1;
}
