/*
 * Provides two reference-counted Direct3D objects that draw nothing: one replays a list of device
 * descriptions to a callback, the other stores render-state values in an array. The factory
 * functions at the end create them and give null when the object cannot be allocated. The
 * enumerator copies its device list at creation, so it does not depend on the lifetime of the
 * driver record it came from.
 */
#include "platform/ddraw/direct3d.h"

#include <array>
#include <new>
#include <string>

#include "platform/core/object.h"

namespace ddraw {
namespace {

class Direct3D final : public IDirect3D2, public core::RefCounted {
 public:
  explicit Direct3D(const std::vector<DeviceInfo>& devices) : core::RefCounted("IDirect3D2"), devices_(devices) {}
  LUMIVEX_REFCOUNTED

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IUnknown || riid == IID_IDirect3D2) return core::answerInterface(this, object);
    return core::refuseInterface(object);
  }

  HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) override {
    if (!callback) return DDERR_INVALIDPARAMS;
    for (const DeviceInfo& device : devices_) {
      // The callback gets its own copies: it may write to them.
      GUID guid = device.guid;
      std::string name = device.name, description = device.description;
      D3DDEVICEDESC hardware = device.hardware, emulation = device.emulation;
      // The description goes before the name; both are character pointers, so swapping them would
      // compile unnoticed. Cancelling ends the loop but still counts as success.
      if (callback(&guid, description.data(), name.data(), &hardware, &emulation, context) == D3DENUMRET_CANCEL)
        break;
    }
    return DD_OK;
  }

 private:
  std::vector<DeviceInfo> devices_;
};

class Direct3DDevice final : public IDirect3DDevice2, public core::RefCounted {
 public:
  Direct3DDevice() : core::RefCounted("IDirect3DDevice2") {}
  LUMIVEX_REFCOUNTED

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IUnknown || riid == IID_IDirect3DDevice2) return core::answerInterface(this, object);
    return core::refuseInterface(object);
  }

  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    // Slot 0 exists in the array but is not a state, so 1 to 255 pass; 256 would index past the
    // end and is refused.
    if (state == 0 || state >= states_.size()) return DDERR_INVALIDPARAMS;
    states_[state] = value;
    return DD_OK;
  }

  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override {
    if (state == 0 || state >= states_.size() || !value) return DDERR_INVALIDPARAMS;
    *value = states_[state];
    return DD_OK;
  }

 private:
  std::array<DWORD, 256> states_{};  // render-state types run from 1 to below 256
};

}  // namespace

IDirect3D2* createDirect3D(const std::vector<DeviceInfo>& devices) { return new (std::nothrow) Direct3D(devices); }

IDirect3DDevice2* createDirect3DDevice2() { return new (std::nothrow) Direct3DDevice; }

}  // namespace ddraw
