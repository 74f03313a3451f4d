#include <algorithm>

#include "kit/kit.h"

uint32_t MakeColorCode(int red, int green, int blue) {
  return PackVertexColor(red, green, blue, 255);
}

uint32_t PackVertexColor(int red, int green, int blue, int alpha) {
  const auto byte = [](int value) { return static_cast<uint32_t>(std::clamp(value, 0, 255)); };
  return (byte(alpha) << 24) | (byte(red) << 16) | (byte(green) << 8) | byte(blue);
}

int DrawRect(int, int, int, int, uint32_t, int) {
  return -1;
}
int DrawLine(int, int, int, int, uint32_t, int) {
  return -1;
}
int DrawCircle(int, int, int, uint32_t, int, int) {
  return -1;
}
