// Frames: the scene graph, placement relative to any frame, combined transforms, and
// motion (move callbacks, rotation, velocity).
#include <algorithm>
#include <cmath>
#include <new>
#include <string_view>

#include "platform/core/instruments.h"
#include "platform/retained/objects.h"

namespace retained {
namespace {

D3DVECTOR toD3D(Vec3 v) { return {v.x, v.y, v.z}; }

// What GetChildren and GetLights hand out: the elements as they were, each with a reference.
template <typename ArrayInterface, typename Element, typename ElementInterface>
class ObjectArray final : public ArrayInterface, public core::RefCounted {
 public:
  // Copying the vector takes a reference on each element, so the array is a snapshot: adding or
  // deleting in the frame afterwards changes neither its size nor its order, and its elements
  // outlive their removal.
  ObjectArray(const char* kind, const std::vector<Ref<Element>>& elements)
      : RefCounted(kind), elements_(elements) {}
  // The caller owns the array stored in `array`. When the object cannot be allocated, that pointer
  // is left null and D3DRMERR_BADALLOC is returned.
  static HRESULT handOut(const char* kind, const std::vector<Ref<Element>>& elements, ArrayInterface** array) {
    if (!array) return D3DRMERR_BADVALUE;
    *array = new (std::nothrow) ObjectArray(kind, elements);
    return *array ? D3DRM_OK : D3DRMERR_BADALLOC;
  }
  HRESULT QueryInterface(REFIID riid, void** object) override {
    // Only IUnknown is answered here; a request for the array's own interface id is refused like
    // any other.
    if (riid == IID_IUnknown) return core::answerInterface(this, object);
    return core::refuseInterface(object);
  }
  LUMIVEX_REFCOUNTED
  DWORD GetSize() override { return static_cast<DWORD>(elements_.size()); }
  HRESULT GetElement(DWORD index, ElementInterface** element) override {
    if (!element) return D3DRMERR_BADVALUE;
    *element = nullptr;
    // The out pointer is already null at this point, so an index equal to or past the size leaves
    // the caller with null and not with an old value.
    if (index >= elements_.size()) return D3DRMERR_BADVALUE;
    *element = elements_[index].get();
    (*element)->AddRef();
    return D3DRM_OK;
  }

