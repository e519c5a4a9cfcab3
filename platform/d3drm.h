// The retained-mode 3D API: a scene graph of frames carrying meshes and lights, mesh
// builders, materials, textures, texture wraps, viewports and devices that render into
// surfaces.
//
// Our runtime is a software one: devices draw with the platform's own rasterizer straight
// into the back buffer's memory. Every object is reference-counted; a frame holds one
// reference to each child, visual and light it carries.
#pragma once

#include "platform/d3d.h"

struct IDirect3DRM;
struct IDirect3DRM3;
struct IDirect3DRMFrame;
struct IDirect3DRMFrame3;
struct IDirect3DRMFrameArray;
struct IDirect3DRMLightArray;
struct IDirect3DRMMeshBuilder3;
struct IDirect3DRMMesh;
struct IDirect3DRMLight;
struct IDirect3DRMMaterial2;
struct IDirect3DRMTexture3;
struct IDirect3DRMWrap;
struct IDirect3DRMDevice3;
struct IDirect3DRMWinDevice;
struct IDirect3DRMViewport2;
struct IDirect3DRMFaceArray;

// ---- Result codes -------------------------------------------------------------------------

constexpr HRESULT D3DRM_OK = 0;
constexpr HRESULT D3DRMERR_BADOBJECT = MakeDDHResult(781);
constexpr HRESULT D3DRMERR_BADTYPE = MakeDDHResult(782);
constexpr HRESULT D3DRMERR_BADALLOC = MakeDDHResult(783);
constexpr HRESULT D3DRMERR_FACEUSED = MakeDDHResult(784);
constexpr HRESULT D3DRMERR_NOTFOUND = MakeDDHResult(785);
constexpr HRESULT D3DRMERR_NOTDONEYET = MakeDDHResult(786);
constexpr HRESULT D3DRMERR_FILENOTFOUND = MakeDDHResult(787);
constexpr HRESULT D3DRMERR_BADFILE = MakeDDHResult(788);
constexpr HRESULT D3DRMERR_BADDEVICE = MakeDDHResult(789);
constexpr HRESULT D3DRMERR_BADVALUE = MakeDDHResult(790);
constexpr HRESULT D3DRMERR_BADMAJORVERSION = MakeDDHResult(791);
constexpr HRESULT D3DRMERR_BADMINORVERSION = MakeDDHResult(792);
constexpr HRESULT D3DRMERR_UNABLETOEXECUTE = MakeDDHResult(793);
constexpr HRESULT D3DRMERR_LIBRARYNOTFOUND = MakeDDHResult(794);

// ---- Types and constants ------------------------------------------------------------------

struct D3DRMVECTOR4D {
  D3DVALUE x;
  D3DVALUE y;
  D3DVALUE z;
  D3DVALUE w;
};

struct D3DRMBOX {
  D3DVECTOR min;
  D3DVECTOR max;
};

// Row-vector convention: rows 0-2 are the axes, row 3 the origin, in parent coordinates.
using D3DRMMATRIX4D = D3DVALUE[4][4];

enum D3DRMLIGHTTYPE {
  D3DRMLIGHT_AMBIENT = 0,
  D3DRMLIGHT_POINT = 1,
  D3DRMLIGHT_SPOT = 2,
  D3DRMLIGHT_DIRECTIONAL = 3,
  D3DRMLIGHT_PARALLELPOINT = 4,
};

enum D3DRMCOMBINETYPE {
  D3DRMCOMBINE_REPLACE = 0,
  D3DRMCOMBINE_BEFORE = 1,
  D3DRMCOMBINE_AFTER = 2,
};

enum D3DRMFRAMECONSTRAINT {
  D3DRMCONSTRAIN_Z = 0,
  D3DRMCONSTRAIN_Y = 1,
  D3DRMCONSTRAIN_X = 2,
};

enum D3DRMWRAPTYPE {
  D3DRMWRAP_FLAT = 0,
  D3DRMWRAP_CYLINDER = 1,
  D3DRMWRAP_SPHERE = 2,
  D3DRMWRAP_CHROME = 3,
};

