// Direct access to the pixels behind kit handles, for tests that set up textures and
// check what a draw left behind.
#ifndef TESTS_KIT_SUPPORT_KIT_PIXELS_H_INCLUDED
#define TESTS_KIT_SUPPORT_KIT_PIXELS_H_INCLUDED

#include <cstdint>
#include <string>
#include <vector>

#include "kit/image.h"

// A new render target with alpha holding the given width x height pixels. A list of any other
// length fails the running test; no more pixels than the image holds are copied.
int MakeImageWith(int width, int height, const std::vector<Pixel>& pixels);
// The stored pixels of an image handle (empty for an invalid one).
std::vector<Pixel> PixelsOf(int image);
// Overwrites one stored pixel.
void SetPixel(int image, int x, int y, Pixel value);
// A fresh empty folder for files of one test.
std::string MakeTestFolder(const std::string& name);

#endif  // TESTS_KIT_SUPPORT_KIT_PIXELS_H_INCLUDED