 private:
  std::vector<Ref<Element>> elements_;
};

using FrameArray = ObjectArray<IDirect3DRMFrameArray, Frame, IDirect3DRMFrame3>;
using LightArray = ObjectArray<IDirect3DRMLightArray, Light, IDirect3DRMLight>;

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Where `object` is held in `list`, or the list's end.
template <typename T, typename U>
auto findHeld(std::vector<Ref<T>>& list, const U* object) {
  // Compares addresses only, so an object must be looked up through the same pointer type it was
  // stored under.
  return std::find_if(list.begin(), list.end(), [object](const Ref<T>& held) { return held.get() == object; });
}

// Takes the first holding of `object` out of `list`; empty when it is not there.
template <typename T, typename U>
Ref<T> takeHeld(std::vector<Ref<T>>& list, const U* object) {
  // A null `object` matches nothing in the frame's lists, because the Add methods refuse null. The
  // delete methods rely on this when a cast fails: the result is empty and they report not found.
  auto it = findHeld(list, object);
  if (it == list.end()) return {};
  // The reference moves out before the slot is erased, so the object is released only when the
  // caller drops the result, after the list is whole again.
  Ref<T> held = std::move(*it);
  list.erase(it);
  return held;
}

// Room for one more element before anything changes, so an append cannot fail halfway: a
// list that cannot grow refuses the call and leaves every reference as it was.
template <typename T>
HRESULT roomForOneMore(std::vector<T>& list, std::string_view operation) {
  // A nonzero result from the fault hook is returned as the failure of the named operation, before
  // the list is touched.
  if (HRESULT hr = core::injectedFault(operation)) return hr;
  if (list.size() < list.capacity()) return D3DRM_OK;
  try {
    // Roughly doubles, and the +1 lets an empty list grow: full lists go from 0 to 1, 3, 7, then
    // 15. If reserve throws bad_alloc, the elements stay as they were.
    list.reserve(list.size() * 2 + 1);
  } catch (const std::bad_alloc&) {
    return D3DRMERR_BADALLOC;
  }
  return D3DRM_OK;
}

}  // namespace

// Turns the optional `reference` argument of the placement methods into a matrix. Null means the
// world itself, hence identity. False means the pointer is not one of our frames, and `world` is
// then left unwritten.
bool referenceMatrix(IDirect3DRMFrame3* reference, Matrix4* world) {
  if (!reference) {
    *world = Matrix4::identity();
    return true;
  }
  Frame* frame = Frame::from(reference);
  if (!frame) return false;
  *world = frame->world();
  return true;
}

// The dynamic_cast gives null for another implementation of the interface, so callers must test
// null input separately if they want to report it differently.
Frame* Frame::from(IDirect3DRMFrame3* frame) { return frame ? dynamic_cast<Frame*>(frame) : nullptr; }
Frame* Frame::from(IDirect3DRMFrame* frame) { return frame ? dynamic_cast<Frame*>(frame) : nullptr; }

// Children, visuals, lights, each list first to last: the order the journal shows them going.
Frame::~Frame() {
  // `parent_` is a plain pointer, so it is cleared before the reference goes: a child that someone
  // else still holds becomes a root and does not point at a destroyed parent. The explicit resets
  // fix the release order, which the vector's own destructor would not promise.
  for (Ref<Frame>& child : children_) {
    child->parent_ = nullptr;
    child.reset();
  }
  for (Ref<IUnknown>& visual : visuals_) visual.reset();
  for (Ref<Light>& light : lights_) light.reset();
}

HRESULT Frame::QueryInterface(REFIID riid, void** object) {
  // The frame has two interface bases, each with its own IUnknown. IUnknown is answered through
  // IDirect3DRMFrame3 every time, because COM callers compare that pointer to decide whether two
  // interfaces belong to one object.
  if (riid == IID_IUnknown || riid == IID_IDirect3DRMFrame3)
    return core::answerInterface(static_cast<IDirect3DRMFrame3*>(this), object);
  if (riid == IID_IDirect3DRMFrame) return core::answerInterface(static_cast<IDirect3DRMFrame*>(this), object);
  return core::refuseInterface(object);
}

// Points are row vectors, so the frame's own matrix comes first and each ancestor's follows: local
// * parent * grandparent. Nothing is cached; each call walks to the root and sees the current
// matrices.
Matrix4 Frame::world() const {
  Matrix4 w = local_;
  for (const Frame* p = parent_; p; p = p->parent_) w = w * p->local_;
  return w;
}

// A frame without a parent is its own root.
Frame* Frame::root() {
  Frame* f = this;
  while (f->parent_) f = f->parent_;
  return f;
}

// A frame counts as its own ancestor, which is what lets AddChild refuse a frame under itself with
// the same test. The walk ends only because the hierarchy has no cycles.
bool Frame::isAncestorOf(const Frame* f) const {
  for (const Frame* p = f; p; p = p->parent_)
    if (p == this) return true;
  return false;
}

// ---- Hierarchy ----------------------------------------------------------------------------

HRESULT Frame::AddChild(IDirect3DRMFrame3* child) {
  Frame* c = from(child);
  if (!child) return D3DRMERR_BADVALUE;
  if (!c) return D3DRMERR_BADOBJECT;
  // A frame under itself or under one of its descendants would make a cycle.
  if (c->isAncestorOf(this)) return D3DRMERR_BADVALUE;
  // Must come before the child leaves its old parent: if this fails, the child is still where it
  // was.
  if (HRESULT hr = roomForOneMore(children_, "IDirect3DRMFrame3::AddChild")) return hr;
  // Keeps the child alive while the old parent gives up what may be the last reference.
  Ref<Frame> held(c);
  // The old parent may be this same frame; the child then moves to the end of the list and is not
  // held twice. Its `local_` is not adjusted, so under a different parent its world placement can
  // change.
  if (Frame* old = c->parent_) old->detachChild(c);
  c->parent_ = this;
  children_.push_back(std::move(held));
  return D3DRM_OK;
}

void Frame::detachChild(Frame* child) {
  // Holds the child until the function ends. If the list's reference were dropped first, the write
  // to `parent_` below could hit a destroyed frame.
  Ref<Frame> held = takeHeld(children_, child);
  child->parent_ = nullptr;
}

HRESULT Frame::DeleteChild(IDirect3DRMFrame3* child) {
  if (!child) return D3DRMERR_BADVALUE;
  Frame* c = from(child);
  // Only direct children count; a grandchild or a foreign object is reported as not found.
  if (!c || findHeld(children_, c) == children_.end()) return D3DRMERR_NOTFOUND;
  detachChild(c);
  return D3DRM_OK;
}

HRESULT Frame::GetParent(IDirect3DRMFrame3** parent) {
  if (!parent) return D3DRMERR_BADVALUE;
  *parent = parent_;
  // The caller gets its own reference to release. A root frame succeeds with a null parent.
  if (parent_) parent_->AddRef();
  return D3DRM_OK;
}

HRESULT Frame::GetChildren(IDirect3DRMFrameArray** children) {
  return FrameArray::handOut("IDirect3DRMFrameArray", children_, children);
}

HRESULT Frame::AddLight(IDirect3DRMLight* light) {
  if (!light) return D3DRMERR_BADVALUE;
  auto* l = dynamic_cast<Light*>(light);
  if (!l) return D3DRMERR_BADOBJECT;
  if (HRESULT hr = roomForOneMore(lights_, "IDirect3DRMFrame3::AddLight")) return hr;
  // Duplicates are not checked: a light added twice is held twice, and each DeleteLight takes out
  // one holding, the earliest.
  lights_.emplace_back(l);
  return D3DRM_OK;
}

HRESULT Frame::DeleteLight(IDirect3DRMLight* light) {
  if (!light) return D3DRMERR_BADVALUE;
  return takeHeld(lights_, dynamic_cast<Light*>(light)) ? D3DRM_OK : D3DRMERR_NOTFOUND;
}

HRESULT Frame::GetLights(IDirect3DRMLightArray** lights) {
  return LightArray::handOut("IDirect3DRMLightArray", lights_, lights);
}

namespace {
// The one IUnknown pointer we keep for a visual, whichever interface it came through.
IUnknown* canonicalVisual(IUnknown* visual) {
  // An object has a different address for each of its interfaces, while the list is searched by
  // address. Fixing one pointer per object lets DeleteVisual find a visual that was added through
  // another interface. Null means the type cannot be a visual.
  if (Mesh* m = asMesh(visual)) return static_cast<IDirect3DRMMesh*>(m);
  if (MeshBuilder* b = asMeshBuilder(visual)) return static_cast<IDirect3DRMMeshBuilder3*>(b);
  return nullptr;
}
}  // namespace

HRESULT Frame::AddVisual(IUnknown* visual) {
  if (!visual) return D3DRMERR_BADVALUE;
  IUnknown* v = canonicalVisual(visual);
  if (!v) return D3DRMERR_BADTYPE;
  if (HRESULT hr = roomForOneMore(visuals_, "IDirect3DRMFrame3::AddVisual")) return hr;
  visuals_.emplace_back(v);
  return D3DRM_OK;
}

HRESULT Frame::DeleteVisual(IUnknown* visual) {
  if (!visual) return D3DRMERR_BADVALUE;
  // An object of an unsupported type becomes null here and so ends as not found, where AddVisual
  // answers bad type.
  return takeHeld(visuals_, canonicalVisual(visual)) ? D3DRM_OK : D3DRMERR_NOTFOUND;
}

HRESULT Frame::GetVisuals(DWORD* count, IUnknown** visuals) {
  if (!count) return D3DRMERR_BADVALUE;
  // With no buffer the call only reports how many there are, so the caller can size one and call
  // again.
  if (!visuals) {
    *count = static_cast<DWORD>(visuals_.size());
    return D3DRM_OK;
  }
  // On input `count` is the buffer's capacity, on output the number written. With three visuals, a
  // capacity of 2 yields the first two and a count of 2; a capacity of 5 yields three. Each
  // pointer written carries a reference for the caller to release.
  DWORD n = std::min<DWORD>(*count, static_cast<DWORD>(visuals_.size()));
  for (DWORD i = 0; i < n; ++i) {
    visuals[i] = visuals_[i].get();
    visuals[i]->AddRef();
  }
  *count = n;
  return D3DRM_OK;
}

// ---- Placement ----------------------------------------------------------------------------

HRESULT Frame::SetPosition(IDirect3DRMFrame3* reference, D3DVALUE x, D3DVALUE y, D3DVALUE z) {
  Matrix4 ref;
  // The reference is resolved before `local_` changes, so a frame may be placed relative to
  // itself: the position is then read in its current axes.
  if (!referenceMatrix(reference, &ref)) return D3DRMERR_BADOBJECT;
  Vec3 p{x, y, z};
  if (!finite(p)) return D3DRMERR_BADVALUE;
  Vec3 world = transformPoint(p, ref);
  // `local_` is relative to the parent, so the world point must be brought back into parent space.
  // With the parent moved to (10,0,0) and no reference, a request for (12,0,0) stores (2,0,0).
  Matrix4 parentInverse = parent_ ? inverseOf(parent_->world()) : Matrix4::identity();
  // Row 3 is the translation; the other rows, with orientation and scale, stay as they are.
  local_.setRow(3, transformPoint(world, parentInverse));
  return D3DRM_OK;
}

HRESULT Frame::GetPosition(IDirect3DRMFrame3* reference, D3DVECTOR* position) {
  if (!position) return D3DRMERR_BADVALUE;
  Matrix4 ref;
  if (!referenceMatrix(reference, &ref)) return D3DRMERR_BADOBJECT;
  *position = toD3D((world() * inverseOf(ref)).row(3));
  return D3DRM_OK;
}

HRESULT Frame::SetOrientation(IDirect3DRMFrame3* reference, D3DVALUE dx, D3DVALUE dy, D3DVALUE dz, D3DVALUE ux,
                              D3DVALUE uy, D3DVALUE uz) {
  Matrix4 ref;
  if (!referenceMatrix(reference, &ref)) return D3DRMERR_BADOBJECT;
  Vec3 d{dx, dy, dz}, u{ux, uy, uz};
  // The negated comparison refuses a zero-length direction, which could not be normalized, and
  // would refuse NaN too.
  if (!finite(d) || !finite(u) || !(length(d) > 0)) return D3DRMERR_BADVALUE;
  Vec3 z = normalized(d);
  // An up vector along the direction leaves nothing to build the y axis from.
  if (parallelTo(u, z)) return D3DRMERR_BADVALUE;
  // Removes the part of up that lies along z, so the axes are perpendicular even if the caller's
  // vectors are not. For direction (0,0,1) and up (0,1,1) the dot product is 1, giving y = (0,1,0)
  // and x = (1,0,0).
  Vec3 y = normalized(u - z * dot(u, z));
  Vec3 x = cross(y, z);
  // Reference directions -> world -> parent directions.
  Matrix4 toParent = parent_ ? ref * inverseOf(parent_->world()) : ref;
  // Rows 0 to 2 are the frame's x, y and z axes in parent space. They are written at unit length,
  // so a scale held in these rows is replaced along with the orientation; the position in row 3 is
  // kept.
  local_.setRow(0, normalized(transformDirection(x, toParent)));
  local_.setRow(1, normalized(transformDirection(y, toParent)));
  local_.setRow(2, normalized(transformDirection(z, toParent)));
  return D3DRM_OK;
}

HRESULT Frame::GetOrientation(IDirect3DRMFrame3* reference, D3DVECTOR* direction, D3DVECTOR* up) {
  if (!direction || !up) return D3DRMERR_BADVALUE;
  Matrix4 ref;
  if (!referenceMatrix(reference, &ref)) return D3DRMERR_BADOBJECT;
  // Row 2 of the relative matrix is the view direction and row 1 is up. Both are normalized so
  // that scale in the chain does not show in the result.
  Matrix4 m = world() * inverseOf(ref);
  *direction = toD3D(normalized(m.row(2)));
  *up = toD3D(normalized(m.row(1)));
  return D3DRM_OK;
}

HRESULT Frame::LookAt(IDirect3DRMFrame3* target, IDirect3DRMFrame3* reference, D3DRMFRAMECONSTRAINT constraint) {
  if (!target) return D3DRMERR_BADVALUE;
  Frame* t = from(target);
  if (!t) return D3DRMERR_BADOBJECT;
  if (constraint != D3DRMCONSTRAIN_Z && constraint != D3DRMCONSTRAIN_Y && constraint != D3DRMCONSTRAIN_X)
    return D3DRMERR_BADVALUE;
  Matrix4 ref;
  if (!referenceMatrix(reference, &ref)) return D3DRMERR_BADOBJECT;
  Vec3 worldDir = t->world().row(3) - world().row(3);
  // SetOrientation expects directions in the reference's axes, so the world direction is converted
  // first.
  Vec3 d = transformDirection(worldDir, inverseOf(ref));
  // Two frames at the same point give no direction to look in; the call succeeds and leaves the
  // orientation alone.
  if (!(length(d) > 0)) return D3DRM_OK;
  // No roll about the view axis: up is the reference's +y, or its +z when looking along y.
  Vec3 up{0, 1, 0};
  if (parallelTo(up, normalized(d))) up = {0, 0, 1};
  return SetOrientation(reference, d.x, d.y, d.z, up.x, up.y, up.z);
}

HRESULT Frame::Transform(D3DVECTOR* world, D3DVECTOR* local) {
  // The result is computed in full before it is stored, so both pointers may name the same vector.
  if (!world || !local) return D3DRMERR_BADVALUE;
  *world = toD3D(transformPoint({local->x, local->y, local->z}, this->world()));
  return D3DRM_OK;
}

HRESULT Frame::InverseTransform(D3DVECTOR* local, D3DVECTOR* world) {
  if (!world || !local) return D3DRMERR_BADVALUE;
  *local = toD3D(transformPoint({world->x, world->y, world->z}, inverseOf(this->world())));
  return D3DRM_OK;
}

HRESULT Frame::GetTransform(IDirect3DRMFrame3* reference, D3DRMMATRIX4D matrix) {
  if (!matrix) return D3DRMERR_BADVALUE;
  Matrix4 ref;
  if (!referenceMatrix(reference, &ref)) return D3DRMERR_BADOBJECT;
  // With a null reference this is the world matrix; with the parent as reference it is the frame's
  // local matrix, up to rounding.
  Matrix4 m = world() * inverseOf(ref);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) matrix[i][j] = m.m[i][j];
  return D3DRM_OK;
}

