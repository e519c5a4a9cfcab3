// The retained-mode runtime's object classes, for the code that draws them.
//
// Usage (a renderer walking a scene):
//   retained::Frame* camera = viewport->camera();
//   retained::Frame* scene = camera->root();          // background: scene->background()
//   Matrix4 view = viewport->viewMatrix();            // world -> camera space
//   for each frame f under the frame given to Render (f->children(), depth first):
//     Matrix4 world = f->world();
//     for (const Ref<IUnknown>& v : f->visuals())
//       if (Mesh* mesh = asMesh(v)) ... mesh->vertices(), mesh->groups(), and the uv from
//                                       mesh->mappingToDraw() where it is not null
//       else if (MeshBuilder* b = asMeshBuilder(v)) ... b->faces()
//   lights: scene->forEachLight(each) gives every light of the hierarchy with its frame.
//   viewport->project(cameraPoint) gives the homogeneous window coordinates X, Y, Z, W.
//
// Conventions: positions and normals are model coordinates; faces list their corners
// clockwise seen from the front; colours are D3DCOLOR (0xAARRGGBB). Every pointer a class
// hands out is borrowed: the object keeps its own reference. The device and the drawing are
// defined elsewhere, through the hooks at the end of this file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/object.h"
#include "platform/d3drm.h"
#include "platform/retained/math.h"

namespace raster {
class Texture;
}

namespace retained {

using core::Ref;

class Frame;
class Light;
class Material;
class Mesh;
class MeshBuilder;
class Texture;
class Viewport;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;

// ---- Lights and materials -------------------------------------------------------------------

class Light final : public IDirect3DRMLight, public core::RefCounted {
 public:
  Light(D3DRMLIGHTTYPE type, Vec3 color) : RefCounted("IDirect3DRMLight"), type_(type), color_(color) {}
  HRESULT QueryInterface(REFIID riid, void** object) override;
  LUMIVEX_REFCOUNTED
  D3DRMLIGHTTYPE GetType() override { return type_; }
  D3DCOLOR GetColor() override;

  D3DRMLIGHTTYPE type() const { return type_; }
  Vec3 color() const { return color_; }  // unclamped, as given

 private:
  D3DRMLIGHTTYPE type_;
  Vec3 color_;
};

class Material final : public IDirect3DRMMaterial2, public core::RefCounted {
 public:
  explicit Material(float power) : RefCounted("IDirect3DRMMaterial2"), power_(power) {}
  HRESULT QueryInterface(REFIID riid, void** object) override;
  LUMIVEX_REFCOUNTED
  HRESULT SetPower(D3DVALUE power) override;
  D3DVALUE GetPower() override { return power_; }
  HRESULT SetAmbient(D3DVALUE red, D3DVALUE green, D3DVALUE blue) override;
  HRESULT SetSpecular(D3DVALUE red, D3DVALUE green, D3DVALUE blue) override;
  HRESULT SetEmissive(D3DVALUE red, D3DVALUE green, D3DVALUE blue) override;
  HRESULT GetAmbient(D3DVALUE* red, D3DVALUE* green, D3DVALUE* blue) override;
  HRESULT GetSpecular(D3DVALUE* red, D3DVALUE* green, D3DVALUE* blue) override;
  HRESULT GetEmissive(D3DVALUE* red, D3DVALUE* green, D3DVALUE* blue) override;

  float power() const { return power_; }
  // The ambient reflectance is the face colour until SetAmbient is called.
  bool hasAmbient() const { return hasAmbient_; }
  Vec3 ambient() const { return ambient_; }
  Vec3 specular() const { return specular_; }  // white by default
  Vec3 emissive() const { return emissive_; }  // black by default

 private:
  float power_;
  bool hasAmbient_ = false;
  Vec3 ambient_{};
  Vec3 specular_{1, 1, 1};
  Vec3 emissive_{};
};

// ---- Textures -------------------------------------------------------------------------------

// A decoded picture: 0xAARRGGBB texels, rows top-down (row 0 is v = 0).
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> texels;
};

class Texture final : public IDirect3DRMTexture3, public core::RefCounted {
 public:
  Texture(Image image, DWORD colors, DWORD shades);
  ~Texture() override;
  HRESULT QueryInterface(REFIID riid, void** object) override;
  LUMIVEX_REFCOUNTED

  const Image& image() const { return image_; }
  int width() const { return image_.width; }
  int height() const { return image_.height; }
  DWORD colors() const { return colors_; }  // the defaults at load time
  DWORD shades() const { return shades_; }
  // The picture with its mip chain, built on first use.
  const raster::Texture& mipChain() const;

