#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "diag/error_text.h"

namespace {

constexpr const char* kUnrecognized = "Unrecognized error value.";

constexpr HRESULT surfaceCode(unsigned n) { return static_cast<HRESULT>(0x88760000u + n); }

struct TextCase {
  HRESULT code;
  const char* text;
};

TEST(ErrorText, RowsYieldTheirText) {
  const TextCase cases[] = {
      {0, "No error."},
      {static_cast<HRESULT>(0x80004001u), "Action not supported."},
      {static_cast<HRESULT>(0x80004005u), "Generic failure."},
      {static_cast<HRESULT>(0x80070057u), "One or more of the parameters passed to the function are incorrect."},
      {surfaceCode(5), "This object is already initialized."},
      {surfaceCode(215), "Surface doesn't currently have a color key"},
      {surfaceCode(584),
       "Surface was not locked.  An attempt to unlock a surface that was not locked at all, or by this process, has "
       "been attempted."},
      {surfaceCode(589), "The surface being used is not a palette-based surface."},
      {surfaceCode(700), "D3DERR_BADMAJORVERSION"},
      {surfaceCode(727), "D3DERR_TEXTURELOCKED"},
      {surfaceCode(750), "D3DERR_LIGHT_SET_FAILED"},
      {surfaceCode(781), "D3DRMERR_BADOBJECT"},
      {surfaceCode(787), "The file was not found."},
      {surfaceCode(793), "D3DRMERR_UNABLETOEXECUTE"},
  };
  for (const TextCase& c : cases) EXPECT_STREQ(ErrorText(c.code), c.text) << std::hex << c.code;
}

TEST(ErrorText, SurfaceLostIsTheLongestText) {
  const char* text = ErrorText(surfaceCode(450));
  EXPECT_EQ(std::strlen(text), 164u);
  EXPECT_EQ(std::string(text).rfind("Access to this surface is being refused", 0), 0u);
}

TEST(ErrorText, OutOfMemoryCodesShareOneText) {
  EXPECT_STREQ(ErrorText(static_cast<HRESULT>(0x8007000Eu)), ErrorText(surfaceCode(380)));
  EXPECT_STREQ(ErrorText(surfaceCode(380)), "DirectDraw does not have enough memory to perform the operation.");
}

TEST(ErrorText, CodesOutsideTheTableAreUnrecognized) {
  const HRESULT codes[] = {
      surfaceCode(726),                         // D3DERR_TEXTURE_SWAP_FAILED
      surfaceCode(794),                         // D3DRMERR_LIBRARYNOTFOUND
      1,                                        // S_FALSE
      static_cast<HRESULT>(0x80004002u),        // E_NOINTERFACE
      static_cast<HRESULT>(0x08760005u),        // severity bit cleared
      static_cast<HRESULT>(0x88770005u),        // another facility
      static_cast<HRESULT>(0x80000005u),        // facility masked away
      5,
      -1,
  };
  for (HRESULT code : codes) EXPECT_STREQ(ErrorText(code), kUnrecognized) << std::hex << code;
}

TEST(ErrorText, TableHolds130RowsWith129Texts) {
  std::set<std::string> texts;
  int rows = 0;
  auto visit = [&](HRESULT code) {
    const char* text = ErrorText(code);
    ASSERT_NE(text, nullptr);
    if (std::strcmp(text, kUnrecognized) == 0) return;
    ++rows;
    texts.insert(text);
  };
  for (unsigned n = 0; n < 0x10000; ++n) visit(surfaceCode(n));
  for (unsigned bits : {0x0u, 0x80004001u, 0x80004005u, 0x8007000Eu, 0x80070057u}) visit(static_cast<HRESULT>(bits));
  EXPECT_EQ(rows, 130);
  EXPECT_EQ(texts.size(), 129u);
}

}  // namespace
