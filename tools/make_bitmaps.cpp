// Makes the four texture bitmaps of the texture-wrap scene, as 24-bit Windows bitmaps:
//
//   tree0.bmp   256x256  a tree on a plain sky; symmetric enough to read well mirrored,
//                        since the flat wrap on the cube shows it left-right mirrored
//   env3.bmp    512x256  a panorama of sky, horizon and hills that tiles left-right
//   earth.bmp   512x256  an equirectangular map of an earth-like planet: oceans,
//                        continents from 3D value noise, deserts, ice caps
//   chrome.bmp  256x256  a bright studio environment for the chrome plate: sky-to-floor
//                        gradient with bright bands, seamless left-right
//
// Regenerate them (the output is the same on every run):
//
//   cmake --build build --target make_bitmaps
//   build/tools/make_bitmaps resources/data
//
// The argument is the output folder; it must exist.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Colour {
  double r, g, b;  // 0..1
};

Colour mix(Colour a, Colour b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Colour scale(Colour c, double k) { return {c.r * k, c.g * k, c.b * k}; }
Colour add(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }

double smoothstep(double edge0, double edge1, double x) {
  double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

struct Picture {
  int width, height;
  std::vector<Colour> pixels;  // top row first

  Picture(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, {0, 0, 0}) {}
  Colour& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A bottom-up 24-bit BITMAPFILEHEADER + BITMAPINFOHEADER file, rows padded to 4 bytes.
bool writeBitmap(const Picture& picture, const std::string& path) {
  const int rowBytes = (picture.width * 3 + 3) & ~3;
  const std::uint32_t imageBytes = static_cast<std::uint32_t>(rowBytes) * picture.height;
  std::vector<std::uint8_t> file;
  auto put16 = [&](std::uint32_t v) {
    file.push_back(v & 0xFF);
    file.push_back((v >> 8) & 0xFF);
  };
  auto put32 = [&](std::uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  file.push_back('B');
  file.push_back('M');
  put32(14 + 40 + imageBytes);
  put32(0);
  put32(14 + 40);
  put32(40);
  put32(static_cast<std::uint32_t>(picture.width));
  put32(static_cast<std::uint32_t>(picture.height));
  put16(1);
  put16(24);
  put32(0);  // no compression
  put32(imageBytes);
  put32(2835);  // 72 dpi
  put32(2835);
  put32(0);
  put32(0);
  for (int y = picture.height - 1; y >= 0; --y) {
    int written = 0;
    for (int x = 0; x < picture.width; ++x) {
      const Colour& c = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
      auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
      file.push_back(byte(c.b));
      file.push_back(byte(c.g));
      file.push_back(byte(c.r));
      written += 3;
    }
    for (; written < rowBytes; ++written) file.push_back(0);
  }
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return std::fclose(out) == 0 && ok;
}

// Lattice value noise: a hashed value at every integer point, smoothly interpolated.
double lattice(int x, int y, int z, std::uint32_t seed) {
  std::uint32_t h = seed;
  h ^= static_cast<std::uint32_t>(x) * 0x8DA6B343u;
  h ^= static_cast<std::uint32_t>(y) * 0xD8163841u;
  h ^= static_cast<std::uint32_t>(z) * 0xCB1AB31Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return (h & 0xFFFFFF) / double(0xFFFFFF);
}

double valueNoise(double x, double y, double z, std::uint32_t seed) {
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y)), iz = static_cast<int>(std::floor(z));
  double fx = x - ix, fy = y - iy, fz = z - iz;
  auto s = [](double t) { return t * t * (3 - 2 * t); };
  double u = s(fx), v = s(fy), w = s(fz);
  double result = 0;
  for (int dz = 0; dz < 2; ++dz)
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx) {
        double weight = (dx ? u : 1 - u) * (dy ? v : 1 - v) * (dz ? w : 1 - w);
        result += weight * lattice(ix + dx, iy + dy, iz + dz, seed);
      }
  return result;
}

// Fractal sum of octaves, about 0..1.
double fbm(double x, double y, double z, int octaves, std::uint32_t seed) {
  double sum = 0, amplitude = 0.5, total = 0, frequency = 1;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * valueNoise(x * frequency, y * frequency, z * frequency, seed + 101u * i);
    total += amplitude;
    amplitude *= 0.5;
    frequency *= 2.03;
  }
  return sum / total;
}

// Noise on a circle of the given radius: periodic in x over the picture width.
double periodicFbm(double x01, double y, double radius, int octaves, std::uint32_t seed) {
  double angle = 2 * kPi * x01;
  return fbm(radius * std::cos(angle) + 50, radius * std::sin(angle) + 50, y, octaves, seed);
}