 private:
  Image image_;
  DWORD colors_;
  DWORD shades_;
  mutable std::unique_ptr<raster::Texture> mipChain_;
};

// ---- Mesh builders and meshes -----------------------------------------------------------------

constexpr std::uint32_t kNoNormal = 0xFFFFFFFFu;

struct Corner {
  std::uint32_t vertex = 0;
  std::uint32_t normal = kNoNormal;  // index into normals(), or kNoNormal before any is made
};

struct TexCoord {
  float u = 0;
  float v = 0;
};

struct Face {
  std::vector<Corner> corners;  // at least three, clockwise from the front
  D3DCOLOR color = kWhite;
  Ref<Texture> texture;
  Ref<Material> material;
};

class MeshBuilder final : public IDirect3DRMMeshBuilder3, public core::RefCounted {
 public:
  MeshBuilder() : RefCounted("IDirect3DRMMeshBuilder3") {}
  HRESULT QueryInterface(REFIID riid, void** object) override;
  LUMIVEX_REFCOUNTED
  HRESULT AddFaces(DWORD vertexCount, D3DVECTOR* vertices, DWORD normalCount, D3DVECTOR* normals, DWORD* faceData,
                   IDirect3DRMFaceArray** faces) override;
  HRESULT AddTriangles(DWORD flags, DWORD format, DWORD vertexCount, void* data) override;
  HRESULT GenerateNormals(D3DVALUE crease, DWORD flags) override;
  HRESULT ReserveSpace(DWORD vertexCount, DWORD normalCount, DWORD faceCount) override;
  HRESULT GetBox(D3DRMBOX* box) override;
  HRESULT Scale(D3DVALUE sx, D3DVALUE sy, D3DVALUE sz) override;
  HRESULT SetColor(D3DCOLOR color) override;
  HRESULT SetColorRGB(D3DVALUE red, D3DVALUE green, D3DVALUE blue) override;
  HRESULT SetTexture(IDirect3DRMTexture3* texture) override;
  HRESULT SetMaterial(IDirect3DRMMaterial2* material) override;
  HRESULT SetQuality(D3DRMRENDERQUALITY quality) override;
  D3DRMRENDERQUALITY GetQuality() override { return quality_; }
  HRESULT SetPerspective(BOOL perspective) override;
  HRESULT CreateMesh(IDirect3DRMMesh** mesh) override;
  int GetVertexCount() override { return static_cast<int>(positions_.size()); }
  int GetFaceCount() override { return static_cast<int>(faces_.size()); }
  HRESULT GetVertices(DWORD start, DWORD* count, D3DVECTOR* positions) override;
  HRESULT GetNormals(DWORD start, DWORD* count, D3DVECTOR* normals) override;
  HRESULT GetTextureCoordinates(DWORD index, D3DVALUE* u, D3DVALUE* v) override;

  const std::vector<Vec3>& positions() const { return positions_; }
  const std::vector<Vec3>& normals() const { return normals_; }
  const std::vector<TexCoord>& texCoords() const { return texCoords_; }  // one per position
  std::vector<TexCoord>& texCoords() { return texCoords_; }
  const std::vector<Face>& faces() const { return faces_; }
  D3DRMRENDERQUALITY quality() const { return quality_; }
  bool perspective() const { return perspective_; }
  // One unit normal per position: the mean of the normals its corners use (zero if none).
  std::vector<Vec3> vertexNormals() const;

 private:
  std::vector<Vec3> positions_;
  std::vector<Vec3> normals_;
  std::vector<TexCoord> texCoords_;
  std::vector<Face> faces_;
  D3DRMRENDERQUALITY quality_ = D3DRMRENDER_GOURAUD;
  bool perspective_ = false;
};

// A mesh's vertex: a distinct (position, normal) pair of the builder it came from.
struct MeshVertex {
  Vec3 position;
  Vec3 normal;  // unit; for corners without a normal, their face's normal
  TexCoord uv;
};

// A wrap's mapping as a value a mesh can keep: (u, v) from a place and its normal in the
// wrap's reference coordinates.
struct WrapMapping {
  // Axes: z = unit direction, y = up made perpendicular to it, x = y × z.
  struct Axes {
    Vec3 origin, x, y, z;
  };
  D3DRMWRAPTYPE type;
  Axes axes;
  TexCoord offset, scale;
  // (u, v) of a point and its unit normal, both in reference coordinates.
  TexCoord map(Vec3 point, Vec3 normal) const;
};

// A mapping a mesh's uv wait for, with the placement it was applied at: `toReference`
// takes model coordinates into the reference's.
struct PendingMapping {
  WrapMapping mapping;
  Matrix4 toReference;
  TexCoord uvOf(const MeshVertex& vertex) const;
};

