// Error texts: the fixed English text of a platform result code.
#pragma once

#include "platform/wintypes.h"

// The text of `code`, never null. The code is compared whole, all 32 bits; a code the table
// does not hold, success codes other than 0 among them, gives "Unrecognized error value.".
const char* ErrorText(HRESULT code);
