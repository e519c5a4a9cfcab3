// Viewports: a rectangle of a device seen from a camera frame, and its projection.
//
// Camera space: the camera at the origin looking along +z with +y up. With h the field
// (half the picture's size on the front plane), D the front and F the back distance,
// S = max(width, height) / 2 pixels per unit and (cx, cy) the rectangle's centre:
//   W = z·h/D,  X = x·S + W·cx,  Y = -y·S + W·cy,  Z = (z·hF/D - hF) / (F - D)
// so X/W, Y/W are pixels and Z/W runs from 0 on the front plane to 1 on the back.
#include <cmath>

#include "platform/retained/objects.h"

namespace retained {

Viewport::Viewport(IDirect3DRMDevice3* device, Frame* camera, DWORD x, DWORD y, DWORD width, DWORD height)
    : RefCounted("IDirect3DRMViewport2"),
      device_(device),
      camera_(camera),
      x_(x),
      y_(y),
      width_(width),
      height_(height) {}

HRESULT Viewport::QueryInterface(REFIID riid, void** object) {
  if (riid == IID_IUnknown || riid == IID_IDirect3DRMViewport2) return core::answerInterface(this, object);
  return core::refuseInterface(object);
}

HRESULT Viewport::Clear(DWORD flags) {
  if (flags & ~D3DRMCLEAR_ALL) return D3DRMERR_BADVALUE;
  return clearViewport(*this, flags);
}

HRESULT Viewport::Render(IDirect3DRMFrame3* frame) {
  if (!frame) return D3DRMERR_BADVALUE;
  Frame* f = Frame::from(frame);
  // Only frames of the camera's own scene can be seen through it.
  if (!f || f->root() != camera_->root()) return D3DRMERR_BADOBJECT;
  return renderViewport(*this, *f);
}

HRESULT Viewport::ForceUpdate(DWORD x1, DWORD y1, DWORD x2, DWORD y2) {
  if (x1 > x2 || x2 > width_ || y1 > y2 || y2 > height_) return D3DRMERR_BADVALUE;
  return forceUpdateViewport(*this, x1, y1, x2, y2);
}

HRESULT Viewport::SetField(D3DVALUE field) {
  if (!(field > 0) || !std::isfinite(field)) return D3DRMERR_BADVALUE;
  field_ = field;
  return D3DRM_OK;
}

HRESULT Viewport::SetFront(D3DVALUE front) {
  // The front plane stays before the back plane, or depth would divide by zero.
  if (!(front > 0) || !(front < back_)) return D3DRMERR_BADVALUE;
  front_ = front;
  return D3DRM_OK;
}

HRESULT Viewport::SetBack(D3DVALUE back) {
  if (!(back > front_) || !std::isfinite(back)) return D3DRMERR_BADVALUE;
  back_ = back;
  return D3DRM_OK;
}

HRESULT Viewport::GetCamera(IDirect3DRMFrame3** camera) {
  if (!camera) return D3DRMERR_BADVALUE;
  *camera = camera_.get();
  (*camera)->AddRef();
  return D3DRM_OK;
}

Matrix4 Viewport::viewMatrix() const { return inverseOf(camera_->world()); }

Vec4 Viewport::project(Vec3 c) const {
  float scale = static_cast<float>(width_ > height_ ? width_ : height_) * 0.5f;
  float cx = static_cast<float>(x_) + static_cast<float>(width_) * 0.5f;
  float cy = static_cast<float>(y_) + static_cast<float>(height_) * 0.5f;
  float h = field_, d = front_, f = back_;
  Vec4 r;
  r.w = c.z * h / d;
  r.x = c.x * scale + r.w * cx;
  r.y = -c.y * scale + r.w * cy;
  r.z = c.z * (h * f / (d * (f - d))) - h * f / (f - d);
  return r;
}

HRESULT Viewport::Transform(D3DRMVECTOR4D* screen, D3DVECTOR* world) {
  if (!screen || !world) return D3DRMERR_BADVALUE;
  Vec4 r = project(transformPoint({world->x, world->y, world->z}, viewMatrix()));
  *screen = {r.x, r.y, r.z, r.w};
  return D3DRM_OK;
}

// The exact inverse of Transform: depth comes from W alone, so X and Y may be edited.
HRESULT Viewport::InverseTransform(D3DVECTOR* world, D3DRMVECTOR4D* screen) {
  if (!screen || !world) return D3DRMERR_BADVALUE;
  if (screen->w == 0 || !std::isfinite(screen->w)) return D3DRMERR_BADVALUE;
  float scale = static_cast<float>(width_ > height_ ? width_ : height_) * 0.5f;
  float cx = static_cast<float>(x_) + static_cast<float>(width_) * 0.5f;
  float cy = static_cast<float>(y_) + static_cast<float>(height_) * 0.5f;
  float h = field_, d = front_;
  float z = screen->w * d / h;
  float x = (screen->x / screen->w - cx) * h * z / (d * scale);
  float y = -(screen->y / screen->w - cy) * h * z / (d * scale);
  Vec3 p = transformPoint({x, y, z}, camera_->world());
  *world = {p.x, p.y, p.z};
  return D3DRM_OK;
}

}  // namespace retained
