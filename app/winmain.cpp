#include "platform/winmain.h"

// Start-up is being built; until then the program ends at once.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
