// The retained-mode 3D API: a scene graph of frames carrying meshes and lights, mesh
// builders, materials, textures, texture wraps, viewports and devices that render into
// surfaces.
//
// The RGB and ramp devices draw with the platform's own rasterizer straight into the back
// buffer's memory; the hardware device draws with OpenGL into the surface's picture on the
// graphics card. Every object is reference-counted; a frame holds one
// reference to each child, visual and light it carries.
//
// Conventions of every call: a null out-pointer fails with D3DRMERR_BADVALUE, an interface
// pointer that is not one of ours with D3DRMERR_BADOBJECT; a failed call changes nothing,
// and one that hands out an object then leaves its out-pointer null. Objects handed out
// carry a reference for the caller. Colours are D3DCOLOR (0xAARRGGBB).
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

// Vertex record fields of AddTriangles, packed without padding (4 bytes each, no alignment
// needed), in this order when present: type (DWORD, one of D3DRMVERTEX_*; without it the
// call's flags give every record's type), position (3 floats, always there), normal (3
// floats), colour (D3DCOLOR, white when absent), u v (2 floats, 0 0 when absent).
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

// What Direct3DRMCreate gives: ask it for IID_IDirect3DRM3, the same object.
struct IDirect3DRM : IUnknown {};

// The factory of every other object; keeps the texture search path (D3DPATH from the
// environment to start with) and the defaults new textures take.
struct IDirect3DRM3 : IUnknown {
  // parent null: a root frame (a scene). Otherwise the new frame is already a child of
  // parent, which holds a reference besides the caller's.
  virtual HRESULT CreateFrame(IDirect3DRMFrame3* parent, IDirect3DRMFrame3** frame) = 0;
  // An empty builder: no vertices, no faces, quality D3DRMRENDER_GOURAUD.
  virtual HRESULT CreateMeshBuilder(IDirect3DRMMeshBuilder3** builder) = 0;
  // Ambient and directional lights only; the other types fail with D3DRMERR_BADVALUE. The
  // colour is kept unclamped (over-bright lights light more).
  virtual HRESULT CreateLightRGB(D3DRMLIGHTTYPE type, D3DVALUE red, D3DVALUE green, D3DVALUE blue,
                                 IDirect3DRMLight** light) = 0;
  // Specular power >= 0; white specular, no emission, ambient reflectance from the face colour.
  virtual HRESULT CreateMaterial(D3DVALUE power, IDirect3DRMMaterial2** material) = 0;
  // guid: IID_IDirect3DRGBDevice or null for the RGB device, IID_IDirect3DRampDevice for the
  // ramp one, IID_IDirect3DHALDevice for the hardware one (DDERR_NO3D without OpenGL; the
  // back buffer, its chain and z-buffer move to the card), anything else
  // D3DRMERR_BADDEVICE. A software device needs a surface with pixels of ours; its attached
  // z-buffer is used when it is 16, 24 or 32 bits and at least as large, else the device
  // keeps a private one. directDraw and flags are ignored.
  virtual HRESULT CreateDeviceFromSurface(GUID* guid, IDirectDraw* directDraw, IDirectDrawSurface* backBuffer,
                                          DWORD flags, IDirect3DRMDevice3** device) = 0;
  // A width x height rectangle at (x, y) of the device, seen from camera; it must lie inside
  // the device and not be empty. Field 0.5, front 1, back 100.
  virtual HRESULT CreateViewport(IDirect3DRMDevice3* device, IDirect3DRMFrame3* camera, DWORD x, DWORD y,
                                 DWORD width, DWORD height, IDirect3DRMViewport2** viewport) = 0;
  // A texture mapping in the coordinates of `reference` (null: world): origin (ox, oy, oz);
  // direction (dx, dy, dz), the wrap's z axis, not zero; up (ux, uy, uz), made perpendicular
  // to it as the y axis (up along the direction takes the reference's +z, or +y when the
  // direction lies along z); x = y × z. Then, with (x, y, z) a point in these axes:
  //   flat:     u = su·x - ou,                 v = sv·y - ov
  //   cylinder: u = su·atan2(x, y)/2π - ou,    v = sv·z - ov
  //   sphere:   u as the cylinder's,           v = sv·acos(z/|p|)/π - ov
  //   chrome:   the sphere's of the eye ray (from the reference's origin) reflected about
  //             the normal; u not reduced.
  // Cylinder and sphere keep u in [0, 1).
  virtual HRESULT CreateWrap(D3DRMWRAPTYPE type, IDirect3DRMFrame3* reference, D3DVALUE ox, D3DVALUE oy,
                             D3DVALUE oz, D3DVALUE dx, D3DVALUE dy, D3DVALUE dz, D3DVALUE ux, D3DVALUE uy,
                             D3DVALUE uz, D3DVALUE ou, D3DVALUE ov, D3DVALUE su, D3DVALUE sv,
                             IDirect3DRMWrap** wrap) = 0;
  // An uncompressed Windows bitmap of 1 to 32 bits, up to 4096 x 4096, found in the current directory, then along the
  // search path, the name matched exactly first, then in any case; a name with a directory
  // is opened only there. D3DRMERR_FILENOTFOUND, or D3DRMERR_BADFILE for what is no bitmap
  // we read.
  virtual HRESULT LoadTexture(const char* fileName, IDirect3DRMTexture3** texture) = 0;
  // Appends ';'-separated directories to the texture search path; empty entries are dropped.
  virtual HRESULT AddSearchPath(const char* path) = 0;
  // Replaces the search path with the ';'-separated directories.
  virtual HRESULT SetSearchPath(const char* path) = 0;
  // Defaults for textures loaded from now on, at least 1 (8 colours, 16 shades to start with).
  // The colour count is kept and not used; the shade count is what a ramp device shades
  // a texture's faces with.
  virtual HRESULT SetDefaultTextureColors(DWORD colors) = 0;
  virtual HRESULT SetDefaultTextureShades(DWORD shades) = 0;
};

