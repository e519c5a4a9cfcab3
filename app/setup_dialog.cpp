// The setup dialog. Its state is LaunchSettings; the catalogue is only read.
//
// When no stored device is valid and none is a hardware device (the software-only
// catalogue), the first device is chosen. "Запуск" is enabled only while it can launch:
// a device is chosen and, with "Полноэкранный" ticked, that device has a mode. So an empty
// catalogue leaves both lists empty, both marks clear, "Запуск" disabled and the focus on
// "Выход"; a device without modes can still be launched windowed.
#include "app/setup_dialog.h"

#include "app/launch_settings.h"
#include "devices/device_catalogue.h"
#include "resources/dialog101.h"

namespace {

int IsValidDevice(int deviceIndex) { return deviceIndex >= 0 && deviceIndex < DeviceCatalogue.deviceCount; }

int IsValidMode(int deviceIndex, int modeIndex) {
  return IsValidDevice(deviceIndex) && modeIndex >= 0 && modeIndex < DeviceCatalogue.devices[deviceIndex].modeCount;
}

// The chosen device's default mode, or -1 when there is no device or it has no mode.
int DefaultModeOf(int deviceIndex) {
  if (!IsValidDevice(deviceIndex) || DeviceCatalogue.devices[deviceIndex].modeCount == 0) return -1;
  return DeviceCatalogue.devices[deviceIndex].defaultMode;
}

int CheckState(HWND dialog, int controlId) {
  return static_cast<int>(SendDlgItemMessageA(dialog, controlId, BM_GETCHECK, 0, 0));
}

int Selection(HWND dialog, int controlId) {
  return static_cast<int>(SendDlgItemMessageA(dialog, controlId, CB_GETCURSEL, 0, 0));
}

int CanLaunch() {
  if (!IsValidDevice(LaunchSettings.deviceIndex)) return 0;
  return LaunchSettings.fullScreen == 0 || DeviceCatalogue.devices[LaunchSettings.deviceIndex].modeCount > 0;
}

void UpdateLaunchEnable(HWND dialog) { EnableWindow(GetDlgItem(dialog, IDC_LAUNCH), CanLaunch()); }

void OnLaunch(HWND dialog) {
  int fullScreen = CheckState(dialog, IDC_FULL_SCREEN);
  int windowed = CheckState(dialog, IDC_WINDOWED);
  int deviceIndex = Selection(dialog, IDC_DEVICE_LIST);
  int modeIndex = Selection(dialog, IDC_MODE_LIST);
  if (!IsValidDevice(deviceIndex) || (fullScreen == 1 && !IsValidMode(deviceIndex, modeIndex))) {
    MessageBeep(MB_ICONERROR);
    return;
  }
  LaunchSettings.fullScreen = fullScreen;
  LaunchSettings.windowed = windowed;
  LaunchSettings.deviceIndex = deviceIndex;
  LaunchSettings.modeIndex = modeIndex;
  LaunchSettings.launchRequested = 1;
  WriteLaunchSettings();
  EndDialog(dialog, IDC_LAUNCH);
}

}  // namespace

INT_PTR CALLBACK SetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitSetupDialog(dialog);
    case WM_COMMAND:
      OnSetupCommand(dialog, LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      return 0;
  }
  return 0;
}