// Faces of equal appearance. Face k has corner indices corners[first[k] .. first[k]+count[k]).
struct MeshGroup {
  D3DCOLOR color = kWhite;
  Ref<Texture> texture;
  Ref<Material> material;
  D3DRMRENDERQUALITY quality = D3DRMRENDER_GOURAUD;
  bool perspective = false;
  std::vector<std::uint32_t> corners;  // indices into Mesh::vertices()
  std::vector<std::uint32_t> faceFirst;
  std::vector<std::uint32_t> faceCount;
};

class Mesh final : public IDirect3DRMMesh, public core::RefCounted {
 public:
  explicit Mesh(const MeshBuilder& builder);
  HRESULT QueryInterface(REFIID riid, void** object) override;
  LUMIVEX_REFCOUNTED
  DWORD GetGroupCount() override { return static_cast<DWORD>(groups_.size()); }
  HRESULT GetBox(D3DRMBOX* box) override;
  int GetVertexCount() override { return static_cast<int>(vertices_.size()); }
  HRESULT GetVertex(DWORD index, D3DVECTOR* position, D3DVECTOR* normal, D3DVALUE* u, D3DVALUE* v) override;

  // Their uv are not written while a mapping waits (mappingToDraw).
  const std::vector<MeshVertex>& vertices() const { return vertices_; }
  // A wrap's mapping of every vertex; the mesh takes a new stamp. The uv are written only
  // where they are read: a wrap applied every frame (chrome, relative to a turning camera)
  // is mapped by the threads that light the vertices anyway, not in a pass of its own.
  void mapLater(const PendingMapping& pending);
  // The mapping a drawing applies to vertices() itself, or null. Drawn once already, it is
  // written into the uv here, on all workers, so a mesh wrapped once is not mapped at every
  // draw.
  const PendingMapping* mappingToDraw();
  // Unique for the run and renewed by each edit: the same stamp means the same mesh, untouched.
  std::uint64_t stamp() const { return stamp_; }
  const std::vector<MeshGroup>& groups() const { return groups_; }

 private:
  void writePendingUv();

  std::vector<MeshVertex> vertices_;
  std::vector<MeshGroup> groups_;
  std::uint64_t stamp_;
  PendingMapping pending_{};
  bool mappingWaits_ = false, mappingDrawn_ = false;
};

// The visual kinds we draw; null for anything else.
Mesh* asMesh(IUnknown* visual);
MeshBuilder* asMeshBuilder(IUnknown* visual);

// ---- Frames ---------------------------------------------------------------------------------

struct MoveCallback {
  D3DRMFRAME3MOVECALLBACK callback;
  void* argument;
  DWORD flags;
};