enum D3DRMMATERIALMODE {
  D3DRMMATERIAL_FROMMESH = 0,
  D3DRMMATERIAL_FROMPARENT = 1,
  D3DRMMATERIAL_FROMFRAME = 2,
};

using D3DRMRENDERQUALITY = DWORD;
constexpr DWORD D3DRMSHADE_FLAT = 0;
constexpr DWORD D3DRMSHADE_GOURAUD = 1;
constexpr DWORD D3DRMSHADE_PHONG = 2;
constexpr DWORD D3DRMSHADE_MASK = 7;
constexpr DWORD D3DRMLIGHT_OFF = 0;
constexpr DWORD D3DRMLIGHT_ON = 8;
constexpr DWORD D3DRMLIGHT_MASK = 0x38;
constexpr DWORD D3DRMFILL_POINTS = 0;
constexpr DWORD D3DRMFILL_WIREFRAME = 0x40;
constexpr DWORD D3DRMFILL_SOLID = 0x80;
constexpr DWORD D3DRMFILL_MASK = 0x1C0;
constexpr D3DRMRENDERQUALITY D3DRMRENDER_WIREFRAME = D3DRMSHADE_FLAT | D3DRMLIGHT_OFF | D3DRMFILL_WIREFRAME;
constexpr D3DRMRENDERQUALITY D3DRMRENDER_UNLITFLAT = D3DRMSHADE_FLAT | D3DRMLIGHT_OFF | D3DRMFILL_SOLID;
constexpr D3DRMRENDERQUALITY D3DRMRENDER_FLAT = D3DRMSHADE_FLAT | D3DRMLIGHT_ON | D3DRMFILL_SOLID;
constexpr D3DRMRENDERQUALITY D3DRMRENDER_GOURAUD = D3DRMSHADE_GOURAUD | D3DRMLIGHT_ON | D3DRMFILL_SOLID;
constexpr D3DRMRENDERQUALITY D3DRMRENDER_PHONG = D3DRMSHADE_PHONG | D3DRMLIGHT_ON | D3DRMFILL_SOLID;

using D3DRMTEXTUREQUALITY = DWORD;
constexpr D3DRMTEXTUREQUALITY D3DRMTEXTURE_NEAREST = 0;
constexpr D3DRMTEXTUREQUALITY D3DRMTEXTURE_LINEAR = 1;
constexpr D3DRMTEXTUREQUALITY D3DRMTEXTURE_MIPNEAREST = 2;
constexpr D3DRMTEXTUREQUALITY D3DRMTEXTURE_MIPLINEAR = 3;
constexpr D3DRMTEXTUREQUALITY D3DRMTEXTURE_LINEARMIPNEAREST = 4;
constexpr D3DRMTEXTUREQUALITY D3DRMTEXTURE_LINEARMIPLINEAR = 5;

constexpr DWORD D3DRMRENDERMODE_BLENDEDTRANSPARENCY = 1;
constexpr DWORD D3DRMRENDERMODE_SORTEDTRANSPARENCY = 2;
constexpr DWORD D3DRMRENDERMODE_LIGHTINMODELSPACE = 8;
constexpr DWORD D3DRMRENDERMODE_VIEWDEPENDENTSPECULAR = 16;

constexpr DWORD D3DRMCLEAR_TARGET = 1;
constexpr DWORD D3DRMCLEAR_ZBUFFER = 2;
constexpr DWORD D3DRMCLEAR_DIRTYRECTS = 4;
constexpr DWORD D3DRMCLEAR_ALL = 7;

constexpr DWORD D3DRMGENERATENORMALS_PRECOMPACT = 1;
constexpr DWORD D3DRMGENERATENORMALS_USECREASEANGLE = 2;

// Vertex record fields of AddTriangles, in this order when present:
// type (DWORD), position (3 floats), normal (3 floats), colour (D3DCOLOR), u v (2 floats).
constexpr DWORD D3DRMFVF_TYPE = 1;
constexpr DWORD D3DRMFVF_NORMAL = 2;
constexpr DWORD D3DRMFVF_COLOR = 4;
constexpr DWORD D3DRMFVF_TEXTURECOORDS = 8;

