/*
 * Turns the scene's lights into a compact LightSet, then shades one point at a time against it.
 * gatherLights has to run first for a scene, camera and render mode; lightVertex afterwards only
 * reads the set, so corners can be lit in any order. Colours add up without a limit and are
 * clamped at the end, so lights brighter than 1 or below 0 still count in the sum.
 */
#include "platform/retained/lighting.h"

#include <algorithm>
#include <cmath>

namespace retained {

namespace {

Vec3 mul(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
float grey(Vec3 c) { return (c.x + c.y + c.z) / 3.0f; }
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

float specularOf(const LightSet& lights, const LightSet::Directional& d, Vec3 point, Vec3 n, float power) {
  Vec3 toViewer = lights.viewDependent ? normalized(lights.cameraPosition - point) : -lights.cameraForward;
  // If the two directions cancel, h is the zero vector and nh is 0. A power of 0 gives pow(0, 0) =
  // 1, a full highlight at any angle.
  Vec3 h = normalized(d.toLight + toViewer);
  float nh = std::max(0.0f, dot(n, h));
  return std::pow(nh, power);
}

}  // namespace

void gatherLights(Frame& scene, Frame& camera, DWORD renderMode, LightSet* into) {
  LightSet& set = *into;
  set.ambient = {};
  set.directional.clear();
  scene.forEachLight([&](const Frame::PlacedLight& placed) {
    Vec3 color = placed.light->color();
    switch (placed.light->type()) {
      case D3DRMLIGHT_AMBIENT:
        set.ambient = set.ambient + color;
        break;
      case D3DRMLIGHT_DIRECTIONAL: {
        // The light shines along its frame's z axis; normalizing removes the frame's scale, and
        // the sign flips below because n·l needs the direction towards the light.
        Vec3 shines = normalized(placed.frame->world().row(2));
        set.directional.push_back({-shines, color});
        break;
      }
      default:
        break;  // other kinds are refused when they are created
    }
  });
  Matrix4 cameraWorld = camera.world();
  set.cameraPosition = cameraWorld.row(3);
  set.cameraForward = normalized(cameraWorld.row(2));
  set.viewDependent = (renderMode & D3DRMRENDERMODE_VIEWDEPENDENTSPECULAR) != 0;
}

Color faceColor(D3DCOLOR c) {
  constexpr float k = 1.0f / 255.0f;
  return {RGBA_GETRED(c) * k, RGBA_GETGREEN(c) * k, RGBA_GETBLUE(c) * k, RGBA_GETALPHA(c) * k};
}

Color lightVertex(const LightSet& lights, const SurfaceLook& look, Vec3 point, Vec3 normal) {
  const Color& f = look.face;
  // Unlit faces return their colour as it is, ignoring material and lights.
  if (!look.lit) return f;
  const Vec3 cf{f.r, f.g, f.b};
  const Material* m = look.material;
  const Vec3 emissive = m ? m->emissive() : Vec3{};
  const Vec3 specular = m ? m->specular() : Vec3{};
  const Vec3 ambient = m && m->hasAmbient() ? m->ambient() : cf;
  const float power = m ? m->power() : 0.0f;
  const Vec3 n = normalized(normal);

  if (look.ramp) {
    float intensity = grey(emissive) + grey(lights.ambient);
    float shine = 0;
    for (const auto& d : lights.directional) {
      float nl = dot(n, d.toLight);
      if (nl <= 0) continue;
      intensity += grey(d.color) * nl;
      if (m && !look.textured) shine += grey(d.color) * grey(specular) * specularOf(lights, d, point, n, power);
    }
    const float steps = static_cast<float>(look.shades > 1 ? look.shades - 1 : 1);
    // With 5 shades, steps is 4: intensity 0.6 gives round(2.4) / 4 = 0.5. With 0 or 1 shade the
    // level is 1 whatever the lights.
    float level = look.shades > 1 ? std::round(std::min(intensity, 1.0f) * steps) / steps : 1.0f;
    level = std::max(level, 0.0f);
    shine = clamp01(shine);
    // For c = 0.5, level = 0.5 and shine = 0.5 this gives 0.25 + 0.75 · 0.5 = 0.625.
    auto channel = [&](float c) { return clamp01(c * level + (1 - c * level) * shine); };
    return {channel(f.r), channel(f.g), channel(f.b), f.a};
  }

  Vec3 col = emissive + mul(ambient, lights.ambient);
  for (const auto& d : lights.directional) {
    float nl = dot(n, d.toLight);
    if (nl <= 0) continue;
    col = col + mul(cf, d.color) * nl;
    if (m && !look.textured) col = col + mul(specular, d.color) * specularOf(lights, d, point, n, power);
  }
  return {clamp01(col.x), clamp01(col.y), clamp01(col.z), f.a};
}

}  // namespace retained