Picture makeTree() {
  Picture p(256, 256);
  const Colour skyTop{0.42, 0.66, 0.95}, skyLow{0.80, 0.90, 1.00};
  const Colour grass{0.30, 0.62, 0.22}, grassDark{0.18, 0.42, 0.14};
  const Colour bark{0.42, 0.27, 0.14}, barkDark{0.26, 0.16, 0.08};
  const Colour leaf{0.22, 0.58, 0.18}, leafLight{0.52, 0.80, 0.30}, leafDark{0.08, 0.32, 0.10};

  // The crown: overlapping balls placed symmetrically, so the tree reads the same mirrored.
  struct Ball {
    double x, y, r;
  };
  const Ball balls[] = {{128, 92, 62}, {86, 112, 42}, {170, 112, 42}, {104, 66, 40}, {152, 66, 40},
                        {128, 50, 38}, {96, 140, 30}, {160, 140, 30}, {128, 128, 44}};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      double fy = y / 255.0;
      Colour c = mix(skyTop, skyLow, fy / 0.78);
      // Ground from y = 200, gently curved, with grass speckle.
      double groundLine = 200 + 6 * std::cos((x - 128) / 256.0 * kPi);
      if (y >= groundLine) {
        double n = fbm(x / 9.0, y / 5.0, 3.0, 3, 7);
        c = mix(grass, grassDark, (y - groundLine) / 70.0 + (n - 0.5) * 0.8);
      }
      // The tree's shadow on the grass.
      double shadow = ((x - 128) / 70.0) * ((x - 128) / 70.0) + ((y - 212) / 9.0) * ((y - 212) / 9.0);
      if (y >= groundLine && shadow < 1) c = scale(c, 0.7 + 0.3 * shadow);
      // Trunk: tapering, wider at the root, with bark streaks.
      double half = 11 + 9 * smoothstep(170, 214, y);
      if (y > 120 && y < 214 && std::fabs(x - 128.0) < half) {
        double streak = fbm(x / 2.5, y / 18.0, 9.0, 3, 11);
        double side = (x - 128.0) / half;  // lit from the left
        c = mix(bark, barkDark, 0.35 + 0.45 * side + (streak - 0.5) * 0.9);
      }
      // Crown: inside any ball, shaded by height and by leafy noise.
      double inside = 0;
      for (const Ball& b : balls) {
        double d = std::hypot(x - b.x, y - b.y) / b.r;
        inside = std::max(inside, 1 - d);
      }
      double leaves = fbm(x / 6.0, y / 6.0, 1.5, 4, 23);
      if (inside > 0.0 && inside + (leaves - 0.5) * 0.25 > 0.02) {
        double light = 0.55 - (y - 90) / 160.0 + (leaves - 0.5) * 1.3;
        c = light > 0.5 ? mix(leaf, leafLight, (light - 0.5) * 2) : mix(leafDark, leaf, light * 2);
      }
      p.at(x, y) = c;
    }
  return p;
}

Picture makePanorama() {
  Picture p(512, 256);
  const Colour zenith{0.20, 0.38, 0.78}, horizonSky{0.86, 0.88, 0.92}, haze{0.95, 0.82, 0.66};
  const Colour farHill{0.42, 0.52, 0.62}, nearHill{0.22, 0.40, 0.20}, nearHillLight{0.40, 0.58, 0.26};
  const Colour meadow{0.36, 0.54, 0.22}, soil{0.34, 0.28, 0.18};
  const int horizon = 150;
  for (int x = 0; x < p.width; ++x) {
    double u = x / double(p.width);
    double farTop = horizon - 10 - 46 * periodicFbm(u, 1.0, 2.5, 5, 31);
    double nearTop = horizon + 8 - 40 * std::pow(periodicFbm(u, 4.0, 1.6, 5, 47), 1.6);
    for (int y = 0; y < p.height; ++y) {
      Colour c;
      if (y < horizon) {
        double t = y / double(horizon);
        c = mix(zenith, horizonSky, std::pow(t, 0.8));
        c = mix(c, haze, smoothstep(0.75, 1.0, t) * 0.6);
        // Soft clouds, periodic in x.
        double cloud = periodicFbm(u, y / 9.0, 2.2, 5, 59);
        double amount = smoothstep(0.52, 0.72, cloud) * (1 - smoothstep(0.35, 0.85, t));
        c = mix(c, Colour{1, 1, 1}, amount * 0.85);
      } else {
        double t = (y - horizon) / double(p.height - horizon);
        double patches = periodicFbm(u, y / 14.0, 5.0, 4, 71);
        c = mix(meadow, soil, smoothstep(0.45, 0.75, patches) * 0.35 + t * 0.2);
      }
      if (y >= farTop && y < horizon + 4) {
        double rock = periodicFbm(u, y / 8.0, 12.0, 4, 37);
        c = mix(mix(farHill, horizonSky, (y - farTop) / 120.0), Colour{0.30, 0.38, 0.50}, (rock - 0.5) * 0.8);
        if (y < farTop + 5 && farTop < horizon - 40) c = mix(c, Colour{0.95, 0.96, 1.0}, 0.7);  // snow on the peaks
      }
      if (y >= nearTop) {
        double shade = periodicFbm(u, y / 10.0, 6.0, 5, 83);
        Colour hill = mix(nearHill, nearHillLight, (shade - 0.5) * 2.5 + 0.5);
        c = mix(hill, c, smoothstep(nearTop + 20, nearTop + 80, y));
      }
      p.at(x, y) = c;
    }
  }
  return p;
}

