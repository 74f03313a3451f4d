#include "tests/editor_ui/support/screen_pixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

std::vector<char> ScreenPixels(int x, int y, int width, int height) {
  static Display* display = XOpenDisplay(nullptr);
  XImage* image =
      XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap);
  std::vector<char> pixels(image->data, image->data + image->bytes_per_line * image->height);
  XDestroyImage(image);
  return pixels;
}
