// Direct3DRMCreate and the retained-mode object: the factory of every other object, and
// the keeper of the texture search path and texture defaults.
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/core/instruments.h"
#include "platform/retained/objects.h"

namespace retained {
namespace {

// Splits a ';'-separated list, dropping empty entries.
void appendDirectories(std::vector<std::string>& path, const char* list) {
  std::string entry;
  for (const char* c = list;; ++c) {
    // The terminator is handled as one last separator, so the final entry is stored before the
    // loop ends. "a;;b" adds "a" and "b", and an empty string adds nothing.
    if (*c == ';' || *c == '\0') {
      if (!entry.empty()) path.push_back(entry);
      entry.clear();
      if (*c == '\0') break;
    } else {
      entry += *c;
    }
  }
}

// The Create methods clear their out pointer before they check the other arguments, so a refused
// argument leaves null there. The injected fault is asked for only after validation, so a call
// with bad arguments reports its own error and never reaches the instrument. Allocation uses
// nothrow new, which turns a lack of memory into D3DRMERR_BADALLOC instead of an exception.
class RetainedMode final : public IDirect3DRM, public IDirect3DRM3, public core::RefCounted {
 public:
  RetainedMode() : RefCounted("IDirect3DRM3") {
    // getenv gives null for an unset variable, and appendDirectories reads through its pointer at
    // once, hence the test. These directories stand ahead of whatever AddSearchPath appends, until
    // SetSearchPath drops them.
    if (const char* env = std::getenv("D3DPATH")) appendDirectories(searchPath_, env);
  }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    // IUnknown is answered through the IDirect3DRM base whichever interface is asked, because COM
    // identity needs the same pointer each time. The casts matter: each picks the base whose
    // method table the caller will use.
    if (riid == IID_IUnknown || riid == IID_IDirect3DRM)
      return core::answerInterface(static_cast<IDirect3DRM*>(this), object);
    if (riid == IID_IDirect3DRM3) return core::answerInterface(static_cast<IDirect3DRM3*>(this), object);
    return core::refuseInterface(object);
  }
  LUMIVEX_REFCOUNTED

  HRESULT CreateFrame(IDirect3DRMFrame3* parent, IDirect3DRMFrame3** frame) override {
    if (!frame) return D3DRMERR_BADVALUE;
    *frame = nullptr;
    Frame* parentFrame = Frame::from(parent);
    // A null parent is allowed and gives a frame without one. Only a non-null pointer that
    // Frame::from cannot resolve is an error.
    if (parent && !parentFrame) return D3DRMERR_BADOBJECT;
    if (HRESULT hr = core::injectedFault("IDirect3DRM3::CreateFrame")) return hr;
    auto* created = new (std::nothrow) Frame;
    if (!created) return D3DRMERR_BADALLOC;
    if (parentFrame) {
      // On failure the new frame is released here, since the caller gets only the error and a null
      // pointer and could not release it.
      if (HRESULT hr = parentFrame->AddChild(created)) {
        created->Release();
        return hr;
      }
    }
    *frame = created;
    return D3DRM_OK;
  }

  HRESULT CreateMeshBuilder(IDirect3DRMMeshBuilder3** builder) override {
    if (!builder) return D3DRMERR_BADVALUE;
    *builder = nullptr;
    if (HRESULT hr = core::injectedFault("IDirect3DRM3::CreateMeshBuilder")) return hr;
    auto* created = new (std::nothrow) MeshBuilder;
    if (!created) return D3DRMERR_BADALLOC;
    *builder = created;
    return D3DRM_OK;
  }

  HRESULT CreateLightRGB(D3DRMLIGHTTYPE type, D3DVALUE red, D3DVALUE green, D3DVALUE blue,
                         IDirect3DRMLight** light) override {
    if (!light) return D3DRMERR_BADVALUE;
    *light = nullptr;
    // Only ambient and directional lights are drawn; refusing the others is honest.
    if (type != D3DRMLIGHT_AMBIENT && type != D3DRMLIGHT_DIRECTIONAL) return D3DRMERR_BADVALUE;
    // NaN and infinity are refused, while negative components and components above 1 go through to
    // the light unchanged.
    if (!std::isfinite(red) || !std::isfinite(green) || !std::isfinite(blue)) return D3DRMERR_BADVALUE;
    if (HRESULT hr = core::injectedFault("IDirect3DRM3::CreateLightRGB")) return hr;
    auto* created = new (std::nothrow) Light(type, {red, green, blue});
    if (!created) return D3DRMERR_BADALLOC;
    *light = created;
    return D3DRM_OK;
  }

