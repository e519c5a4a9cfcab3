// The start-up checks of WinMain.
#pragma once

// 1 when DDRAW.DLL loads and its DirectDrawCreateEx gives an IDirectDraw7, else 0.
int CheckDirectX7();