// ---- Combined transforms ------------------------------------------------------------------

HRESULT Frame::combine(D3DRMCOMBINETYPE type, const Matrix4& m) {
  switch (type) {
    case D3DRMCOMBINE_REPLACE: local_ = m; return D3DRM_OK;
    case D3DRMCOMBINE_BEFORE: local_ = m * local_; return D3DRM_OK;
    case D3DRMCOMBINE_AFTER: local_ = local_ * m; return D3DRM_OK;
  }
  return D3DRMERR_BADVALUE;
}

namespace {
bool validCombine(D3DRMCOMBINETYPE type) {
  return type == D3DRMCOMBINE_REPLACE || type == D3DRMCOMBINE_BEFORE || type == D3DRMCOMBINE_AFTER;
}
}  // namespace

HRESULT Frame::AddTranslation(D3DRMCOMBINETYPE type, D3DVALUE x, D3DVALUE y, D3DVALUE z) {
  if (!validCombine(type) || !finite({x, y, z})) return D3DRMERR_BADVALUE;
  return combine(type, translation({x, y, z}));
}

HRESULT Frame::AddRotation(D3DRMCOMBINETYPE type, D3DVALUE x, D3DVALUE y, D3DVALUE z, D3DVALUE theta) {
  Vec3 axis{x, y, z};
  // The axis may have any nonzero length, since it is normalized below; only its direction
  // matters.
  if (!validCombine(type) || !finite(axis) || !std::isfinite(theta) || !(length(axis) > 0)) return D3DRMERR_BADVALUE;
  return combine(type, rotation(normalized(axis), theta));
}