constexpr DWORD D3DRMVERTEX_STRIP = 1;
constexpr DWORD D3DRMVERTEX_FAN = 2;
constexpr DWORD D3DRMVERTEX_LIST = 4;

constexpr DWORD D3DRMCALLBACK_PREORDER = 0;
constexpr DWORD D3DRMCALLBACK_POSTORDER = 1;

using D3DRMFRAME3MOVECALLBACK = void (*)(IDirect3DRMFrame3* frame, void* argument, D3DVALUE delta);

// ---- Interfaces -----------------------------------------------------------------------------

// What Direct3DRMCreate gives: ask it for IID_IDirect3DRM3.
struct IDirect3DRM : IUnknown {};

struct IDirect3DRM3 : IUnknown {
  // parent null: a root frame (a scene). Otherwise the new frame is already a child of parent.
  virtual HRESULT CreateFrame(IDirect3DRMFrame3* parent, IDirect3DRMFrame3** frame) = 0;
  virtual HRESULT CreateMeshBuilder(IDirect3DRMMeshBuilder3** builder) = 0;
  virtual HRESULT CreateLightRGB(D3DRMLIGHTTYPE type, D3DVALUE red, D3DVALUE green, D3DVALUE blue,
                                 IDirect3DRMLight** light) = 0;
  virtual HRESULT CreateMaterial(D3DVALUE power, IDirect3DRMMaterial2** material) = 0;
  // guid picks the RGB or the ramp device; the surface's attached z-buffer is used.
  virtual HRESULT CreateDeviceFromSurface(GUID* guid, IDirectDraw* directDraw, IDirectDrawSurface* backBuffer,
                                          DWORD flags, IDirect3DRMDevice3** device) = 0;
  virtual HRESULT CreateViewport(IDirect3DRMDevice3* device, IDirect3DRMFrame3* camera, DWORD x, DWORD y,
                                 DWORD width, DWORD height, IDirect3DRMViewport2** viewport) = 0;
  virtual HRESULT CreateWrap(D3DRMWRAPTYPE type, IDirect3DRMFrame3* reference, D3DVALUE ox, D3DVALUE oy,
                             D3DVALUE oz, D3DVALUE dx, D3DVALUE dy, D3DVALUE dz, D3DVALUE ux, D3DVALUE uy,
                             D3DVALUE uz, D3DVALUE ou, D3DVALUE ov, D3DVALUE su, D3DVALUE sv,
                             IDirect3DRMWrap** wrap) = 0;
  // A Windows bitmap found in the current directory, then along the search path.
  virtual HRESULT LoadTexture(const char* fileName, IDirect3DRMTexture3** texture) = 0;
  // Appends ';'-separated directories to the texture search path.
  virtual HRESULT AddSearchPath(const char* path) = 0;
  virtual HRESULT SetSearchPath(const char* path) = 0;
  virtual HRESULT SetDefaultTextureColors(DWORD colors) = 0;
  virtual HRESULT SetDefaultTextureShades(DWORD shades) = 0;
};

// The older frame interface of the same object, as wraps take it.
struct IDirect3DRMFrame : IUnknown {};

