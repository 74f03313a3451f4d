#ifndef CORE_RECORDS_H_INCLUDED
#define CORE_RECORDS_H_INCLUDED

// The document: one global table of layers and four fixed-size records held by pointer.
//
// Each record mirrors a block of the work-data and playback-data files field for field (see
// core/record_bytes.h for the exact bytes). In memory a reference to another record is an
// owning pointer; in the files it is a 32-bit word that is 0 for an absent slot and non-zero
// for a present one, and record_bytes converts between the two. Every record starts
// zero-filled: a default-constructed record is the all-zero record, and fields its creator
// does not set stay 0.
//
// Ownership: `layerTable` owns its layer records, a layer record owns the key images of its
// slots, a key image owns the control points and mesh triangles of its slots. A key image's
// kit texture is freed explicitly by the store (ReleaseLayer), because the kit is only touched
// while the preview thread is parked.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

inline constexpr int kMaxLayers = 1000;
inline constexpr int kMaxKeyImages = 1000;  // per layer
inline constexpr int kMaxPoints = 300;      // control-point slots per half
inline constexpr int kMaxTriangles = 300;   // triangle slots per half's mesh
inline constexpr int kPathBytes = 256;

// Mesh vertex ids below 0 name the corners of the key image (w, h = its width and height).
inline constexpr int32_t kCornerBottomLeft = -1;   // (0, h)
inline constexpr int32_t kCornerBottomRight = -2;  // (w, h)
inline constexpr int32_t kCornerTopLeft = -3;      // (0, 0)
inline constexpr int32_t kCornerTopRight = -4;     // (w, 0)

// One end of a control-point pair. Slot j of half 0 and slot j of half 1 of a key image are
// the two ends of one pair: both are present or both absent.
struct ControlPoint {
  int32_t present = 0;  // 1 for every record in a slot
  int32_t x = 0;        // position in the half's image, pixels
  int32_t y = 0;
  int32_t z = 0;         // always 0
  double direction = 0;  // matcher: atan2(dy, dx) towards the other end; 0 for hand-made points
  double distance = 0;   // matcher: distance to the other end in pixels
  uint8_t detected = 0;  // 1 when feature detection found it in its own image
  uint8_t noInformation = 0;  // 1: not visible in this half's image, left out of its mesh
  uint8_t attribute2 = 0;     // second attribute byte of the manual editor
  int32_t link = 0;           // -1 for points made by hand, else 0

  bool operator==(const ControlPoint&) const = default;
};

// A point's x or y as the preview thread reads it and as the manual editor's arrow-key nudge
// writes it: the nudge is the one change made while the preview draws, so each coordinate
// moves as one whole, unordered atomic access on both sides.
inline int32_t LoadCoordinate(const int32_t& coordinate) {
  return std::atomic_ref(const_cast<int32_t&>(coordinate)).load(std::memory_order_relaxed);
}
inline void StoreCoordinate(int32_t& coordinate, int32_t value) {
  std::atomic_ref(coordinate).store(value, std::memory_order_relaxed);
}

// One triangle of a half's mesh. A vertex id is a point slot 0..299 of the same half or a
// corner code; the positions are those of the half's own image when the mesh was built.
struct MeshTriangle {
  int32_t present = 0;
  int32_t vertex0 = 0;
  int32_t vertex1 = 0;
  int32_t vertex2 = 0;
  int32_t x0 = 0;
  int32_t x1 = 0;
  int32_t x2 = 0;
  int32_t y0 = 0;
  int32_t y1 = 0;
  int32_t y2 = 0;

  bool operator==(const MeshTriangle&) const = default;
};

// A key image. Half 0 holds the control points' positions in this key image, half 1 the
// positions of the same features in the next key image of the layer (the last pairs with the
// first). Each half has its own mesh and draw order.
struct KeyImageRecord {
  std::array<std::array<std::unique_ptr<ControlPoint>, kMaxPoints>, 2> points;
  std::array<std::array<std::unique_ptr<MeshTriangle>, kMaxTriangles>, 2> triangles;
  std::array<std::array<int32_t, kMaxTriangles>, 2> drawOrder{};  // triangle slots, draw order
  std::array<char, kPathBytes> path{};  // PNG path as dropped, zero-terminated
  int32_t texture = 0;                  // kit image handle; meaningless outside this run
  int32_t width = 0;                    // image size as loaded
  int32_t height = 0;
  int32_t textureWidth = 0;  // smallest power of two not below width
  int32_t textureHeight = 0;
  int32_t usedLeft = 0;  // used rectangle, measured by the export
  int32_t usedRight = 0;
  int32_t usedTop = 0;
  int32_t usedBottom = 0;
  int32_t atlasX = 0;  // top-left of the used rectangle in the texture atlas
  int32_t atlasY = 0;
  uint8_t hasPoints = 0;  // 1 when any point slot is present
};

// A layer: its key images occupy slots 0..keyImageCount-1.
struct LayerRecord {
  uint8_t enabled = 0;  // 1 for every layer the editor makes; the viewer draws only these
  int32_t keyImageCount = 0;
  std::array<std::unique_ptr<KeyImageRecord>, kMaxKeyImages> keyImages;
  int32_t width = 0;  // size of the layer's key images
  int32_t height = 0;
  int32_t maxPointCount = 0;     // most present point slots in one half, set before writing
  int32_t maxTriangleCount = 0;  // most present triangle slots in one half, set before writing
};

// The document's layers; present slots are always 0..n-1 with no gap. Owned by the store
// (core/store.h); the editor keeps at least layer 0 present.
extern std::array<std::unique_ptr<LayerRecord>, kMaxLayers> layerTable;

#endif  // CORE_RECORDS_H_INCLUDED