HRESULT Frame::AddScale(D3DRMCOMBINETYPE type, D3DVALUE sx, D3DVALUE sy, D3DVALUE sz) {
  // A zero factor would make the frame's matrix singular and its inverse meaningless.
  if (!validCombine(type) || !finite({sx, sy, sz}) || sx == 0 || sy == 0 || sz == 0) return D3DRMERR_BADVALUE;
  return combine(type, scaling({sx, sy, sz}));
}

HRESULT Frame::AddTransform(D3DRMCOMBINETYPE type, D3DRMMATRIX4D matrix) {
  if (!matrix || !validCombine(type)) return D3DRMERR_BADVALUE;
  // Values are gathered in a local matrix, so a bad element found halfway leaves the frame
  // unchanged.
  Matrix4 m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      if (!std::isfinite(matrix[i][j])) return D3DRMERR_BADVALUE;
      m.m[i][j] = matrix[i][j];
    }
  // Frames carry affine, invertible transforms only; anything else breaks world <-> local.
  Matrix4 inverse;
  // The inverse itself is discarded; it is computed only to prove that one exists, because the
  // placement methods invert world matrices without checking.
  if (!isAffine(m) || !invertAffine(m, &inverse)) return D3DRMERR_BADVALUE;
  return combine(type, m);
}

