// Scene 2: six dark-blue spheres in two rows, alike but for their materials: the lower row
// glows green, the upper row has red highlights; the specular power rises left to right.
#include "diag/error_log.h"
#include "geometry/geometry.h"
#include "rm/render_context.h"
#include "diag/release.h"
#include "scenes/scene_framework.h"
#include "scenes/scenes.h"

static const int SpecularPowers[3] = {5, 10, 30};
static const D3DCOLOR SphereColour = 0xFF000040;

int BuildMaterialScene() {
  IDirect3DRM3* retainedMode = RenderContext.retainedMode;
  IDirect3DRMFrame3* frame = nullptr;
  IDirect3DRMMesh* mesh = nullptr;
  IDirect3DRMMaterial2* material = nullptr;
  IDirect3DRMMeshBuilder3* builder = nullptr;

  // One sphere of radius 5; each mesh taken from it keeps the colour and material set last.
  HRESULT result = retainedMode->CreateMeshBuilder(&builder);
  if (result != D3DRM_OK) return SceneFailure(__FILE__, __LINE__, result, frame, mesh, material, builder);
  BuildSphere(builder, 10, 10);
  builder->Scale(10.0f, 10.0f, 10.0f);

  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 3; ++column) {
      result = retainedMode->CreateFrame(DemoRoot, &frame);
      if (result != D3DRM_OK) return SceneFailure(__FILE__, __LINE__, result, frame, mesh, material, builder);
      frame->SetPosition(DemoRoot, 10.0f * (column - 1), 10.0f * row, 0.0f);
      builder->SetColor(SphereColour);

      result = retainedMode->CreateMaterial(static_cast<D3DVALUE>(SpecularPowers[column]), &material);
      if (result != D3DRM_OK) return SceneFailure(__FILE__, __LINE__, result, frame, mesh, material, builder);
      material->SetAmbient(1.0f, 1.0f, 1.0f);
      if (row == 1)
        material->SetSpecular(1.0f, 0.0f, 0.0f);
      else
        material->SetEmissive(0.1f, 0.9f, 0.1f);
      builder->SetMaterial(material);

      builder->CreateMesh(&mesh);
      frame->AddVisual(mesh);

      ReleaseReference(frame);
      ReleaseReference(mesh);
      ReleaseReference(material);
    }
  }

  ReleaseReference(builder);
  return 1;
}
