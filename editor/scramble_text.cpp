#include "editor/scramble_text.h"

#include <array>
#include <cstddef>

namespace {

// The 224 byte values 32..255 in the scrambler's own order, and each value's place in it.
// 101 shares no factor with 224, so k -> 101 k + 67 (mod 224) visits every place once.
constexpr int kValueCount = 224;
constexpr int kFirstValue = 32;

struct Order {
  std::array<uint8_t, kValueCount> value{};  // place -> byte
  std::array<int, 256> place{};              // byte -> place (for bytes >= 32)
};

constexpr Order MakeOrder() {
  Order order;
  for (int k = 0; k < kValueCount; ++k) {
    const int value = kFirstValue + (k * 101 + 67) % kValueCount;
    order.value[k] = static_cast<uint8_t>(value);
    order.place[value] = k;
  }
  return order;
}

constexpr Order kOrder = MakeOrder();

// How far the byte at position i moves along the order; never a multiple of 224, so no byte
// maps to itself.
constexpr int Step(std::size_t i) {
  return static_cast<int>((i * 29 + (i / 7) * 11 + 13) % (kValueCount - 1)) + 1;
}

}  // namespace

void ScrambleText(char* text, uint8_t mode) {
  for (std::size_t i = 0; text[i] != '\0'; ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (byte < kFirstValue) {
      continue;
    }
    const int step = mode == kScrambleDecode ? kValueCount - Step(i) : Step(i);
    const int place = (kOrder.place[byte] + step) % kValueCount;
    text[i] = static_cast<char>(kOrder.value[place]);
  }
}
