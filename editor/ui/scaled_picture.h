// What a picture window shows of its picture and trace at one view: both scaled to the
// window, the trace over the picture. It changes only with the view or the pictures, so the
// windows keep it from paint to paint and draw only the checkerboard under it and the marks
// over it anew.
#pragma once

#include <wx/gdicmn.h>

#include <cstdint>

#include "editor/manual_options.h"

class wxImage;

// The view a scaled picture was made for: the zoom, the window position of image point
// (0, 0) and the size of the window's picture.
struct PictureView {
  double zoom = 0.0;
  PixelPoint offset;
  wxSize size;

  bool operator==(const PictureView&) const = default;
};

// The `view.size` pixels that a width x height layer's picture and trace cover at `view`:
// each layer pixel becomes trunc(zoom * width) / width by trunc(zoom * height) / height window
// pixels, nearest-neighbour, the trace blended over the picture by its alpha. Pixels that
// neither covers are transparent; either picture may be missing or smaller than the layer.
wxImage ScalePictures(const wxImage* picture, const wxImage* trace, int32_t width, int32_t height,
                      const PictureView& view);