class Frame final : public IDirect3DRMFrame3, public IDirect3DRMFrame, public core::RefCounted {
 public:
  Frame() : RefCounted("IDirect3DRMFrame3") {}
  ~Frame() override;
  HRESULT QueryInterface(REFIID riid, void** object) override;
  LUMIVEX_REFCOUNTED
  HRESULT AddChild(IDirect3DRMFrame3* child) override;
  HRESULT DeleteChild(IDirect3DRMFrame3* child) override;
  HRESULT GetParent(IDirect3DRMFrame3** parent) override;
  HRESULT GetChildren(IDirect3DRMFrameArray** children) override;
  HRESULT AddLight(IDirect3DRMLight* light) override;
  HRESULT DeleteLight(IDirect3DRMLight* light) override;
  HRESULT GetLights(IDirect3DRMLightArray** lights) override;
  HRESULT AddVisual(IUnknown* visual) override;
  HRESULT DeleteVisual(IUnknown* visual) override;
  HRESULT GetVisuals(DWORD* count, IUnknown** visuals) override;
  HRESULT AddMoveCallback(D3DRMFRAME3MOVECALLBACK callback, void* argument, DWORD flags) override;
  HRESULT DeleteMoveCallback(D3DRMFRAME3MOVECALLBACK callback, void* argument) override;
  HRESULT AddTranslation(D3DRMCOMBINETYPE combine, D3DVALUE x, D3DVALUE y, D3DVALUE z) override;
  HRESULT AddRotation(D3DRMCOMBINETYPE combine, D3DVALUE x, D3DVALUE y, D3DVALUE z, D3DVALUE theta) override;
  HRESULT AddScale(D3DRMCOMBINETYPE combine, D3DVALUE sx, D3DVALUE sy, D3DVALUE sz) override;
  HRESULT AddTransform(D3DRMCOMBINETYPE combine, D3DRMMATRIX4D matrix) override;
  HRESULT GetTransform(IDirect3DRMFrame3* reference, D3DRMMATRIX4D matrix) override;
  HRESULT SetRotation(IDirect3DRMFrame3* reference, D3DVALUE x, D3DVALUE y, D3DVALUE z, D3DVALUE theta) override;
  HRESULT SetVelocity(IDirect3DRMFrame3* reference, D3DVALUE x, D3DVALUE y, D3DVALUE z, BOOL withRotation) override;
  HRESULT SetPosition(IDirect3DRMFrame3* reference, D3DVALUE x, D3DVALUE y, D3DVALUE z) override;
  HRESULT GetPosition(IDirect3DRMFrame3* reference, D3DVECTOR* position) override;
  HRESULT SetOrientation(IDirect3DRMFrame3* reference, D3DVALUE dx, D3DVALUE dy, D3DVALUE dz, D3DVALUE ux,
                         D3DVALUE uy, D3DVALUE uz) override;
  HRESULT GetOrientation(IDirect3DRMFrame3* reference, D3DVECTOR* direction, D3DVECTOR* up) override;
  HRESULT LookAt(IDirect3DRMFrame3* target, IDirect3DRMFrame3* reference, D3DRMFRAMECONSTRAINT constraint) override;
  HRESULT Move(D3DVALUE delta) override;
  HRESULT SetSceneBackground(D3DCOLOR color) override;
  D3DCOLOR GetSceneBackground() override { return background_; }
  HRESULT SetMaterialMode(D3DRMMATERIALMODE mode) override;
  D3DRMMATERIALMODE GetMaterialMode() override { return materialMode_; }
  HRESULT Transform(D3DVECTOR* world, D3DVECTOR* local) override;
  HRESULT InverseTransform(D3DVECTOR* local, D3DVECTOR* world) override;

  // Local matrix: this frame's coordinates to its parent's.
  const Matrix4& local() const { return local_; }
  // World matrix W = L · W(parent); a root's world is its local matrix.
  Matrix4 world() const;
  Frame* parent() const { return parent_; }
  Frame* root();
  bool isAncestorOf(const Frame* f) const;
  const std::vector<Ref<Frame>>& children() const { return children_; }
  const std::vector<Ref<IUnknown>>& visuals() const { return visuals_; }
  const std::vector<Ref<Light>>& lights() const { return lights_; }
  D3DCOLOR background() const { return background_; }
  D3DRMMATERIALMODE materialMode() const { return materialMode_; }

  struct PlacedLight {
    Light* light;
    Frame* frame;
  };
  // Calls `each(placed)` for every light attached anywhere in this frame's subtree, parents
  // first.
  template <class Each>
  void forEachLight(Each&& each) {
    for (const Ref<Light>& l : lights_) each(PlacedLight{l.get(), this});
    for (const Ref<Frame>& child : children_) child->forEachLight(each);
  }

  // The frame behind an interface pointer of ours, or null.
  static Frame* from(IDirect3DRMFrame3* frame);
  static Frame* from(IDirect3DRMFrame* frame);

 private:
  void detachChild(Frame* child);
  void moveSubtree(float delta);
  HRESULT combine(D3DRMCOMBINETYPE combine, const Matrix4& m);

  Frame* parent_ = nullptr;  // not held: a child does not keep its parent alive
  std::vector<Ref<Frame>> children_;
  std::vector<Ref<IUnknown>> visuals_;
  std::vector<Ref<Light>> lights_;
  std::vector<MoveCallback> callbacks_;
  Matrix4 local_;
  Vec3 rotationAxis_{};  // parent directions, unit
  float rotationRate_ = 0;
  Vec3 velocity_{};  // parent directions, or own when velocityTurns_
  bool velocityTurns_ = false;
  D3DCOLOR background_ = 0;
  D3DRMMATERIALMODE materialMode_ = D3DRMMATERIAL_FROMMESH;
};

// W(reference) for a reference argument: null means world coordinates (the identity).
// False when the pointer is not one of our frames.
bool referenceMatrix(IDirect3DRMFrame3* reference, Matrix4* world);

// ---- Viewports ------------------------------------------------------------------------------

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

