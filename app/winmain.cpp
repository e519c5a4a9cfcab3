// Start-up: the DirectX 7 check, the device catalogue, the setup dialog, then the window.
#include "platform/winmain.h"

#include "app/launch_settings.h"
#include "app/main_window.h"
#include "app/setup_dialog.h"
#include "app/startup.h"
#include "devices/device_catalogue.h"
#include "diag/release.h"
#include "platform/cp1251.h"
#include "platform/ddraw.h"
#include "platform/winbase.h"
#include "resources/dialog101.h"

int CheckDirectX7() {
  HMODULE library = LoadLibraryA("DDRAW.DLL");
  if (!library) return 0;
  using DirectDrawCreateExProc = HRESULT(WINAPI*)(GUID*, void**, REFIID, IUnknown*);
  // Through the generic function pointer type: the export's real type is known here only.
  auto create = reinterpret_cast<DirectDrawCreateExProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(library, "DirectDrawCreateEx")));
  if (!create) return 0;
  IDirectDraw7* directDraw = nullptr;
  if (create(nullptr, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr) != 0) return 0;
  ReleaseReference(directDraw);
  return 1;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  RegisterProgramResources();
  if (!CheckDirectX7()) {
    ShowErrorBox(CP1251("Нет DirectX версия 7 или выше."));
    return 1;
  }
  if (!BuildDeviceCatalogue()) {
    ShowErrorBox(CP1251("Ошибка перечисления устройств."));
    return 1;
  }
  DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_SETUP), nullptr, SetupDialogProc, 0);
  if (LaunchSettings.launchRequested == 1) RunMainWindow(instance);
  return 0;
}