// The older frame interface of the same object, as wraps take it.
struct IDirect3DRMFrame : IUnknown {};

// A node of the scene graph: a local matrix (row vectors, this frame's coordinates to its
// parent's), children, visuals and lights. A `reference` argument names the coordinates its
// values are in: null is world coordinates. Non-finite numbers fail with D3DRMERR_BADVALUE.
struct IDirect3DRMFrame3 : IUnknown {
  // Moves child here from wherever it hung, last among the children, and holds it. Fails
  // with D3DRMERR_BADVALUE when child is this frame or one of its ancestors, and with
  // D3DRMERR_BADALLOC, the child where it was, when the list cannot grow.
  virtual HRESULT AddChild(IDirect3DRMFrame3* child) = 0;
  // Lets go of a direct child, which becomes a root; D3DRMERR_NOTFOUND for any other frame.
  virtual HRESULT DeleteChild(IDirect3DRMFrame3* child) = 0;
  // The parent, or null for a root; D3DRM_OK either way.
  virtual HRESULT GetParent(IDirect3DRMFrame3** parent) = 0;
  // The children now, in the order added; the array holds them.
  virtual HRESULT GetChildren(IDirect3DRMFrameArray** children) = 0;
  // Holds a light of ours (D3DRMERR_BADOBJECT otherwise): it lights the whole scene this
  // frame is in, a directional one shining along this frame's +z. Once per call: a light
  // added twice is held twice.
  virtual HRESULT AddLight(IDirect3DRMLight* light) = 0;
  // Lets go of the first holding of the light; D3DRMERR_NOTFOUND when it is not here.
  virtual HRESULT DeleteLight(IDirect3DRMLight* light) = 0;
  // The lights now, in the order added; the array holds them.
  virtual HRESULT GetLights(IDirect3DRMLightArray** lights) = 0;
  // Holds a mesh or a mesh builder of ours, drawn in this frame's coordinates; anything else
  // fails with D3DRMERR_BADTYPE. A visual may hang on many frames, or twice on one.
  virtual HRESULT AddVisual(IUnknown* visual) = 0;
  // Lets go of the first holding of the visual, by whichever interface it was given.
  virtual HRESULT DeleteVisual(IUnknown* visual) = 0;
  // visuals null: only *count is set. Otherwise fills up to *count visuals, each AddRef'd.
  virtual HRESULT GetVisuals(DWORD* count, IUnknown** visuals) = 0;
  // Called at every Move of this frame or an ancestor, before (D3DRMCALLBACK_PREORDER) or
  // after (D3DRMCALLBACK_POSTORDER) the subtree moves; it may add and delete frames.
  virtual HRESULT AddMoveCallback(D3DRMFRAME3MOVECALLBACK callback, void* argument, DWORD flags) = 0;
  // Removes the first callback with this function and argument; D3DRMERR_NOTFOUND otherwise.
  virtual HRESULT DeleteMoveCallback(D3DRMFRAME3MOVECALLBACK callback, void* argument) = 0;
  // Each combines a matrix M with the local matrix L: REPLACE L = M, BEFORE L = M·L,
  // AFTER L = L·M. The rotation turns theta radians about a non-zero axis; a scale factor
  // of 0, or a matrix that is not affine and invertible, fails with D3DRMERR_BADVALUE.
  virtual HRESULT AddTranslation(D3DRMCOMBINETYPE combine, D3DVALUE x, D3DVALUE y, D3DVALUE z) = 0;
  virtual HRESULT AddRotation(D3DRMCOMBINETYPE combine, D3DVALUE x, D3DVALUE y, D3DVALUE z, D3DVALUE theta) = 0;
  virtual HRESULT AddScale(D3DRMCOMBINETYPE combine, D3DVALUE sx, D3DVALUE sy, D3DVALUE sz) = 0;
  virtual HRESULT AddTransform(D3DRMCOMBINETYPE combine, D3DRMMATRIX4D matrix) = 0;
  // This frame's coordinates to the reference's.
  virtual HRESULT GetTransform(IDirect3DRMFrame3* reference, D3DRMMATRIX4D matrix) = 0;
  // Each Move turns the frame by theta · delta radians about the axis, given in the
  // reference's directions; a zero axis with theta 0 stops the turning.
  virtual HRESULT SetRotation(IDirect3DRMFrame3* reference, D3DVALUE x, D3DVALUE y, D3DVALUE z, D3DVALUE theta) = 0;
  // Each Move shifts the frame by velocity · delta. withRotation: the velocity is kept in
  // the frame's own axes and turns with it.
  virtual HRESULT SetVelocity(IDirect3DRMFrame3* reference, D3DVALUE x, D3DVALUE y, D3DVALUE z,
                              BOOL withRotation) = 0;
  // The frame's origin, in the reference's coordinates.
  virtual HRESULT SetPosition(IDirect3DRMFrame3* reference, D3DVALUE x, D3DVALUE y, D3DVALUE z) = 0;
  virtual HRESULT GetPosition(IDirect3DRMFrame3* reference, D3DVECTOR* position) = 0;
  // The frame's +z along the direction and +y towards up, in the reference's directions;
  // the position stays. Fails with D3DRMERR_BADVALUE, the frame unchanged, when the
  // direction is zero or up is parallel to it.
  virtual HRESULT SetOrientation(IDirect3DRMFrame3* reference, D3DVALUE dx, D3DVALUE dy, D3DVALUE dz,
                                 D3DVALUE ux, D3DVALUE uy, D3DVALUE uz) = 0;
  // The frame's +z and +y in the reference's directions, unit length.
  virtual HRESULT GetOrientation(IDirect3DRMFrame3* reference, D3DVECTOR* direction, D3DVECTOR* up) = 0;
  // Turns +z towards the target's origin with the reference's +y up (its +z when looking
  // along y); nothing when the two origins meet. The constraint is checked, not applied.
  virtual HRESULT LookAt(IDirect3DRMFrame3* target, IDirect3DRMFrame3* reference,
                         D3DRMFRAMECONSTRAINT constraint) = 0;
  // Advances the subtree by delta: callbacks, rotations and velocities.
  virtual HRESULT Move(D3DVALUE delta) = 0;
  // The colour a viewport's Clear fills with, read from the root of the camera's scene;
  // alpha is ignored.
  virtual HRESULT SetSceneBackground(D3DCOLOR color) = 0;
  virtual D3DCOLOR GetSceneBackground() = 0;
  // Kept and reported; drawing always takes the materials the meshes carry.
  virtual HRESULT SetMaterialMode(D3DRMMATERIALMODE mode) = 0;
  virtual D3DRMMATERIALMODE GetMaterialMode() = 0;
  // Model coordinates of this frame to world coordinates, and back.
  virtual HRESULT Transform(D3DVECTOR* world, D3DVECTOR* local) = 0;
  virtual HRESULT InverseTransform(D3DVECTOR* local, D3DVECTOR* world) = 0;
};