// ---- Motion -------------------------------------------------------------------------------

HRESULT Frame::SetRotation(IDirect3DRMFrame3* reference, D3DVALUE x, D3DVALUE y, D3DVALUE z, D3DVALUE theta) {
  Matrix4 ref;
  if (!referenceMatrix(reference, &ref)) return D3DRMERR_BADOBJECT;
  Vec3 axis{x, y, z};
  if (!finite(axis) || !std::isfinite(theta)) return D3DRMERR_BADVALUE;
  // A zero axis is accepted only with a zero angle, and that pair is the way to stop a rotation.
  if (!(length(axis) > 0)) {
    if (theta != 0) return D3DRMERR_BADVALUE;
    rotationAxis_ = {};
    rotationRate_ = 0;
    return D3DRM_OK;
  }
  // The axis is stored in parent space, as it stands at the time of the call. If the reference
  // turns later, the stored axis does not follow it.
  Matrix4 toParent = parent_ ? ref * inverseOf(parent_->world()) : ref;
  rotationAxis_ = normalized(transformDirection(axis, toParent));
  rotationRate_ = theta;
  return D3DRM_OK;
}

HRESULT Frame::SetVelocity(IDirect3DRMFrame3* reference, D3DVALUE x, D3DVALUE y, D3DVALUE z, BOOL withRotation) {
  Matrix4 ref;
  if (!referenceMatrix(reference, &ref)) return D3DRMERR_BADOBJECT;
  Vec3 v{x, y, z};
  if (!finite(v)) return D3DRMERR_BADVALUE;
  Vec3 worldVelocity = transformDirection(v, ref);
  if (withRotation) {
    // Kept in the frame's own axes, so the velocity turns as the frame turns.
    velocity_ = transformDirection(worldVelocity, inverseOf(world()));
  } else {
    // Kept in the parent's axes instead, so the path stays straight in parent space while the
    // frame spins.
    velocity_ = parent_ ? transformDirection(worldVelocity, inverseOf(parent_->world())) : worldVelocity;
  }
  velocityTurns_ = withRotation != FALSE;
  return D3DRM_OK;
}

