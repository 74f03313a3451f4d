#include "tests/editor_ui/support/screen_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>

// Last: Xlib defines macros (None, Status, ...) that other headers must not see.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

struct ScreenPoint {
  int x;
  int y;
};

// The first pixel of the rectangle, row by row, that lies outside a screen of screenWidth x
// screenHeight pixels, or none when the whole rectangle is on it.
std::optional<ScreenPoint> FirstOffScreen(int x, int y, int width, int height, int screenWidth,
                                          int screenHeight) {
  for (int row = y; row < y + height; ++row) {
    if (row < 0 || row >= screenHeight || x < 0) {
      return ScreenPoint{x, row};
    }
    if (x + width > screenWidth) {
      return ScreenPoint{std::max(x, screenWidth), row};
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<char> ScreenPixels(int x, int y, int width, int height) {
  // What a failed read returns: black, at the size the caller expects.
  std::vector<char> black(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 4);
  static Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    ADD_FAILURE() << "no display to read the screen from";
    return black;
  }
  const int screenWidth = DisplayWidth(display, DefaultScreen(display));
  const int screenHeight = DisplayHeight(display, DefaultScreen(display));
  // The server refuses a rectangle that leaves the screen.
  if (const auto off = FirstOffScreen(x, y, width, height, screenWidth, screenHeight)) {
    ADD_FAILURE() << "the screen rectangle at (" << x << ", " << y << ") of " << width << " x "
                  << height << " pixels leaves the " << screenWidth << " x " << screenHeight
                  << " screen: pixel (" << off->x << ", " << off->y << ") is off it";
    return black;
  }
  XImage* image =
      XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) {
    ADD_FAILURE() << "the screen rectangle at (" << x << ", " << y << ") of " << width << " x "
                  << height << " pixels could not be read";
    return black;
  }
  std::vector<char> pixels(image->data, image->data + image->bytes_per_line * image->height);
  XDestroyImage(image);
  return pixels;
}
