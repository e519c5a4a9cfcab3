// Scene 1: three translucent cyan solids side by side on the x axis, lit and static.
#include "diag/error_log.h"
#include "geometry/geometry.h"
#include "rm/render_context.h"
#include "diag/release.h"
#include "scenes/scene_framework.h"
#include "scenes/scenes.h"

// Selects the geometry builder in BuildSolidsScene; a new kind needs its own case there, or its
// mesh would stay empty.
enum SolidKind { SolidCone, SolidCylinder, SolidEllipsoid };

// One solid: where its frame stands under DemoRoot, and the factors that stretch its geometry
// along each axis. The ellipsoid is a sphere scaled by 10, 20 and 5.
struct SolidPlacement {
  SolidKind kind;
  D3DVECTOR position;
  D3DVECTOR scale;
};

static const SolidPlacement Solids[3] = {
    {SolidCone, {0.0f, 0.0f, 0.0f}, {10.0f, 20.0f, 10.0f}},
    {SolidCylinder, {20.0f, 0.0f, 0.0f}, {10.0f, 20.0f, 10.0f}},
    {SolidEllipsoid, {-20.0f, 0.0f, 0.0f}, {10.0f, 20.0f, 5.0f}},
};

// Alpha 200 over the blended-transparency device makes them see-through.
static const D3DCOLOR SolidColour = 0xC800FFFF;

int BuildSolidsScene() {
  IDirect3DRM3* retainedMode = RenderContext.retainedMode;
  IDirect3DRMFrame3* frame = nullptr;
  IDirect3DRMMesh* mesh = nullptr;
  IDirect3DRMMeshBuilder3* builder = nullptr;

  // The same three pointers serve each pass, so they are released at its end, before the next
  // creation overwrites them.
  for (const SolidPlacement& solid : Solids) {
    HRESULT result = retainedMode->CreateFrame(DemoRoot, &frame);
    if (result != D3DRM_OK) return SceneFailure(__FILE__, __LINE__, result, frame, mesh, builder);
    frame->SetPosition(DemoRoot, solid.position.x, solid.position.y, solid.position.z);

    result = retainedMode->CreateMeshBuilder(&builder);
    if (result != D3DRM_OK) return SceneFailure(__FILE__, __LINE__, result, frame, mesh, builder);
    switch (solid.kind) {
      case SolidCone:
        BuildCone(builder, 20);
        break;
      case SolidCylinder:
        BuildCylinder(builder, 20);
        break;
      case SolidEllipsoid:
        BuildSphere(builder, 20, 20);
        break;
    }
    // Colour and scale are set before CreateMesh, because the mesh takes the builder's state at
    // that moment and later changes would not reach it.
    builder->SetColor(SolidColour);
    builder->Scale(solid.scale.x, solid.scale.y, solid.scale.z);

    builder->CreateMesh(&mesh);
    frame->AddVisual(mesh);

    // The parent frame and the frame's visual list hold their own references, so the solid stays
    // in the scene until DestroyScene removes the root.
    ReleaseReference(frame);
    ReleaseReference(mesh);
    ReleaseReference(builder);
  }
  return 1;
}
