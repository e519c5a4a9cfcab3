// Test instruments shared by every part of the platform: fault injection, the call
// journal and live-object counts. Driven from tests only, never from the demo.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/wintypes.h"

namespace platform::testing {

// Makes the nth call (1 = the next one) of `operation` from now on fail with `result`.
// Operation names are the platform's own spelling, e.g. "IDirect3DRM3::CreateViewport",
// "DirectDrawCreate", "IDirect3DRM3::LoadTexture".
void failCall(std::string_view operation, int nth, HRESULT result);
// Makes every call of `operation` from now on fail with `result`.
void failEveryCall(std::string_view operation, HRESULT result);
void clearFaults();

// The journal records chosen calls in order while it is on: creations ("Create <kind>"),
// releases that destroy an object ("Destroy <kind>"), and named operations such as
// "ShowCursor 0", "SetDisplayMode 640x480x16", "Flip", "Blt".
void startJournal();
void stopJournal();
void clearJournal();
std::vector<std::string> journal();

// Live platform objects of one interface kind (the kind is the main interface name,
// e.g. "IDirect3DRMFrame3"), and of all kinds together.
int liveObjects(std::string_view kind);
int liveObjectsTotal();
// Every kind with a non-zero count, as "kind=count" lines; for failure messages.
std::string liveObjectsReport();

// Clears faults and the journal (the live counts are facts, not settings).
void resetInstruments();

}  // namespace platform::testing