Picture makeEarth() {
  Picture p(512, 256);
  const Colour deep{0.02, 0.10, 0.32}, shallow{0.08, 0.36, 0.60};
  const Colour lowland{0.18, 0.46, 0.16}, forest{0.08, 0.30, 0.10}, desert{0.76, 0.66, 0.42};
  const Colour mountain{0.46, 0.38, 0.30}, ice{0.94, 0.96, 0.98};
  for (int y = 0; y < p.height; ++y) {
    double latitude = kPi / 2 - (y + 0.5) / p.height * kPi;  // top row is the north pole
    for (int x = 0; x < p.width; ++x) {
      double longitude = (x + 0.5) / p.width * 2 * kPi;
      // Sample the noise on the sphere itself: no seam at the date line, no pinch at the poles.
      double sx = std::cos(latitude) * std::cos(longitude);
      double sy = std::sin(latitude);
      double sz = std::cos(latitude) * std::sin(longitude);
      double height = fbm(sx * 1.8 + 10, sy * 1.8 + 10, sz * 1.8 + 10, 7, 101);
      double moisture = fbm(sx * 2.5 + 30, sy * 2.5 + 30, sz * 2.5 + 30, 4, 211);
      const double sea = 0.52;
      Colour c;
      if (height < sea) {
        c = mix(deep, shallow, smoothstep(sea - 0.05, sea, height));
      } else {
        double land = (height - sea) / (1 - sea);
        // Dry land where the moisture noise is low, more so near the tropics.
        double tropics = 1 - std::fabs(std::fabs(latitude) - 0.4) * 1.6;
        double dry = smoothstep(0.55, 0.35, moisture + 0.25 * (1 - tropics));
        c = mix(lowland, forest, moisture * 1.6 - 0.4);
        c = mix(c, desert, dry);
        c = mix(c, mountain, smoothstep(0.25, 0.55, land));
        c = mix(c, ice, smoothstep(0.62, 0.72, land));
      }
      // Ice caps, ragged by the noise.
      double ragged = fbm(sx * 4 + 70, sy * 4 + 70, sz * 4 + 70, 5, 307);
      double polar = std::fabs(latitude) / (kPi / 2) + (ragged - 0.5) * 0.45 + (height - 0.5) * 0.15;
      c = mix(c, ice, smoothstep(0.80, 0.83, polar));
      p.at(x, y) = c;
    }
  }
  return p;
}

Picture makeChrome() {
  Picture p(256, 256);
  const Colour skyTop{0.70, 0.82, 1.00}, skyHorizon{0.98, 0.99, 1.00};
  const Colour floorNear{0.30, 0.28, 0.30}, floorHorizon{0.66, 0.64, 0.66};
  for (int y = 0; y < p.height; ++y) {
    double t = y / double(p.height - 1);
    for (int x = 0; x < p.width; ++x) {
      double u = x / double(p.width);
      Colour c = t < 0.5 ? mix(skyTop, skyHorizon, std::pow(t / 0.5, 1.5))
                         : mix(floorHorizon, floorNear, std::pow((t - 0.5) / 0.5, 0.7));
      // Bright horizontal bands, like strip lights reflected.
      auto band = [&](double centre, double width) {
        double d = (t - centre) / width;
        return std::exp(-d * d);
      };
      double light = 0.7 * band(0.16, 0.02) + 0.5 * band(0.36, 0.015) + 1.0 * band(0.5, 0.012) + 0.3 * band(0.68, 0.035);
      // Softboxes along the sky, periodic in x so the picture tiles left-right.
      double boxes = std::pow(0.5 + 0.5 * std::cos(2 * kPi * 3 * u), 6) * band(0.26, 0.06);
      c = add(c, scale(Colour{1.0, 1.0, 0.97}, light * 0.45 + boxes * 0.3));
      // A faint cool tint sweeping around, also periodic.
      c = mix(c, Colour{0.75, 0.85, 1.0}, 0.08 * (0.5 + 0.5 * std::sin(2 * kPi * u)));
      p.at(x, y) = c;
    }
  }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  struct Output {
    const char* name;
    Picture picture;
  };
  Output outputs[] = {{"tree0.bmp", makeTree()},
                      {"env3.bmp", makePanorama()},
                      {"earth.bmp", makeEarth()},
                      {"chrome.bmp", makeChrome()}};
  int status = 0;
  for (const Output& o : outputs) {
    std::string path = folder + "/" + o.name;
    if (!writeBitmap(o.picture, path)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      status = 1;
    }
  }
  return status;
}