struct IDirect3DRMFrame3 : IUnknown {
  virtual HRESULT AddChild(IDirect3DRMFrame3* child) = 0;
  virtual HRESULT DeleteChild(IDirect3DRMFrame3* child) = 0;
  virtual HRESULT GetParent(IDirect3DRMFrame3** parent) = 0;
  virtual HRESULT GetChildren(IDirect3DRMFrameArray** children) = 0;
  virtual HRESULT AddLight(IDirect3DRMLight* light) = 0;
  virtual HRESULT DeleteLight(IDirect3DRMLight* light) = 0;
  virtual HRESULT GetLights(IDirect3DRMLightArray** lights) = 0;
  virtual HRESULT AddVisual(IUnknown* visual) = 0;
  virtual HRESULT DeleteVisual(IUnknown* visual) = 0;
  // visuals null: only *count is set. Otherwise fills up to *count visuals, each AddRef'd.
  virtual HRESULT GetVisuals(DWORD* count, IUnknown** visuals) = 0;
  virtual HRESULT AddMoveCallback(D3DRMFRAME3MOVECALLBACK callback, void* argument, DWORD flags) = 0;
  virtual HRESULT DeleteMoveCallback(D3DRMFRAME3MOVECALLBACK callback, void* argument) = 0;
  virtual HRESULT AddTranslation(D3DRMCOMBINETYPE combine, D3DVALUE x, D3DVALUE y, D3DVALUE z) = 0;
  virtual HRESULT AddRotation(D3DRMCOMBINETYPE combine, D3DVALUE x, D3DVALUE y, D3DVALUE z, D3DVALUE theta) = 0;
  virtual HRESULT AddScale(D3DRMCOMBINETYPE combine, D3DVALUE sx, D3DVALUE sy, D3DVALUE sz) = 0;
  virtual HRESULT AddTransform(D3DRMCOMBINETYPE combine, D3DRMMATRIX4D matrix) = 0;
  virtual HRESULT GetTransform(IDirect3DRMFrame3* reference, D3DRMMATRIX4D matrix) = 0;
  virtual HRESULT SetRotation(IDirect3DRMFrame3* reference, D3DVALUE x, D3DVALUE y, D3DVALUE z, D3DVALUE theta) = 0;
  virtual HRESULT SetVelocity(IDirect3DRMFrame3* reference, D3DVALUE x, D3DVALUE y, D3DVALUE z,
                              BOOL withRotation) = 0;
  virtual HRESULT SetPosition(IDirect3DRMFrame3* reference, D3DVALUE x, D3DVALUE y, D3DVALUE z) = 0;
  virtual HRESULT GetPosition(IDirect3DRMFrame3* reference, D3DVECTOR* position) = 0;
  // Fails with D3DRMERR_BADVALUE, the frame unchanged, when up is parallel to the direction.
  virtual HRESULT SetOrientation(IDirect3DRMFrame3* reference, D3DVALUE dx, D3DVALUE dy, D3DVALUE dz,
                                 D3DVALUE ux, D3DVALUE uy, D3DVALUE uz) = 0;
  virtual HRESULT GetOrientation(IDirect3DRMFrame3* reference, D3DVECTOR* direction, D3DVECTOR* up) = 0;
  virtual HRESULT LookAt(IDirect3DRMFrame3* target, IDirect3DRMFrame3* reference,
                         D3DRMFRAMECONSTRAINT constraint) = 0;
  // Advances the subtree by delta: callbacks, rotations and velocities.
  virtual HRESULT Move(D3DVALUE delta) = 0;
  virtual HRESULT SetSceneBackground(D3DCOLOR color) = 0;
  virtual D3DCOLOR GetSceneBackground() = 0;
  virtual HRESULT SetMaterialMode(D3DRMMATERIALMODE mode) = 0;
  virtual D3DRMMATERIALMODE GetMaterialMode() = 0;
  // Model coordinates of this frame to world coordinates, and back.
  virtual HRESULT Transform(D3DVECTOR* world, D3DVECTOR* local) = 0;
  virtual HRESULT InverseTransform(D3DVECTOR* local, D3DVECTOR* world) = 0;
};

struct IDirect3DRMFrameArray : IUnknown {
  virtual DWORD GetSize() = 0;
  virtual HRESULT GetElement(DWORD index, IDirect3DRMFrame3** frame) = 0;
};

struct IDirect3DRMLightArray : IUnknown {
  virtual DWORD GetSize() = 0;
  virtual HRESULT GetElement(DWORD index, IDirect3DRMLight** light) = 0;
};

