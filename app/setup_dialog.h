// The setup dialog (resource 101): full screen or windowed, the Direct3D device and, for
// full screen, the video mode. It reads LaunchSettings when it opens and, on "Запуск",
// writes the choice back to rm.ini and sets launchRequested.
//
//     DialogBoxParamA(instance, MAKEINTRESOURCEA(101), NULL, SetupDialogProc, 0);
//     if (LaunchSettings.launchRequested == 1) ...
#pragma once

#include "platform/winuser.h"

INT_PTR CALLBACK SetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Reads the settings, brings the stored indices into range and fills the controls; 1.
int OnInitSetupDialog(HWND dialog);
void OnSetupCommand(HWND dialog, int controlId, HWND control, UINT notificationCode);
// The two marks and the mode list of device deviceIndex.
void FillDeviceControls(HWND dialog);
// The mode list is enabled only while fullScreen is not 0.
void UpdateModeListEnable(HWND dialog);
