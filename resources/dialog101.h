// Dialog resource 101, the setup dialog, and the identifiers of its controls.
#pragma once

constexpr int IDD_SETUP = 101;

constexpr int IDC_DEVICE_LIST = 1000;
constexpr int IDC_FULL_SCREEN = 1002;
constexpr int IDC_WINDOWED = 1003;
constexpr int IDC_LAUNCH = 1004;
constexpr int IDC_EXIT = 1005;
constexpr int IDC_HARDWARE = 1006;
constexpr int IDC_COLOURED_LIGHT = 1007;
constexpr int IDC_MODE_LABEL = 1008;
constexpr int IDC_MODE_LIST = 1009;

// Puts the program's dialog templates where DialogBoxParamA finds them, as linking the
// resource script into the program does. Called once before the first dialog.
void RegisterProgramResources();
