// Lighting one vertex: the RGB model and the ramp model, case by case.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/retained/lighting.h"

namespace {

using retained::Color;
using retained::LightSet;
using retained::Material;
using retained::SurfaceLook;
using retained::Vec3;

// Ambient 0.3 grey and a white light shining along +z (towards the light: -z), the
// camera at (0, 0, -50) looking along +z: the demo's set-up.
LightSet demoLights(bool viewDependent = true) {
  LightSet l;
  l.ambient = {0.3f, 0.3f, 0.3f};
  // The first vector points from the surface towards the light, the second is the light's colour.
  // A normal of (0, 0, -1) therefore gives n.l = 1.
  l.directional.push_back({{0, 0, -1}, {1, 1, 1}});
  l.cameraPosition = {0, 0, -50};
  l.cameraForward = {0, 0, 1};
  l.viewDependent = viewDependent;
  return l;
}

// One row of the tables below. The face colour is packed as alpha, red, green, blue: 0x80402010 is
// alpha 128, red 64, green 32, blue 16. The expected colour is in the range 0 to 1.
struct Case {
  const char* name;
  bool lit;
  bool ramp;
  std::uint32_t face;
  Vec3 normal;
  Vec3 point;
  bool withMaterial;
  // Used only with a material. Power 0 turns any base into 1, so the row that faces away from the
  // light with power 0 comes out black only if the highlight is skipped there altogether.
  float power;
  Vec3 emissive, specular;
  // When false, the direction to the viewer comes from the camera's forward vector and is the same
  // for every point. The point at (50, 0, -50) then gets the full highlight instead of 0.03125.
  bool viewDependent;
  Color expected;
};

class Lighting : public ::testing::TestWithParam<Case> {};

TEST_P(Lighting, OneVertex) {
  const Case& c = GetParam();
  Material material(c.power);
  material.SetEmissive(c.emissive.x, c.emissive.y, c.emissive.z);
  material.SetSpecular(c.specular.x, c.specular.y, c.specular.z);
  SurfaceLook look;
  look.face = retained::faceColor(c.face);
  // A null material leaves out the emissive and specular terms. The look only points at the local
  // material, which must outlive the lightVertex call.
  look.material = c.withMaterial ? &material : nullptr;
  look.lit = c.lit;
  look.ramp = c.ramp;
  // Five shades lie 0.25 apart, so in the ramp rows an intensity of 0.3 becomes 0.25 and 0.8
  // becomes 0.75. Changing this number changes those expected values.
  look.shades = 5;
  Color got = retained::lightVertex(demoLights(c.viewDependent), look, c.point, c.normal);
  EXPECT_NEAR(got.r, c.expected.r, 1e-3) << c.name;
  EXPECT_NEAR(got.g, c.expected.g, 1e-3) << c.name;
  EXPECT_NEAR(got.b, c.expected.b, 1e-3) << c.name;
  EXPECT_NEAR(got.a, c.expected.a, 1e-3) << c.name;
}

// The turned normal (kSin60, 0, -kCos60) has length 1 and gives n.l = 0.5, so white under ambient
// 0.3 becomes 0.3 + 0.5 = 0.8, and a highlight of power 3 becomes 0.5 cubed = 0.125. In the side
// view n.h is 1 / sqrt(2), and its tenth power is 1 / 32 = 0.03125.
constexpr float kCos60 = 0.5f, kSin60 = 0.8660254f;
// Half vector between "to the light" (0,0,-1) and "to the viewer" (0,0,-1) is (0,0,-1); a
// normal turned by 60 degrees gives n.h = 0.5.
INSTANTIATE_TEST_SUITE_P(
    Rgb, Lighting,
    ::testing::Values(
        Case{"off_gives_the_face_colour", false, false, 0x80402010, {0, 0, 1}, {}, false, 0, {}, {}, true,
             {64 / 255.f, 32 / 255.f, 16 / 255.f, 128 / 255.f}},
        Case{"ambient_only_facing_away", true, false, 0xFF8080FF, {0, 0, 1}, {}, false, 0, {}, {}, true,
             {0.3f * 128 / 255, 0.3f * 128 / 255, 0.3f, 1}},
        Case{"head_on", true, false, 0xFF800000, {0, 0, -1}, {}, false, 0, {}, {}, true,
             {1.3f * 128 / 255, 0, 0, 1}},
        Case{"grazing_60", true, false, 0xFFFFFFFF, {kSin60, 0, -kCos60}, {}, false, 0, {}, {}, true,
             {0.8f, 0.8f, 0.8f, 1}},
        Case{"clamped", true, false, 0xFFFFFFFF, {0, 0, -1}, {}, false, 0, {}, {}, true, {1, 1, 1, 1}},
        Case{"emissive_adds", true, false, 0xFF000040, {0, 0, 1}, {}, true, 5, {0.1f, 0.9f, 0.1f}, {0, 0, 0}, true,
             {0.1f, 0.9f, 0.1f + 0.3f * 64 / 255, 1}},
        Case{"specular_head_on", true, false, 0xFF000000, {0, 0, -1}, {}, true, 10, {}, {1, 0, 0}, true,
             {1, 0, 0, 1}},
        Case{"specular_power", true, false, 0xFF000000, {kSin60, 0, -kCos60}, {}, true, 3, {}, {1, 0, 0}, true,
             {0.125f, 0, 0, 1}},
        // The viewer straight to the side of the vertex: h leans 45 degrees off the normal.
        Case{"view_dependent", true, false, 0xFF000000, {0, 0, -1}, {50, 0, -50}, true, 10, {}, {1, 0, 0}, true,
             {0.03125f, 0, 0, 1}},
        Case{"viewer_at_infinity", true, false, 0xFF000000, {0, 0, -1}, {50, 0, -50}, true, 10, {}, {1, 0, 0},
             false, {1, 0, 0, 1}},
        Case{"no_highlight_behind_the_light", true, false, 0xFF000000, {0, 0, 1}, {}, true, 0, {}, {1, 1, 1},
             true, {0, 0, 0, 1}}));

// Ramp: intensity 0.3 + 1 * n.l, clamped to 1 and cut to 5 shades (0, .25, .5, .75, 1).
INSTANTIATE_TEST_SUITE_P(
    Ramp, Lighting,
    ::testing::Values(
        Case{"ramp_ambient_only", true, true, 0xFFFFFF00, {0, 0, 1}, {}, false, 0, {}, {}, true,
             {0.25f, 0.25f, 0, 1}},
        Case{"ramp_grazing", true, true, 0xFFFFFFFF, {kSin60, 0, -kCos60}, {}, false, 0, {}, {}, true,
             {0.75f, 0.75f, 0.75f, 1}},
        Case{"ramp_full", true, true, 0xFF0000FF, {0, 0, -1}, {}, false, 0, {}, {}, true, {0, 0, 1, 1}},
        Case{"ramp_loses_light_colour_of_emissive", true, true, 0xFFFFFFFF, {0, 0, 1}, {}, true, 1,
             {0.9f, 0, 0}, {0, 0, 0}, true, {0.5f, 0.5f, 0.5f, 1}},
        Case{"ramp_highlight_goes_white", true, true, 0xFF000000, {0, 0, -1}, {}, true, 10, {}, {1, 1, 1},
             true, {1, 1, 1, 1}}));

}  // namespace
