#ifndef CORE_RECORD_BYTES_H_INCLUDED
#define CORE_RECORD_BYTES_H_INCLUDED

// The file bytes of the four document records: the one place that knows their layouts. Both
// file writers, the work-data reader and the viewer's reader go through these functions.
//
// All values are little-endian; reserved bytes are written as 0 and ignored when read. A
// reference to another record is a 4-byte presence word: the encoders write 1 for a present
// slot and 0 for an absent one; the decoders take any non-zero word as present and report it
// in a presence table, since an address from a file means nothing. They never touch the
// record slots of the record they decode into: the caller allocates the present children.
// Likewise a key image's texture handle is written as held but never taken from a file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/records.h"

inline constexpr std::size_t kLayerRecordBytes = 4024;
inline constexpr std::size_t kKeyImageRecordBytes = 7504;
inline constexpr std::size_t kControlPointBytes = 80;
inline constexpr std::size_t kMeshTriangleBytes = 52;

// Which record slots a decoded record's presence words marked present.
struct LayerPresence {
  std::array<bool, kMaxKeyImages> keyImages{};
};
struct KeyImagePresence {
  std::array<std::array<bool, kMaxPoints>, 2> points{};
  std::array<std::array<bool, kMaxTriangles>, 2> triangles{};
};

void EncodeLayerRecord(const LayerRecord& layer, std::span<uint8_t, kLayerRecordBytes> out);
void EncodeKeyImageRecord(const KeyImageRecord& keyImage,
                          std::span<uint8_t, kKeyImageRecordBytes> out);
void EncodeControlPoint(const ControlPoint& point, std::span<uint8_t, kControlPointBytes> out);
void EncodeMeshTriangle(const MeshTriangle& triangle, std::span<uint8_t, kMeshTriangleBytes> out);

// Sets every field of `layer` but its key-image slots; returns which slots were present.
LayerPresence DecodeLayerRecord(std::span<const uint8_t, kLayerRecordBytes> in, LayerRecord& layer);
// Sets every field of `keyImage` but its point and triangle slots; returns which were present.
KeyImagePresence DecodeKeyImageRecord(std::span<const uint8_t, kKeyImageRecordBytes> in,
                                      KeyImageRecord& keyImage);
ControlPoint DecodeControlPoint(std::span<const uint8_t, kControlPointBytes> in);
MeshTriangle DecodeMeshTriangle(std::span<const uint8_t, kMeshTriangleBytes> in);

#endif  // CORE_RECORD_BYTES_H_INCLUDED