HRESULT Frame::AddMoveCallback(D3DRMFRAME3MOVECALLBACK callback, void* argument, DWORD flags) {
  if (!callback) return D3DRMERR_BADVALUE;
  // Exactly one of the two orders must be given; a callback wanted in both has to be added twice.
  if (flags != D3DRMCALLBACK_PREORDER && flags != D3DRMCALLBACK_POSTORDER) return D3DRMERR_BADVALUE;
  callbacks_.push_back({callback, argument, flags});
  return D3DRM_OK;
}

HRESULT Frame::DeleteMoveCallback(D3DRMFRAME3MOVECALLBACK callback, void* argument) {
  if (!callback) return D3DRMERR_BADVALUE;
  // Callback and argument must both match, and only the earliest such entry goes. The flags are
  // not compared.
  auto it = std::find_if(callbacks_.begin(), callbacks_.end(),
                         [&](const MoveCallback& c) { return c.callback == callback && c.argument == argument; });
  if (it == callbacks_.end()) return D3DRMERR_NOTFOUND;
  callbacks_.erase(it);
  return D3DRM_OK;
}

HRESULT Frame::Move(D3DVALUE delta) {
  // Refused before any callback runs or any frame moves. Otherwise the motion starts at this frame
  // and goes down; its ancestors stay put.
  if (!std::isfinite(delta)) return D3DRMERR_BADVALUE;
  moveSubtree(delta);
  return D3DRM_OK;
}

