#include "kit/draw_state.h"

#include <algorithm>
#include <cstring>

#include "kit/back_buffer.h"
#include "kit/image_table.h"
#include "kit/kit.h"

namespace {

// A clip rectangle as the caller gave it, in visible pixels; applied to whatever target
// is current when a draw resolves it.
struct ClipRequest {
  bool whole = true;
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
};

struct DrawingState {
  int target = kBackBuffer;
  int blendMode = kBlendAlpha;
  int opacity = 255;
  int filter = kFilterNearest;
  uint32_t clearRed = 0;
  uint32_t clearGreen = 0;
  uint32_t clearBlue = 0;
  ClipRequest clip;
  ImagePtr backBuffer;
};

DrawingState& State() {
  static DrawingState state;
  return state;
}

ImagePtr TargetImage(int target) {
  return target == kBackBuffer ? State().backBuffer : FindImage(target);
}

}  // namespace

bool GetDrawContext(DrawContext* context) {
  const DrawingState& state = State();
  ImagePtr target = TargetImage(state.target);
  if (!target) {
    return false;
  }
  const int visibleWidth = target->width / target->scale;
  const int visibleHeight = target->height / target->scale;
  ClipBox clip{0, 0, visibleWidth, visibleHeight};
  if (!state.clip.whole) {
    clip.x0 = std::clamp(state.clip.x1, 0, visibleWidth);
    clip.y0 = std::clamp(state.clip.y1, 0, visibleHeight);
    clip.x1 = std::clamp(state.clip.x2, 0, visibleWidth);
    clip.y1 = std::clamp(state.clip.y2, 0, visibleHeight);
  }
  if (clip.Empty()) {
    return false;
  }
  const int scale = target->scale;
  context->clip = {clip.x0 * scale, clip.y0 * scale, clip.x1 * scale, clip.y1 * scale};
  context->target = std::move(target);
  context->blendMode = state.blendMode;
  context->opacity = state.opacity;
  context->filter = state.filter;
  return true;
}

int SetDrawTarget(int image) {
  if (!TargetImage(image)) {
    return -1;
  }
  State().target = image;
  State().clip = ClipRequest{};
  return 0;
}

int GetDrawTarget() {
  return State().target;
}

int SetBlendMode(int mode, int opacity) {
  if (mode != kBlendAlpha && mode != kBlendPremultipliedAlpha) {
    return -1;
  }
  State().blendMode = mode;
  State().opacity = std::clamp(opacity, 0, 255);
  return 0;
}

int SetTextureFilter(int filter) {
  if (filter != kFilterNearest && filter != kFilterBilinear) {
    return -1;
  }
  State().filter = filter;
  return 0;
}

int SetClearColor(int red, int green, int blue) {
  State().clearRed = static_cast<uint32_t>(std::clamp(red, 0, 255));
  State().clearGreen = static_cast<uint32_t>(std::clamp(green, 0, 255));
  State().clearBlue = static_cast<uint32_t>(std::clamp(blue, 0, 255));
  return 0;
}

int ClearDrawTarget() {
  const ImagePtr target = TargetImage(State().target);
  if (!target) {
    return -1;
  }
  const DrawingState& state = State();
  std::fill(target->pixels.begin(), target->pixels.end(),
            PackPixel(state.clearRed, state.clearGreen, state.clearBlue, 0));
  return 0;
}

int SetDrawClipRect(int x1, int y1, int x2, int y2) {
  State().clip = ClipRequest{false, x1, y1, x2, y2};
  return 0;
}

bool CreateBackBuffer(int width, int height) {
  if (width < 1 || height < 1) {
    return false;
  }
  const int scale = GetScreenSettings().antiAliasSamples >= 4 ? 2 : 1;
  ImagePtr image = MakeImage(width * scale, height * scale, false);
  if (!image) {
    return false;
  }
  image->scale = scale;
  State().backBuffer = std::move(image);
  return true;
}

void DestroyBackBuffer() {
  State().backBuffer.reset();
}

bool GetBackBufferSize(int* width, int* height) {
  const ImagePtr& image = State().backBuffer;
  if (!image) {
    return false;
  }
  *width = image->width / image->scale;
  *height = image->height / image->scale;
  return true;
}

bool ResolveBackBuffer(uint8_t* rgba, int pitch) {
  const ImagePtr image = State().backBuffer;
  if (!image) {
    return false;
  }
  const int width = image->width / image->scale;
  const int height = image->height / image->scale;
  for (int y = 0; y < height; ++y) {
    uint8_t* out = rgba + static_cast<size_t>(y) * pitch;
    if (image->scale == 1) {
      std::memcpy(out, image->Row(y), static_cast<size_t>(width) * sizeof(Pixel));
      continue;
    }
    const Pixel* top = image->Row(2 * y);
    const Pixel* bottom = image->Row(2 * y + 1);
    for (int x = 0; x < width; ++x) {
      // Each channel of the 2 x 2 block: (sum + 2) / 4. Red and blue, then green and
      // alpha, are summed side by side in 16-bit halves of one word.
      const Pixel block[4] = {top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]};
      uint32_t redBlue = 0x00020002;
      uint32_t greenAlpha = 0x00020002;
      for (const Pixel p : block) {
        redBlue += p & 0x00FF00FF;
        greenAlpha += (p >> 8) & 0x00FF00FF;
      }
      const Pixel average = ((redBlue >> 2) & 0x00FF00FF) | (((greenAlpha >> 2) & 0x00FF00FF) << 8);
      std::memcpy(out + 4 * x, &average, sizeof average);
    }
  }
  return true;
}

void ResetKitDrawing() {
  ClearImageTables();
  State() = DrawingState{};
}