int OnInitSetupDialog(HWND dialog) {
  ReadLaunchSettings();
  SendDlgItemMessageA(dialog, IDC_FULL_SCREEN, BM_SETCHECK, static_cast<WPARAM>(LaunchSettings.fullScreen), 0);
  SendDlgItemMessageA(dialog, IDC_WINDOWED, BM_SETCHECK, static_cast<WPARAM>(LaunchSettings.windowed), 0);

  if (!IsValidDevice(LaunchSettings.deviceIndex)) LaunchSettings.deviceIndex = -1;
  for (int i = 0; i < DeviceCatalogue.deviceCount; ++i) {
    SendDlgItemMessageA(dialog, IDC_DEVICE_LIST, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(DeviceCatalogue.devices[i].name));
    if (LaunchSettings.deviceIndex == -1 && DeviceCatalogue.devices[i].isHardware == 1) LaunchSettings.deviceIndex = i;
  }
  // No hardware device: the first device rather than none.
  if (LaunchSettings.deviceIndex == -1 && DeviceCatalogue.deviceCount > 0) LaunchSettings.deviceIndex = 0;
  SendDlgItemMessageA(dialog, IDC_DEVICE_LIST, CB_SETCURSEL, static_cast<WPARAM>(LaunchSettings.deviceIndex), 0);

  if (!IsValidMode(LaunchSettings.deviceIndex, LaunchSettings.modeIndex))
    LaunchSettings.modeIndex = DefaultModeOf(LaunchSettings.deviceIndex);

  FillDeviceControls(dialog);
  UpdateModeListEnable(dialog);
  if (!CanLaunch()) {
    // The first tab stop is the disabled "Запуск": the focus goes to "Выход" instead.
    SetFocus(GetDlgItem(dialog, IDC_EXIT));
    return 0;
  }
  return 1;
}

void OnSetupCommand(HWND dialog, int controlId, HWND, UINT) {
  switch (controlId) {
    case IDC_DEVICE_LIST:
      // Every notification of the list, also focus and drop-down, resets the mode.
      LaunchSettings.deviceIndex = Selection(dialog, IDC_DEVICE_LIST);
      LaunchSettings.modeIndex = DefaultModeOf(LaunchSettings.deviceIndex);
      FillDeviceControls(dialog);
      break;
    case IDC_FULL_SCREEN:
      LaunchSettings.fullScreen = CheckState(dialog, IDC_FULL_SCREEN);
      LaunchSettings.windowed = 0;
      UpdateModeListEnable(dialog);
      break;
    case IDC_WINDOWED:
      LaunchSettings.windowed = CheckState(dialog, IDC_WINDOWED);
      LaunchSettings.fullScreen = 0;
      UpdateModeListEnable(dialog);
      break;
    case IDC_LAUNCH:
      OnLaunch(dialog);
      break;
    case IDC_EXIT:
      LaunchSettings.launchRequested = 0;
      EndDialog(dialog, IDC_EXIT);
      break;
  }
}

void FillDeviceControls(HWND dialog) {
  int deviceIndex = LaunchSettings.deviceIndex;
  int hardware = 0, rgb = 0, modeCount = 0;
  if (IsValidDevice(deviceIndex)) {
    hardware = DeviceCatalogue.devices[deviceIndex].isHardware == 1;
    rgb = DeviceCatalogue.devices[deviceIndex].isRgb == 1;
    modeCount = DeviceCatalogue.devices[deviceIndex].modeCount;
  }
  SendDlgItemMessageA(dialog, IDC_HARDWARE, BM_SETCHECK, hardware ? BST_CHECKED : BST_UNCHECKED, 0);
  SendDlgItemMessageA(dialog, IDC_COLOURED_LIGHT, BM_SETCHECK, rgb ? BST_CHECKED : BST_UNCHECKED, 0);

  SendDlgItemMessageA(dialog, IDC_MODE_LIST, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < modeCount; ++i)
    SendDlgItemMessageA(dialog, IDC_MODE_LIST, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(DeviceCatalogue.devices[deviceIndex].modes[i].label));
  SendDlgItemMessageA(dialog, IDC_MODE_LIST, CB_SETCURSEL, static_cast<WPARAM>(LaunchSettings.modeIndex), 0);
  UpdateLaunchEnable(dialog);
}

void UpdateModeListEnable(HWND dialog) {
  EnableWindow(GetDlgItem(dialog, IDC_MODE_LIST), LaunchSettings.fullScreen != 0);
  UpdateLaunchEnable(dialog);
}
