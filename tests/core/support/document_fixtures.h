#ifndef TESTS_CORE_SUPPORT_DOCUMENT_FIXTURES_H_INCLUDED
#define TESTS_CORE_SUPPORT_DOCUMENT_FIXTURES_H_INCLUDED

// Small builders for document records in core tests.

#include <array>
#include <cstdint>
#include <vector>

#include "core/records.h"

struct PairSpec {
  int slot;
  int32_t x0, y0;  // position in half 0
  int32_t x1, y1;  // position in half 1
  uint8_t noInformation0 = 0;
  uint8_t noInformation1 = 0;
};

// Stores a control-point pair in both halves of a slot.
void SetPair(KeyImageRecord& keyImage, const PairSpec& pair);

// The vertex ids (vertex0, vertex1, vertex2) of the present triangles of a half, slot order.
std::vector<std::array<int32_t, 3>> TriangleIds(const KeyImageRecord& keyImage, int half);

// Number of present slots in a half's triangles.
int PresentTriangles(const KeyImageRecord& keyImage, int half);

// Releases every layer, textures included, leaving layerTable empty.
void ResetDocument();

// Appends a key image of the given size to the layer as a drop would, but with a blank texture
// instead of a file, and builds its meshes. Returns the new record.
KeyImageRecord& AppendKeyImage(LayerRecord& layer, int32_t width, int32_t height);

#endif  // TESTS_CORE_SUPPORT_DOCUMENT_FIXTURES_H_INCLUDED
