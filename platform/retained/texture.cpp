// Textures: finding a bitmap along the search path and keeping its decoded picture.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>

#include "platform/raster/raster.h"
#include "platform/retained/objects.h"

namespace retained {
namespace {

namespace fs = std::filesystem;

// The largest bitmap we accept: the most texels at 32 bits, with room for headers and palette.
constexpr std::uintmax_t kMaxFileBytes = static_cast<std::uintmax_t>(kMaxTexels) * 4u + (1u << 20);

bool isRegularFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// `name` in `dir`: the exact name first, then the first entry matching it in any case.
std::optional<fs::path> findIn(const fs::path& dir, const std::string& name) {
  fs::path exact = dir / name;
  if (isRegularFile(exact)) return exact;
  std::error_code ec;
  fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
  if (ec) return std::nullopt;
  std::vector<fs::path> matches;
  for (const auto& entry : it) {
    if (sameNameIgnoringCase(entry.path().filename().string(), name) && isRegularFile(entry.path()))
      matches.push_back(entry.path());
  }
  if (matches.empty()) return std::nullopt;
  // Directory order is arbitrary; sorting makes the choice among several repeatable.
  std::sort(matches.begin(), matches.end());
  return matches.front();
}

HRESULT readFile(const fs::path& path, std::vector<std::uint8_t>* bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  // A file the user may not read is as good as absent: there is nothing wrong with it.
  if (!file) return errno == EACCES || errno == EPERM ? D3DRMERR_FILENOTFOUND : D3DRMERR_BADFILE;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
  std::error_code ec;
  std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size == 0 || size > kMaxFileBytes) return D3DRMERR_BADFILE;
  try {
    bytes->resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return D3DRMERR_BADALLOC;
  }
  if (std::fread(bytes->data(), 1, bytes->size(), file) != bytes->size()) return D3DRMERR_BADFILE;
  return D3DRM_OK;
}

}  // namespace

Texture::Texture(Image image, DWORD colors, DWORD shades)
    : RefCounted("IDirect3DRMTexture3"), image_(std::move(image)), colors_(colors), shades_(shades) {}

Texture::~Texture() = default;

HRESULT Texture::QueryInterface(REFIID riid, void** object) {
  if (riid == IID_IUnknown || riid == IID_IDirect3DRMTexture3) return core::answerInterface(this, object);
  return core::refuseInterface(object);
}

const raster::Texture& Texture::mipChain() const {
  if (!mipChain_) mipChain_ = std::make_unique<raster::Texture>(image_.texels.data(), image_.width, image_.height);
  return *mipChain_;
}

HRESULT loadTexture(const std::vector<std::string>& searchPath, const char* name, DWORD colors, DWORD shades,
                    IDirect3DRMTexture3** texture) {
  std::string wanted(name);
  std::replace(wanted.begin(), wanted.end(), '\\', '/');
  fs::path asGiven(wanted);

  std::optional<fs::path> found;
  if (asGiven.has_parent_path() || asGiven.is_absolute()) {
    // A name with a directory part is opened where it says, not along the path.
    found = findIn(asGiven.parent_path(), asGiven.filename().string());
  } else {
    found = findIn(fs::path(), wanted);
    for (std::size_t i = 0; !found && i < searchPath.size(); ++i) {
      std::string dir = searchPath[i];
      std::replace(dir.begin(), dir.end(), '\\', '/');
      found = findIn(fs::path(dir), wanted);
    }
  }
  if (!found) return D3DRMERR_FILENOTFOUND;

  std::vector<std::uint8_t> bytes;
  if (HRESULT hr = readFile(*found, &bytes)) return hr;
  Image image;
  if (HRESULT hr = decodeBmp(bytes.data(), bytes.size(), &image)) return hr;
  auto* created = new (std::nothrow) Texture(std::move(image), colors, shades);
  if (!created) return D3DRMERR_BADALLOC;
  *texture = created;
  return D3DRM_OK;
}

}  // namespace retained