struct IDirect3DRMMeshBuilder3 : IUnknown {
  // faceData: for each face its vertex count and that many indices (pairs of vertex and
  // normal index when normalCount > 0); a count of 0 ends the list.
  virtual HRESULT AddFaces(DWORD vertexCount, D3DVECTOR* vertices, DWORD normalCount, D3DVECTOR* normals,
                           DWORD* faceData, IDirect3DRMFaceArray** faces) = 0;
  virtual HRESULT AddTriangles(DWORD flags, DWORD format, DWORD vertexCount, void* data) = 0;
  virtual HRESULT GenerateNormals(D3DVALUE crease, DWORD flags) = 0;
  virtual HRESULT ReserveSpace(DWORD vertexCount, DWORD normalCount, DWORD faceCount) = 0;
  virtual HRESULT GetBox(D3DRMBOX* box) = 0;
  virtual HRESULT Scale(D3DVALUE sx, D3DVALUE sy, D3DVALUE sz) = 0;
  virtual HRESULT SetColor(D3DCOLOR color) = 0;
  virtual HRESULT SetColorRGB(D3DVALUE red, D3DVALUE green, D3DVALUE blue) = 0;
  virtual HRESULT SetTexture(IDirect3DRMTexture3* texture) = 0;
  virtual HRESULT SetMaterial(IDirect3DRMMaterial2* material) = 0;
  virtual HRESULT SetQuality(D3DRMRENDERQUALITY quality) = 0;
  virtual D3DRMRENDERQUALITY GetQuality() = 0;
  virtual HRESULT SetPerspective(BOOL perspective) = 0;
  virtual HRESULT CreateMesh(IDirect3DRMMesh** mesh) = 0;
  virtual int GetVertexCount() = 0;
  virtual int GetFaceCount() = 0;
  // Copies up to *count positions from index start; *count becomes the number copied.
  virtual HRESULT GetVertices(DWORD start, DWORD* count, D3DVECTOR* positions) = 0;
  virtual HRESULT GetNormals(DWORD start, DWORD* count, D3DVECTOR* normals) = 0;
  virtual HRESULT GetTextureCoordinates(DWORD index, D3DVALUE* u, D3DVALUE* v) = 0;
};

// A mesh: the frozen geometry of a mesh builder, in groups of equal colour, texture,
// material and quality.
struct IDirect3DRMMesh : IUnknown {
  virtual DWORD GetGroupCount() = 0;
  virtual HRESULT GetBox(D3DRMBOX* box) = 0;
  virtual int GetVertexCount() = 0;
  virtual HRESULT GetVertex(DWORD index, D3DVECTOR* position, D3DVECTOR* normal, D3DVALUE* u, D3DVALUE* v) = 0;
};

struct IDirect3DRMLight : IUnknown {
  virtual D3DRMLIGHTTYPE GetType() = 0;
  virtual D3DCOLOR GetColor() = 0;
};

struct IDirect3DRMMaterial2 : IUnknown {
  virtual HRESULT SetPower(D3DVALUE power) = 0;
  virtual D3DVALUE GetPower() = 0;
  virtual HRESULT SetAmbient(D3DVALUE red, D3DVALUE green, D3DVALUE blue) = 0;
  virtual HRESULT SetSpecular(D3DVALUE red, D3DVALUE green, D3DVALUE blue) = 0;
  virtual HRESULT SetEmissive(D3DVALUE red, D3DVALUE green, D3DVALUE blue) = 0;
  virtual HRESULT GetAmbient(D3DVALUE* red, D3DVALUE* green, D3DVALUE* blue) = 0;
  virtual HRESULT GetSpecular(D3DVALUE* red, D3DVALUE* green, D3DVALUE* blue) = 0;
  virtual HRESULT GetEmissive(D3DVALUE* red, D3DVALUE* green, D3DVALUE* blue) = 0;
};

struct IDirect3DRMTexture3 : IUnknown {};

struct IDirect3DRMWrap : IUnknown {
  // Sets the texture coordinates of every vertex of a mesh builder or mesh; its model
  // coordinates are taken as the wrap's reference coordinates.
  virtual HRESULT Apply(IUnknown* object) = 0;
  // The same, each vertex first taken through `frame` into the wrap's reference frame.
  virtual HRESULT ApplyRelative(IDirect3DRMFrame* frame, IUnknown* object) = 0;
};