  HRESULT CreateMaterial(D3DVALUE power, IDirect3DRMMaterial2** material) override {
    if (!material) return D3DRMERR_BADVALUE;
    *material = nullptr;
    // The negated comparison also catches NaN, which compares false with everything; isfinite then
    // stops positive infinity. Zero is a valid power.
    if (!(power >= 0) || !std::isfinite(power)) return D3DRMERR_BADVALUE;
    if (HRESULT hr = core::injectedFault("IDirect3DRM3::CreateMaterial")) return hr;
    auto* created = new (std::nothrow) Material(power);
    if (!created) return D3DRMERR_BADALLOC;
    *material = created;
    return D3DRM_OK;
  }

  HRESULT CreateDeviceFromSurface(GUID* guid, IDirectDraw* directDraw, IDirectDrawSurface* backBuffer, DWORD flags,
                                  IDirect3DRMDevice3** device) override {
    if (!device) return D3DRMERR_BADVALUE;
    *device = nullptr;
    // Only the back buffer is checked here; guid, directDraw and flags go to createDevice as they
    // came.
    if (!backBuffer) return D3DRMERR_BADVALUE;
    if (HRESULT hr = core::injectedFault("IDirect3DRM3::CreateDeviceFromSurface")) return hr;
    return createDevice(guid, directDraw, backBuffer, flags, device);
  }

  HRESULT CreateViewport(IDirect3DRMDevice3* device, IDirect3DRMFrame3* camera, DWORD x, DWORD y, DWORD width,
                         DWORD height, IDirect3DRMViewport2** viewport) override {
    if (!viewport) return D3DRMERR_BADVALUE;
    *viewport = nullptr;
    if (!device || !camera) return D3DRMERR_BADVALUE;
    Frame* cameraFrame = Frame::from(camera);
    if (!cameraFrame) return D3DRMERR_BADOBJECT;
    // An empty rectangle is refused before the bounds are tested. A rectangle may touch the
    // device's edge: on a device 640 wide, x = 600 accepts a width of 40 but not 41.
    if (width == 0 || height == 0) return D3DRMERR_BADVALUE;
    // 64-bit sums: x + width must not wrap past the device's size.
    if (std::uint64_t{x} + width > device->GetWidth() || std::uint64_t{y} + height > device->GetHeight())
      return D3DRMERR_BADVALUE;
    if (HRESULT hr = core::injectedFault("IDirect3DRM3::CreateViewport")) return hr;
    auto* created = new (std::nothrow) Viewport(device, cameraFrame, x, y, width, height);
    if (!created) return D3DRMERR_BADALLOC;
    *viewport = created;
    return D3DRM_OK;
  }

