/*
 * Keeps the launch choice in one global record and moves four of its fields to and from one ini
 * value. Reading walks the text with a cursor that the number scanner advances, storing each
 * number as soon as it parses. Writing formats the same fields in the same order, so the two lists
 * must change together; launchRequested is not stored.
 */
#include "app/launch_settings.h"

#include <cstdint>

#include "platform/winbase.h"

LaunchSettingsRecord LaunchSettings = {1, 0, -1, -1, 0};

// The ".\" matters: the profile functions look for a bare file name in the Windows directory.
static const char SettingsFile[] = ".\\rm.ini";
static const char SettingsSection[] = "Lumivex 02";
static const char SettingsKey[] = "Screen";

static int IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One "%d": white space, an optional sign, at least one digit. A number outside 32 bits is
// a mismatch rather than a wrapped or clamped value. Returns 1 and moves *cursor past it.
static int ScanNumber(const char** cursor, int* value) {
  const char* p = *cursor;
  while (IsWhiteSpace(*p)) ++p;
  int negative = 0;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return 0;
  std::int64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    // Testing after each digit keeps magnitude far from 64-bit overflow. 2147483648 passes here
    // because "-2147483648" is valid; without the minus, the check after the loop rejects it.
    if (magnitude > static_cast<std::int64_t>(INT32_MAX) + 1) return 0;
  }
  if (!negative && magnitude > INT32_MAX) return 0;
  *value = static_cast<int>(negative ? -magnitude : magnitude);
  *cursor = p;
  return 1;
}

void ReadLaunchSettings() {
  char text[80];
  DWORD copied = GetPrivateProfileStringA(SettingsSection, SettingsKey, "", text, sizeof text, SettingsFile);
  if (copied == 0) return;

  int* fields[4] = {&LaunchSettings.fullScreen, &LaunchSettings.windowed, &LaunchSettings.deviceIndex,
                    &LaunchSettings.modeIndex};
  const char* cursor = text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (*cursor != ',') return;
      ++cursor;
    }
    int value = 0;
    if (!ScanNumber(&cursor, &value)) return;
    *fields[i] = value;
  }
}

void WriteLaunchSettings() {
  char text[80];
  wsprintfA(text, "%d,%d,%d,%d", LaunchSettings.fullScreen, LaunchSettings.windowed, LaunchSettings.deviceIndex,
            LaunchSettings.modeIndex);
  WritePrivateProfileStringA(SettingsSection, SettingsKey, text, SettingsFile);
}