struct IDirect3DRMDevice3 : IUnknown {
  virtual HRESULT GetDirect3DDevice2(IDirect3DDevice2** device) = 0;
  virtual HRESULT SetQuality(D3DRMRENDERQUALITY quality) = 0;
  virtual D3DRMRENDERQUALITY GetQuality() = 0;
  virtual HRESULT SetTextureQuality(D3DRMTEXTUREQUALITY quality) = 0;
  virtual D3DRMTEXTUREQUALITY GetTextureQuality() = 0;
  virtual HRESULT SetRenderMode(DWORD flags) = 0;
  virtual DWORD GetRenderMode() = 0;
  virtual HRESULT SetShades(DWORD shades) = 0;
  virtual DWORD GetShades() = 0;
  virtual HRESULT SetDither(BOOL dither) = 0;
  virtual BOOL GetDither() = 0;
  virtual DWORD GetWidth() = 0;
  virtual DWORD GetHeight() = 0;
  virtual D3DCOLORMODEL GetColorModel() = 0;
  // The picture is complete in the back buffer when this returns.
  virtual HRESULT Update() = 0;
};

struct IDirect3DRMWinDevice : IUnknown {
  // Repaints the window from the last picture.
  virtual HRESULT HandlePaint(HDC dc) = 0;
  virtual HRESULT HandleActivate(WORD state) = 0;
};

struct IDirect3DRMViewport2 : IUnknown {
  virtual HRESULT Clear(DWORD flags) = 0;
  virtual HRESULT Render(IDirect3DRMFrame3* frame) = 0;
  virtual HRESULT ForceUpdate(DWORD x1, DWORD y1, DWORD x2, DWORD y2) = 0;
  virtual HRESULT SetField(D3DVALUE field) = 0;
  virtual D3DVALUE GetField() = 0;
  virtual HRESULT SetFront(D3DVALUE front) = 0;
  virtual D3DVALUE GetFront() = 0;
  virtual HRESULT SetBack(D3DVALUE back) = 0;
  virtual D3DVALUE GetBack() = 0;
  virtual DWORD GetWidth() = 0;
  virtual DWORD GetHeight() = 0;
  virtual HRESULT GetCamera(IDirect3DRMFrame3** camera) = 0;
  // World point to homogeneous screen coordinates (x/w, y/w in pixels; z/w depth 0..1).
  virtual HRESULT Transform(D3DRMVECTOR4D* screen, D3DVECTOR* world) = 0;
  virtual HRESULT InverseTransform(D3DVECTOR* world, D3DRMVECTOR4D* screen) = 0;
};

extern const IID IID_IDirect3DRM;
extern const IID IID_IDirect3DRM3;
extern const IID IID_IDirect3DRMFrame;
extern const IID IID_IDirect3DRMFrame3;
extern const IID IID_IDirect3DRMMeshBuilder3;
extern const IID IID_IDirect3DRMMesh;
extern const IID IID_IDirect3DRMLight;
extern const IID IID_IDirect3DRMMaterial2;
extern const IID IID_IDirect3DRMTexture3;
extern const IID IID_IDirect3DRMWrap;
extern const IID IID_IDirect3DRMDevice3;
extern const IID IID_IDirect3DRMWinDevice;
extern const IID IID_IDirect3DRMViewport2;

// ---- Entry points ---------------------------------------------------------------------------

HRESULT WINAPI Direct3DRMCreate(IDirect3DRM** retainedMode);

// Scales v to unit length in place and returns it; a zero vector stays zero.
D3DVECTOR* D3DRMVectorNormalize(D3DVECTOR* v);
D3DVALUE D3DRMVectorModulus(D3DVECTOR* v);
D3DVALUE D3DRMVectorDotProduct(D3DVECTOR* a, D3DVECTOR* b);
D3DVECTOR* D3DRMVectorCrossProduct(D3DVECTOR* result, D3DVECTOR* a, D3DVECTOR* b);
D3DVECTOR* D3DRMVectorAdd(D3DVECTOR* result, D3DVECTOR* a, D3DVECTOR* b);
D3DVECTOR* D3DRMVectorSubtract(D3DVECTOR* result, D3DVECTOR* a, D3DVECTOR* b);
D3DVECTOR* D3DRMVectorScale(D3DVECTOR* result, D3DVECTOR* v, D3DVALUE factor);