  HRESULT CreateWrap(D3DRMWRAPTYPE type, IDirect3DRMFrame3* reference, D3DVALUE ox, D3DVALUE oy, D3DVALUE oz,
                     D3DVALUE dx, D3DVALUE dy, D3DVALUE dz, D3DVALUE ux, D3DVALUE uy, D3DVALUE uz, D3DVALUE ou,
                     D3DVALUE ov, D3DVALUE su, D3DVALUE sv, IDirect3DRMWrap** wrap) override {
    if (!wrap) return D3DRMERR_BADVALUE;
    *wrap = nullptr;
    // The range test relies on the four wrap types being consecutive values, and it keeps out
    // types that WrapMapping::map has no case for.
    if (type < D3DRMWRAP_FLAT || type > D3DRMWRAP_CHROME) return D3DRMERR_BADVALUE;
    Frame* referenceFrame = Frame::from(reference);
    // A wrap may have no reference frame; ApplyRelative then works in world coordinates.
    if (reference && !referenceFrame) return D3DRMERR_BADOBJECT;
    Vec3 d{dx, dy, dz}, u{ux, uy, uz};
    // The direction needs a finite length above zero, as it is normalized into the z axis. Up only
    // has to be finite here, because one parallel to the direction is replaced below.
    if (!(length(d) > 0) || !std::isfinite(length(d)) || !std::isfinite(length(u))) return D3DRMERR_BADVALUE;
    Wrap::Axes axes;
    axes.origin = {ox, oy, oz};
    axes.z = normalized(d);
    if (parallelTo(u, axes.z)) {
      // Up along the direction still makes a wrap: the reference's +z stands in for up,
      // or its +y when the direction itself lies along z.
      Vec3 fallback{0, 0, 1};
      if (parallelTo(fallback, axes.z)) fallback = {0, 1, 0};
      u = fallback;
    }
    // Taking away the part of up that lies along z leaves y at a right angle to it. With z =
    // (0,0,1) and u = (0,1,1) the dot product is 1, so y becomes (0,1,0) and x = y × z becomes
    // (1,0,0). A parallel up would leave a zero vector here, which is why it was replaced first.
    axes.y = normalized(u - axes.z * dot(u, axes.z));
    axes.x = cross(axes.y, axes.z);
    if (HRESULT hr = core::injectedFault("IDirect3DRM3::CreateWrap")) return hr;
    auto* created = new (std::nothrow) Wrap(type, referenceFrame, axes, {ou, ov}, {su, sv});
    if (!created) return D3DRMERR_BADALLOC;
    *wrap = created;
    return D3DRM_OK;
  }

  HRESULT LoadTexture(const char* fileName, IDirect3DRMTexture3** texture) override {
    if (!texture) return D3DRMERR_BADVALUE;
    *texture = nullptr;
    if (!fileName || !*fileName) return D3DRMERR_BADVALUE;
    if (HRESULT hr = core::injectedFault("IDirect3DRM3::LoadTexture")) return hr;
    // The colour and shade defaults are passed by value, so changing them later affects only
    // textures loaded afterwards.
    return loadTexture(searchPath_, fileName, textureColors_, textureShades_, texture);
  }

  HRESULT AddSearchPath(const char* path) override {
    if (!path) return D3DRMERR_BADVALUE;
    // New directories go to the end and duplicates are kept. loadTexture stops at the first match,
    // so earlier entries win.
    appendDirectories(searchPath_, path);
    return D3DRM_OK;
  }

  HRESULT SetSearchPath(const char* path) override {
    if (!path) return D3DRMERR_BADVALUE;
    // An empty string therefore leaves no search path, and a bare file name is then looked up only
    // in the current directory.
    searchPath_.clear();
    appendDirectories(searchPath_, path);
    return D3DRM_OK;
  }

  HRESULT SetDefaultTextureColors(DWORD colors) override {
    if (colors < 1) return D3DRMERR_BADVALUE;
    textureColors_ = colors;
    return D3DRM_OK;
  }

  HRESULT SetDefaultTextureShades(DWORD shades) override {
    if (shades < 1) return D3DRMERR_BADVALUE;
    textureShades_ = shades;
    return D3DRM_OK;
  }

 private:
  // Order is significant: loadTexture tries the current directory first and then these entries
  // from front to back, for names without a directory part.
  std::vector<std::string> searchPath_;
  // Both defaults stay at least 1, since the setters refuse zero; there is no upper limit.
  DWORD textureColors_ = 8;
  DWORD textureShades_ = 16;
};

}  // namespace
}  // namespace retained

HRESULT WINAPI Direct3DRMCreate(IDirect3DRM** retainedMode) {
  if (!retainedMode) return D3DRMERR_BADVALUE;
  *retainedMode = nullptr;
  if (HRESULT hr = core::injectedFault("Direct3DRMCreate")) return hr;
  // The caller receives the IDirect3DRM base and has to ask QueryInterface for IDirect3DRM3 to
  // reach the factory methods that RetainedMode implements.
  auto* created = new (std::nothrow) retained::RetainedMode;
  if (!created) return D3DRMERR_BADALLOC;
  *retainedMode = created;
  return D3DRM_OK;
}
