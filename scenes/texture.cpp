// Scene 3: four textured objects, one per wrap type: a flat-wrapped cube, a cylinder, a
// sphere, and a chrome plate whose texture coordinates follow the camera every frame.
#include "diag/error_log.h"
#include "geometry/geometry.h"
#include "rm/render_context.h"
#include "diag/release.h"
#include "scenes/scene_framework.h"
#include "scenes/scenes.h"

// Kept across scenes: the plate's move callback needs both, and they go only when the next
// chrome plate replaces them.
IDirect3DRMWrap* ChromeWrap = nullptr;
IDirect3DRMMesh* ChromeMesh = nullptr;

// Working references of one build, reused from object to object.
static IDirect3DRMMeshBuilder3* builder = nullptr;
static IDirect3DRMFrame3* frame = nullptr;
static IDirect3DRMTexture3* texture = nullptr;
static IDirect3DRMMesh* mesh = nullptr;
static IDirect3DRMWrap* wrap = nullptr;

enum WrappedObject { FlatCube, CylinderObject, SphereObject };

// The first three steps every object shares: its bitmap, its frame at x, y, z under DemoRoot
// and an empty mesh builder. 0 after the failure record.
static int StartObject(const char* fileName, D3DVALUE x, D3DVALUE y, D3DVALUE z) {
  IDirect3DRM3* retainedMode = RenderContext.retainedMode;
  HRESULT result = retainedMode->LoadTexture(fileName, &texture);
  if (result != D3DRM_OK) return SceneFailure(__FILE__, __LINE__, result, texture, frame, mesh, wrap, builder);
  result = retainedMode->CreateFrame(DemoRoot, &frame);
  if (result != D3DRM_OK) return SceneFailure(__FILE__, __LINE__, result, texture, frame, mesh, wrap, builder);
  frame->SetPosition(DemoRoot, x, y, z);
  result = retainedMode->CreateMeshBuilder(&builder);
  if (result != D3DRM_OK) return SceneFailure(__FILE__, __LINE__, result, texture, frame, mesh, wrap, builder);
  return 1;
}

static int BuildWrappedObject(WrappedObject object) {
  static const char* const fileNames[3] = {"tree0.bmp", "env3.bmp", "earth.bmp"};
  static const D3DVALUE positionsX[3] = {-25.0f, 0.0f, 25.0f};
  if (!StartObject(fileNames[object], positionsX[object], 0.0f, 0.0f)) return 0;

  switch (object) {
    case FlatCube:
      AddCubeTriangles(builder, 1.5708f);
      builder->SetColor(0xC820FF20);
      FitToSize(builder, 15.0f);
      break;
    case CylinderObject:
      BuildCylinder(builder, 20);
      FitToSize(builder, 15.0f);
      frame->SetMaterialMode(D3DRMMATERIAL_FROMMESH);
      break;
    case SphereObject:
      BuildSphere(builder, 20, 20);
      FitToSize(builder, 15.0f);
      break;
  }
  builder->SetTexture(texture);

  // The wraps' origins and scales come from the sized object's own box, in model
  // coordinates; the reciprocals in double, handed over as floats.
  D3DRMBOX box = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  IDirect3DRM3* retainedMode = RenderContext.retainedMode;
  IDirect3DRMFrame3* sceneFrame = RenderContext.sceneFrame;
  switch (object) {
    case FlatCube:
      builder->GetBox(&box);
      retainedMode->CreateWrap(D3DRMWRAP_FLAT, sceneFrame, box.min.x, box.min.y, box.min.z, 0.0f, 0.0f, 1.0f, 0.0f,
                               -1.0f, 0.0f, 0.0f, 0.0f, static_cast<D3DVALUE>(1.0 / (box.max.x - box.min.x)),
                               static_cast<D3DVALUE>(1.0 / (box.max.y - box.min.y)), &wrap);
      break;
    case CylinderObject:
      builder->GetBox(&box);
      retainedMode->CreateWrap(D3DRMWRAP_CYLINDER, sceneFrame, 0.0f, box.min.y, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f,
                               -1.0f, 0.5f, 1.0f, 1.0f, static_cast<D3DVALUE>(1.0 / (box.max.y - box.min.y)), &wrap);
      break;
    case SphereObject:
      // Up equal to the direction: the runtime picks the seam's side itself.
      retainedMode->CreateWrap(D3DRMWRAP_SPHERE, sceneFrame, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                               0.0f, 0.0f, 1.0f, 1.0f, &wrap);
      break;
  }
  if (wrap != nullptr) wrap->Apply(builder);

  builder->SetPerspective(TRUE);
  builder->CreateMesh(&mesh);
  frame->AddVisual(mesh);

  ReleaseReference(frame);
  ReleaseReference(mesh);
  ReleaseReference(builder);
  ReleaseReference(texture);
  ReleaseReference(wrap);
  return 1;
}

// The plate sits at the camera's starting position; its wrap is applied by the move
// callback, first in the next Move, so nothing is applied here.
static int BuildChromeObject() {
  if (!StartObject("chrome.bmp", 0.0f, 0.0f, -50.0f)) return 0;

  BuildSphere(builder, 20, 20);
  builder->Scale(25.0f, 15.0f, 0.1f);
  builder->SetTexture(texture);
  builder->SetPerspective(TRUE);
  builder->SetQuality(D3DRMSHADE_GOURAUD | D3DRMLIGHT_OFF | D3DRMFILL_SOLID);

  ReleaseReference(ChromeMesh);
  builder->CreateMesh(&ChromeMesh);
  ReleaseReference(ChromeWrap);
  RenderContext.retainedMode->CreateWrap(D3DRMWRAP_CHROME, RenderContext.cameraFrame, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f,
                                         0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, -1.0f, 1.0f, &ChromeWrap);

  frame->AddMoveCallback(ChromeMoveCallback, nullptr, 0);
  frame->AddVisual(ChromeMesh);

  ReleaseReference(frame);
  ReleaseReference(builder);
  ReleaseReference(texture);
  return 1;
}

int BuildTextureScene() {
  if (!BuildWrappedObject(FlatCube)) return 0;
  if (!BuildWrappedObject(CylinderObject)) return 0;
  if (!BuildWrappedObject(SphereObject)) return 0;
  return BuildChromeObject();
}

void ChromeMoveCallback(IDirect3DRMFrame3* movingFrame, void*, D3DVALUE) {
  if (ChromeWrap == nullptr || ChromeMesh == nullptr || movingFrame == nullptr) return;
  // ApplyRelative takes the frame in its older interface.
  IDirect3DRMFrame* plateFrame = nullptr;
  movingFrame->QueryInterface(IID_IDirect3DRMFrame, reinterpret_cast<void**>(&plateFrame));
  if (plateFrame == nullptr) return;
  ChromeWrap->ApplyRelative(plateFrame, ChromeMesh);
  ReleaseReference(plateFrame);
}