// A snapshot taken by GetChildren or GetLights; it holds its elements.
struct IDirect3DRMFrameArray : IUnknown {
  virtual DWORD GetSize() = 0;
  // D3DRMERR_BADVALUE past the end.
  virtual HRESULT GetElement(DWORD index, IDirect3DRMFrame3** frame) = 0;
};

struct IDirect3DRMLightArray : IUnknown {
  virtual DWORD GetSize() = 0;
  virtual HRESULT GetElement(DWORD index, IDirect3DRMLight** light) = 0;
};

// Geometry being put together: vertices (position and texture coordinates), normals, and
// faces whose corners index them, each face with its colour, texture and material. Faces
// list their corners clockwise seen from the front.
struct IDirect3DRMMeshBuilder3 : IUnknown {
  // Appends vertices, normals and faces. faceData: for each face its vertex count (at
  // least 3) and that many indices (pairs of vertex and normal index when normalCount > 0),
  // counted within this call's arrays; a count of 0 ends the list. A face out of range
  // fails with D3DRMERR_BADVALUE and nothing is added. New faces are white; *faces is set
  // to null: no face objects are handed out.
  virtual HRESULT AddFaces(DWORD vertexCount, D3DVECTOR* vertices, DWORD normalCount, D3DVECTOR* normals,
                           DWORD* faceData, IDirect3DRMFaceArray** faces) = 0;
  // Appends vertexCount records packed as D3DRMFVF_* above (format names the fields
  // present). Each run of records of one type is one primitive: a list (a multiple of 3),
  // a strip (its odd triangles keep the winding) or a fan, at least 3 records. Every record
  // becomes its own vertex, nothing is welded; a triangle takes the colour of its first
  // record. Unknown format bits or types fail with D3DRMERR_BADVALUE, nothing added.
  virtual HRESULT AddTriangles(DWORD flags, DWORD format, DWORD vertexCount, void* data) = 0;
  // Replaces every normal by per-corner averages of the face normals around each vertex;
  // with D3DRMGENERATENORMALS_USECREASEANGLE only faces less than `crease` radians apart
  // are averaged; with D3DRMGENERATENORMALS_PRECOMPACT vertices at one position count as
  // one (the vertex list itself stays).
  virtual HRESULT GenerateNormals(D3DVALUE crease, DWORD flags) = 0;
  // A hint, capped at 2^20 of each; always D3DRM_OK.
  virtual HRESULT ReserveSpace(DWORD vertexCount, DWORD normalCount, DWORD faceCount) = 0;
  // The bounds of the vertices; all zero for an empty builder.
  virtual HRESULT GetBox(D3DRMBOX* box) = 0;
  // Scales the positions; the normals stay as they are.
  virtual HRESULT Scale(D3DVALUE sx, D3DVALUE sy, D3DVALUE sz) = 0;
  // Each of these sets the faces there are now; faces added later take the defaults.
  // SetColorRGB clamps to 0..1 and is opaque. Texture and material may be null (none).
  virtual HRESULT SetColor(D3DCOLOR color) = 0;
  virtual HRESULT SetColorRGB(D3DVALUE red, D3DVALUE green, D3DVALUE blue) = 0;
  virtual HRESULT SetTexture(IDirect3DRMTexture3* texture) = 0;
  virtual HRESULT SetMaterial(IDirect3DRMMaterial2* material) = 0;
  // Shade, light and fill fields (D3DRMSHADE_*, D3DRMLIGHT_*, D3DRMFILL_*); other bits fail
  // with D3DRMERR_BADVALUE. The builder as a visual is drawn at the lower of this and the
  // device's quality, field by field; a mesh at its builder's quality when it was made.
  // Phong shades as Gouraud.
  virtual HRESULT SetQuality(D3DRMRENDERQUALITY quality) = 0;
  virtual D3DRMRENDERQUALITY GetQuality() = 0;
  // Kept; textures are always drawn perspective-correct.
  virtual HRESULT SetPerspective(BOOL perspective) = 0;
  // A mesh made from a copy of the geometry now: later changes to the builder do not reach it.
  virtual HRESULT CreateMesh(IDirect3DRMMesh** mesh) = 0;
  virtual int GetVertexCount() = 0;
  virtual int GetFaceCount() = 0;
  // Copies up to *count positions from index start; *count becomes the number copied.
  // positions null: *count becomes the number from start on. start past the end fails.
  virtual HRESULT GetVertices(DWORD start, DWORD* count, D3DVECTOR* positions) = 0;
  // The same for the normals.
  virtual HRESULT GetNormals(DWORD start, DWORD* count, D3DVECTOR* normals) = 0;
  // D3DRMERR_BADVALUE for an index past the vertices.
  virtual HRESULT GetTextureCoordinates(DWORD index, D3DVALUE* u, D3DVALUE* v) = 0;
};