class Viewport final : public IDirect3DRMViewport2, public core::RefCounted {
 public:
  Viewport(IDirect3DRMDevice3* device, Frame* camera, DWORD x, DWORD y, DWORD width, DWORD height);
  HRESULT QueryInterface(REFIID riid, void** object) override;
  LUMIVEX_REFCOUNTED
  HRESULT Clear(DWORD flags) override;
  HRESULT Render(IDirect3DRMFrame3* frame) override;
  HRESULT ForceUpdate(DWORD x1, DWORD y1, DWORD x2, DWORD y2) override;
  HRESULT SetField(D3DVALUE field) override;
  D3DVALUE GetField() override { return field_; }
  HRESULT SetFront(D3DVALUE front) override;
  D3DVALUE GetFront() override { return front_; }
  HRESULT SetBack(D3DVALUE back) override;
  D3DVALUE GetBack() override { return back_; }
  DWORD GetWidth() override { return width_; }
  DWORD GetHeight() override { return height_; }
  HRESULT GetCamera(IDirect3DRMFrame3** camera) override;
  HRESULT Transform(D3DRMVECTOR4D* screen, D3DVECTOR* world) override;
  HRESULT InverseTransform(D3DVECTOR* world, D3DRMVECTOR4D* screen) override;

  IDirect3DRMDevice3* device() const { return device_.get(); }
  Frame* camera() const { return camera_.get(); }
  DWORD x() const { return x_; }
  DWORD y() const { return y_; }
  DWORD width() const { return width_; }
  DWORD height() const { return height_; }
  float field() const { return field_; }
  float front() const { return front_; }
  float back() const { return back_; }
  // World to camera space: W(camera)⁻¹.
  Matrix4 viewMatrix() const;
  // Camera space to homogeneous window coordinates: visible where W > 0, 0 <= Z/W <= 1
  // and X/W, Y/W inside the rectangle; pixels per unit S = max(width, height) / 2.
  Vec4 project(Vec3 cameraPoint) const;

 private:
  Ref<IDirect3DRMDevice3> device_;
  Ref<Frame> camera_;
  DWORD x_, y_, width_, height_;
  float field_ = 0.5f;
  float front_ = 1.0f;
  float back_ = 100.0f;
};

// ---- Wraps ---------------------------------------------------------------------------------

class Wrap final : public IDirect3DRMWrap, public core::RefCounted {
 public:
  using Axes = WrapMapping::Axes;
  Wrap(D3DRMWRAPTYPE type, Frame* reference, const Axes& axes, TexCoord offset, TexCoord scale);
  HRESULT QueryInterface(REFIID riid, void** object) override;
  LUMIVEX_REFCOUNTED
  HRESULT Apply(IUnknown* object) override;
  HRESULT ApplyRelative(IDirect3DRMFrame* frame, IUnknown* object) override;

 private:
  // Sets every vertex's uv of a mesh or mesh builder; `toReference` takes model
  // coordinates into reference coordinates.
  HRESULT applyTo(IUnknown* object, const Matrix4& toReference);

  WrapMapping mapping_;
  Ref<Frame> reference_;  // null: world coordinates
  // The mesh last mapped, by its stamp after the mapping, and the placement it was mapped
  // at: a move callback applying the wrap to a still mesh each frame then costs nothing.
  std::uint64_t writtenStamp_ = 0;
  Matrix4 writtenPlacement_;
};

// ---- Shared between the files of this folder -----------------------------------------------

// Unit normal of a face's plane (Newell's method), out of its front; zero for no area.
Vec3 faceNormal(const std::vector<Vec3>& positions, const Face& face);
// The most texels a decoded bitmap may have, whatever its shape: 64 MiB of picture.
constexpr std::int64_t kMaxTexels = 4096 * 4096;
// Bitmap decoding: D3DRM_OK, D3DRMERR_BADFILE for anything malformed, truncated or larger
// than kMaxTexels, D3DRMERR_BADALLOC when memory runs out. Never reads past size.
HRESULT decodeBmp(const std::uint8_t* data, std::size_t size, Image* image);
// Finds `name` in the working directory, then along `searchPath`, and decodes it.
HRESULT loadTexture(const std::vector<std::string>& searchPath, const char* name, DWORD colors, DWORD shades,
                    IDirect3DRMTexture3** texture);

// ---- Hooks defined by the device and drawing code -----------------------------------------

// Makes the device object of CreateDeviceFromSurface (arguments already checked for null
// surface and output).
HRESULT createDevice(GUID* guid, IDirectDraw* directDraw, IDirectDrawSurface* backBuffer, DWORD flags,
                     IDirect3DRMDevice3** device);
// Viewport operations that touch the device's pixels; flags and rectangles already checked.
HRESULT clearViewport(Viewport& viewport, DWORD flags);
HRESULT renderViewport(Viewport& viewport, Frame& frame);
HRESULT forceUpdateViewport(Viewport& viewport, DWORD x1, DWORD y1, DWORD x2, DWORD y2);

}  // namespace retained
