// The program's entry point, which the demo defines and the platform's process entry calls.
#pragma once

#include "platform/wintypes.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
