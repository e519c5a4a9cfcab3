// The surface layer's entry points: the driver enumeration and the DirectDraw objects.
#include <new>
#include <string>

#include "platform/core/instruments.h"
#include "platform/ddraw/direct_draw.h"

namespace {

// What DirectDrawCreateEx gives: proof that the newer interface exists, nothing more.
class DirectDraw7 final : public IDirectDraw7, public core::RefCounted {
 public:
  DirectDraw7() : core::RefCounted("IDirectDraw7") {}
  LUMIVEX_REFCOUNTED

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IUnknown || riid == IID_IDirectDraw7) return core::answerInterface(this, object);
    return core::refuseInterface(object);
  }
};

// Separates an unknown identifier from a driver that exists but does not open. In the second case
// the driver record has been filled in although the call fails.
HRESULT openDriver(GUID* guid, ddraw::DriverInfo* driver) {
  if (!ddraw::findDriver(guid, driver)) return DDERR_INVALIDDIRECTDRAWGUID;
  return driver->opens ? DD_OK : DDERR_NODIRECTDRAWHW;
}

}  // namespace

HRESULT WINAPI DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context) {
  if (HRESULT hr = core::injectedFault("DirectDrawEnumerateA")) return hr;
  if (!callback) return DDERR_INVALIDPARAMS;
  // The loop keeps the returned list alive until it ends, so the callback may change the script
  // without disturbing this enumeration.
  for (const ddraw::DriverInfo& driver : ddraw::drivers()) {
    GUID guid = driver.guid;
    std::string description = driver.description, name = driver.name;
    // The callback gets copies it may write to. A driver without a GUID is announced with a null
    // pointer, which DirectDrawCreate accepts as the primary. A zero return stops the listing, and
    // the result is still DD_OK.
    if (!callback(driver.hasGuid ? &guid : nullptr, description.data(), name.data(), context)) break;
  }
  return DD_OK;
}

HRESULT WINAPI DirectDrawCreate(GUID* guid, IDirectDraw** directDraw, IUnknown* outer) {
  if (HRESULT hr = core::injectedFault("DirectDrawCreate")) return hr;
  if (!directDraw) return DDERR_INVALIDPARAMS;
  *directDraw = nullptr;
  if (outer) return DDERR_INVALIDPARAMS;
  ddraw::DriverInfo driver;
  // The driver is resolved before the object is made, so a failed lookup allocates no DirectDraw
  // object and leaves the caller's pointer null.
  if (HRESULT hr = openDriver(guid, &driver)) return hr;
  *directDraw = new (std::nothrow) ddraw::DirectDraw(driver);
  return *directDraw ? DD_OK : DDERR_OUTOFMEMORY;
}

HRESULT WINAPI DirectDrawCreateEx(GUID* guid, void** object, REFIID iid, IUnknown* outer) {
  if (HRESULT hr = core::injectedFault("DirectDrawCreateEx")) return hr;
  if (!object) return DDERR_INVALIDPARAMS;
  *object = nullptr;
  if (outer || !(iid == IID_IDirectDraw7)) return DDERR_INVALIDPARAMS;
  ddraw::DriverInfo driver;
  if (HRESULT hr = openDriver(guid, &driver)) return hr;
  // Held as an interface pointer before it goes into the void pointer: the class has two bases,
  // and the caller must receive the address of the IDirectDraw7 part.
  IDirectDraw7* made = new (std::nothrow) DirectDraw7;
  *object = made;
  return made ? DD_OK : DDERR_OUTOFMEMORY;
}