// A mesh: the frozen geometry of a mesh builder, in groups of equal colour, texture,
// material and quality. Each distinct position and normal pair is one vertex; a corner
// without a normal takes its face's, so such faces shade flat. It holds its textures and
// materials.
struct IDirect3DRMMesh : IUnknown {
  // Groups, the bounds of the vertices (all zero for none) and the vertex count.
  virtual DWORD GetGroupCount() = 0;
  virtual HRESULT GetBox(D3DRMBOX* box) = 0;
  virtual int GetVertexCount() = 0;
  // Any of the out-pointers may be null; D3DRMERR_BADVALUE for an index past the vertices.
  virtual HRESULT GetVertex(DWORD index, D3DVECTOR* position, D3DVECTOR* normal, D3DVALUE* u, D3DVALUE* v) = 0;
};

struct IDirect3DRMLight : IUnknown {
  // D3DRMLIGHT_AMBIENT or D3DRMLIGHT_DIRECTIONAL, as it was made.
  virtual D3DRMLIGHTTYPE GetType() = 0;
  // The colour clamped to 0..1, opaque.
  virtual D3DCOLOR GetColor() = 0;
};

// How a face answers light: specular colour and power, emission, and an ambient
// reflectance that follows the face colour until SetAmbient.
struct IDirect3DRMMaterial2 : IUnknown {
  // Power >= 0.
  virtual HRESULT SetPower(D3DVALUE power) = 0;
  virtual D3DVALUE GetPower() = 0;
  // Finite colours, kept as given, also beyond 0..1.
  virtual HRESULT SetAmbient(D3DVALUE red, D3DVALUE green, D3DVALUE blue) = 0;
  virtual HRESULT SetSpecular(D3DVALUE red, D3DVALUE green, D3DVALUE blue) = 0;
  virtual HRESULT SetEmissive(D3DVALUE red, D3DVALUE green, D3DVALUE blue) = 0;
  // White until SetAmbient.
  virtual HRESULT GetAmbient(D3DVALUE* red, D3DVALUE* green, D3DVALUE* blue) = 0;
  virtual HRESULT GetSpecular(D3DVALUE* red, D3DVALUE* green, D3DVALUE* blue) = 0;
  virtual HRESULT GetEmissive(D3DVALUE* red, D3DVALUE* green, D3DVALUE* blue) = 0;
};

