// The launch choice and the settings file rm.ini that keeps it between runs.
#pragma once

struct LaunchSettingsRecord {
  int fullScreen;
  int windowed;
  int deviceIndex;
  int modeIndex;
  int launchRequested;
};

// Starts as full screen, no device, no mode, no launch: 1, 0, -1, -1, 0.
extern LaunchSettingsRecord LaunchSettings;

// Loads fullScreen, windowed, deviceIndex and modeIndex from key "Screen" of section
// "Lumivex 02" in .\rm.ini. A missing or empty value changes nothing; a malformed one sets
// the fields before the first character that does not fit "%d,%d,%d,%d".
void ReadLaunchSettings();

// Stores the four fields there as "%d,%d,%d,%d". A failed write goes unnoticed.
void WriteLaunchSettings();
