// Internal to platform/gl/: the context every call needs.
#pragma once

namespace gl {

// Makes the host's context current if something else (SDL) left another one current;
// false when there is none.
bool makeCurrent();
// Depth cleared to "far" the way the context's API spells it.
void clearDepthToFar();

}  // namespace gl
