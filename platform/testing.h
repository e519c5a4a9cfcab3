// The test instruments of the platform, for tests only.
#pragma once

#include "platform/testing/core.h"
#include "platform/testing/ddraw.h"
#include "platform/testing/kernel.h"
#include "platform/testing/win32.h"
