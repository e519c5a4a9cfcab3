// Feeds arbitrary bytes to the bitmap reader. Sanitizers catch out-of-bounds reads; on success
// the picture's size fields must agree with its texel count.
#include <cstdint>
#include <cstdlib>

#include "platform/retained/objects.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  retained::Image image;
  HRESULT hr = retained::decodeBmp(data, size, &image);
  if (hr == D3DRM_OK) {
    if (image.width < 1 || image.height < 1 ||
        std::int64_t{image.width} * std::int64_t{image.height} > retained::kMaxTexels)
      std::abort();
    if (image.texels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
      std::abort();
  } else if (hr != D3DRMERR_BADFILE && hr != D3DRMERR_BADALLOC) {
    std::abort();  // no other result is promised
  }
  return 0;
}