// A decoded bitmap; faces sample it with the device's texture quality, repeating.
struct IDirect3DRMTexture3 : IUnknown {};

// A mapping made by CreateWrap; it holds its reference frame.
struct IDirect3DRMWrap : IUnknown {
  // Sets the texture coordinates of every vertex of a mesh builder or mesh; its model
  // coordinates are taken as the wrap's reference coordinates. Anything else fails with
  // D3DRMERR_BADOBJECT.
  virtual HRESULT Apply(IUnknown* object) = 0;
  // The same, each vertex first taken through `frame` into the wrap's reference frame.
  virtual HRESULT ApplyRelative(IDirect3DRMFrame* frame, IUnknown* object) = 0;
};

// A device over a back buffer: RGB, ramp (brightness in a few shades of each colour) or
// hardware. It holds the back buffer. Viewports draw into it; Update finishes the picture.
struct IDirect3DRMDevice3 : IUnknown {
  // An immediate-mode device made on the first call, the same one after; its render states
  // are remembered and ignored.
  virtual HRESULT GetDirect3DDevice2(IDirect3DDevice2** device) = 0;
  // Shade, light and fill fields; values past Phong, on and solid fail with
  // D3DRMERR_BADVALUE. Starts at D3DRMRENDER_FLAT.
  virtual HRESULT SetQuality(D3DRMRENDERQUALITY quality) = 0;
  virtual D3DRMRENDERQUALITY GetQuality() = 0;
  // One of D3DRMTEXTURE_*, the filter textures are sampled with; starts nearest.
  virtual HRESULT SetTextureQuality(D3DRMTEXTUREQUALITY quality) = 0;
  virtual D3DRMTEXTUREQUALITY GetTextureQuality() = 0;
  // D3DRMRENDERMODE_* flags; others fail. BLENDEDTRANSPARENCY blends faces with alpha below
  // 255 over the opaque ones, drawn after them (without it alpha is ignored);
  // SORTEDTRANSPARENCY draws those back to front; VIEWDEPENDENTSPECULAR aims highlights at the camera's position rather than
  // along its direction. LIGHTINMODELSPACE is accepted and ignored.
  virtual HRESULT SetRenderMode(DWORD flags) = 0;
  virtual DWORD GetRenderMode() = 0;
  // Brightness steps of a ramp device's untextured faces, at least 1; starts at 32.
  virtual HRESULT SetShades(DWORD shades) = 0;
  virtual DWORD GetShades() = 0;
  // Ordered dither on 16-bit (565) targets; starts on.
  virtual HRESULT SetDither(BOOL dither) = 0;
  virtual BOOL GetDither() = 0;
  // The back buffer's size; 0 when it has no pixels of ours.
  virtual DWORD GetWidth() = 0;
  virtual DWORD GetHeight() = 0;
  // D3DCOLOR_MONO for the ramp device, D3DCOLOR_RGB for the others.
  virtual D3DCOLORMODEL GetColorModel() = 0;
  // The picture is complete in the back buffer when this returns; showing it is the
  // caller's Blt or Flip.
  virtual HRESULT Update() = 0;
};

