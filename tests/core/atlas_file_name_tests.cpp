/*
 * Checks that AtlasFileName swaps everything from the last dot of the whole path for .png, or
 * appends .png when there is no dot, and reports whether the stem fitted its fixed buffer.
 */
#include "core/atlas_file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fails the test when the fit flag AtlasFileName returns differs from whole.
std::string NameFor(const std::string& path, bool whole = true) {
  char out[kAtlasFileNameSize];
  EXPECT_EQ(AtlasFileName(path.c_str(), out), whole) << path;
  return out;
}

TEST(AtlasFileName, CutsAtTheLastDotOfTheWholePath) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"/out/walk.tnd", "/out/walk.png"},
      {"/out/walk.old.tnd", "/out/walk.old.png"},
      {"/out/walk", "/out/walk.png"},
      {"C:/my.work/walk", "C:/my.png"},
      {".tnd", ".png"},
      {"", ".png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NameFor(c.path), c.expected) << c.path;
  }
}

TEST(AtlasFileName, LongestStemThatFitsIsKeptWhole) {
  const std::string stem(395, 'a');
  EXPECT_EQ(NameFor(stem + ".tnd"), stem + ".png");
}

// 395 characters plus ".png" fill kAtlasFileNameSize less the terminator, so a 600-character stem
// is cut to 395.
TEST(AtlasFileName, LongerStemIsCutAndStillEndsInPng) {
  const std::string stem(600, 'b');
  const std::string name = NameFor(stem + ".tnd", false);
  EXPECT_EQ(name.size(), kAtlasFileNameSize - 1);
  EXPECT_EQ(name, std::string(395, 'b') + ".png");
}

}  // namespace
