// Per-vertex lighting of the RGB and ramp devices.
//
//   LightSet lights;
//   gatherLights(*scene, *camera, renderMode, &lights);     // keeps the set's storage
//   Color c = lightVertex(lights, look, worldPoint, worldNormal);   // 0..1, clamped
//
// RGB:  E + A·Σambient + Σdirectional (Cf·Ld·max(0, n·l) + Sc·Ld·highlight),
//       highlight = max(0, n·h)^power where n·l > 0, h = unit(l + v).
// Ramp: lights lose their colour (grey = mean of r, g, b); the intensity
//       g(E) + Σ g(La) + Σ g(Ld)·max(0, n·l) is quantised to the shade count and scales Cf;
//       the specular amount then moves the result towards white.
// Textured faces leave out the specular term: the texture multiplies what is returned.
#pragma once

#include <vector>

#include "platform/retained/objects.h"

namespace retained {

struct LightSet {
  struct Directional {
    Vec3 toLight;  // unit, world
    Vec3 color;
  };
  Vec3 ambient{};
  std::vector<Directional> directional;
  Vec3 cameraPosition{};
  Vec3 cameraForward{0, 0, 1};  // unit, world
  bool viewDependent = false;   // v from each vertex to the camera, else -cameraForward
};

// Every light of the camera's scene, placed by its frame's world matrix, into `into`.
void gatherLights(Frame& scene, Frame& camera, DWORD renderMode, LightSet* into);

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
};

// What a face is made of, for lighting one of its points.
struct SurfaceLook {
  Color face;                         // Cf, from the face's D3DCOLOR
  const Material* material = nullptr;
  bool lit = true;                    // D3DRMLIGHT_ON
  bool textured = false;
  bool ramp = false;
  DWORD shades = 32;                  // ramp only
};

Color faceColor(D3DCOLOR c);
Color lightVertex(const LightSet& lights, const SurfaceLook& look, Vec3 point, Vec3 normal);

}  // namespace retained