void Frame::moveSubtree(float delta) {
  // Callbacks may add or delete frames and callbacks: walk copies, and keep every frame
  // of the copies alive until the walk has left it.
  Ref<Frame> self(this);
  // Because this copy is what runs, a callback deleted during the walk is still called in this
  // pass, and one added to this frame now waits for the next Move.
  const std::vector<MoveCallback> callbacks = callbacks_;
  for (const MoveCallback& c : callbacks)
    if (c.flags == D3DRMCALLBACK_PREORDER) c.callback(this, c.argument, delta);

  if (rotationRate_ != 0) {
    // The rate is an angle per unit of delta: a rate of 0.1 with a delta of 2 turns the frame by
    // 0.2.
    Matrix4 turn = rotation(rotationAxis_, rotationRate_ * delta);
    // Only the axis rows are turned, so the frame spins about its own origin and its position does
    // not swing around the parent's.
    for (int i = 0; i < 3; ++i) local_.setRow(i, transformDirection(local_.row(i), turn));
  }
  // Runs after the rotation, so a velocity kept in the frame's own axes is converted with the new
  // heading. Either way the step ends up in parent space, where row 3 lives.
  Vec3 step = velocityTurns_ ? transformDirection(velocity_, local_) : velocity_;
  // The velocity is also per unit of delta: (0,0,3) with a delta of 0.5 adds 1.5 to z.
  if (step.x != 0 || step.y != 0 || step.z != 0) local_.setRow(3, local_.row(3) + step * delta);

  // Copied after the preorder callbacks, so a child they attach is moved in this same pass.
  const std::vector<Ref<Frame>> children = children_;
  for (const Ref<Frame>& c : children)
    if (c->parent_ == this) c->moveSubtree(delta);  // skip children a callback detached

  // Postorder callbacks see the whole subtree after it has moved, and run even if a callback
  // detached this frame, since `self` still holds it.
  for (const MoveCallback& c : callbacks)
    if (c.flags == D3DRMCALLBACK_POSTORDER) c.callback(this, c.argument, delta);
}

// ---- Scene attributes ---------------------------------------------------------------------

HRESULT Frame::SetSceneBackground(D3DCOLOR color) {
  background_ = color;
  return D3DRM_OK;
}

HRESULT Frame::SetMaterialMode(D3DRMMATERIALMODE mode) {
  // An unknown mode is refused and the earlier one stays in force.
  if (mode != D3DRMMATERIAL_FROMMESH && mode != D3DRMMATERIAL_FROMPARENT && mode != D3DRMMATERIAL_FROMFRAME)
    return D3DRMERR_BADVALUE;
  materialMode_ = mode;
  return D3DRM_OK;
}

}  // namespace retained