// The same device's window side.
struct IDirect3DRMWinDevice : IUnknown {
  // Shows the back buffer's last picture in dc's window; D3DRMERR_BADVALUE without a dc or
  // a picture.
  virtual HRESULT HandlePaint(HDC dc) = 0;
  // Ignored: the software device has no palette to realise.
  virtual HRESULT HandleActivate(WORD state) = 0;
};

// A rectangle of a device seen from a camera frame: +z ahead, +y up. Projection: with h
// the field, D the front and F the back distance, S half the larger side in pixels and
// (cx, cy) the rectangle's centre, a camera-space point (x, y, z) goes to
//   W = z·h/D,  X = x·S + W·cx,  Y = -y·S + W·cy,  Z = (z·hF/D - hF) / (F - D)
// so X/W, Y/W are pixels and Z/W runs from 0 on the front plane to 1 on the back.
struct IDirect3DRMViewport2 : IUnknown {
  // D3DRMCLEAR_TARGET fills the rectangle with the scene's background,
  // D3DRMCLEAR_ZBUFFER sets its depth to the farthest; DIRTYRECTS is ignored.
  virtual HRESULT Clear(DWORD flags) = 0;
  // Draws `frame` and its subtree, lit by every light of the camera's scene; a frame of
  // another scene fails with D3DRMERR_BADOBJECT. Nothing is drawn outside the rectangle.
  virtual HRESULT Render(IDirect3DRMFrame3* frame) = 0;
  // Checks the rectangle (x1 <= x2 <= width, y1 <= y2 <= height); Update already covers
  // the whole device.
  virtual HRESULT ForceUpdate(DWORD x1, DWORD y1, DWORD x2, DWORD y2) = 0;
  // Half the picture's size on the front plane, > 0.
  virtual HRESULT SetField(D3DVALUE field) = 0;
  virtual D3DVALUE GetField() = 0;
  // Front > 0 and below back; back beyond front.
  virtual HRESULT SetFront(D3DVALUE front) = 0;
  virtual D3DVALUE GetFront() = 0;
  virtual HRESULT SetBack(D3DVALUE back) = 0;
  virtual D3DVALUE GetBack() = 0;
  // The rectangle's size, and the camera frame.
  virtual DWORD GetWidth() = 0;
  virtual DWORD GetHeight() = 0;
  virtual HRESULT GetCamera(IDirect3DRMFrame3** camera) = 0;
  // World point to homogeneous screen coordinates (x/w, y/w in pixels; z/w depth 0..1).
  virtual HRESULT Transform(D3DRMVECTOR4D* screen, D3DVECTOR* world) = 0;
  // The exact inverse, depth taken from w alone; w of 0 fails with D3DRMERR_BADVALUE.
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

// A new retained-mode object, with its own search path and texture defaults.
HRESULT WINAPI Direct3DRMCreate(IDirect3DRM** retainedMode);

// Plain float arithmetic; each returns its result pointer, and a null argument leaves it
// untouched (the scalar ones give 0). Results may alias the inputs.
// Scales v to unit length in place and returns it; a zero vector stays zero.
D3DVECTOR* D3DRMVectorNormalize(D3DVECTOR* v);
D3DVALUE D3DRMVectorModulus(D3DVECTOR* v);
D3DVALUE D3DRMVectorDotProduct(D3DVECTOR* a, D3DVECTOR* b);
D3DVECTOR* D3DRMVectorCrossProduct(D3DVECTOR* result, D3DVECTOR* a, D3DVECTOR* b);
D3DVECTOR* D3DRMVectorAdd(D3DVECTOR* result, D3DVECTOR* a, D3DVECTOR* b);
D3DVECTOR* D3DRMVectorSubtract(D3DVECTOR* result, D3DVECTOR* a, D3DVECTOR* b);
D3DVECTOR* D3DRMVectorScale(D3DVECTOR* result, D3DVECTOR* v, D3DVALUE factor);
