// Helpers shared by the kernel functions of platform/kernel/. Internal to the platform.
#pragma once

#include <string>

namespace kernel {

// A platform file name as a host path: '\' becomes '/', and a relative name stays relative
// to the current directory (a bare name too, which the platform would look for elsewhere).
std::string hostPath(const char* fileName);

// The host errno of a failed file operation as a last-error code.
unsigned long lastErrorFromErrno(int error);

// GetCurrentThread's pseudo-handle, which CloseHandle accepts and ignores.
bool isCurrentThreadPseudoHandle(void* handle);

}  // namespace kernel
