#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "kit/kit.h"
#include "viewer/playback_renderer.h"

namespace {

constexpr int32_t kTopLeft = -3;
constexpr int32_t kTopRight = -4;
constexpr int32_t kBottomLeft = -1;

// A key image of the viewer with arrays for the given maxima, no point and no triangle.
ViewerKeyImage MakeKey(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t atlasX,
                       int32_t atlasY, const LayerRecord& layer) {
  ViewerKeyImage key;
  key.usedLeft = left;
  key.usedTop = top;
  key.usedRight = right;
  key.usedBottom = bottom;
  key.atlasX = atlasX;
  key.atlasY = atlasY;
  for (int half = 0; half < 2; ++half) {
    key.points[half].assign(layer.maxPointCount + 2, ControlPoint{});
    key.triangles[half].assign(layer.maxTriangleCount + 2, MeshTriangle{});
    for (int k = 0; k < kMaxTriangles; ++k) {
      key.drawOrder[half][k] = k;
    }
  }
  return key;
}

void SetPair(ViewerKeyImage& key, int slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  key.points[0][slot] = {.present = 1, .x = x0, .y = y0};
  key.points[1][slot] = {.present = 1, .x = x1, .y = y1};
}

// A view of a 100 x 80 layer at scale 1 with its centre at (50, 40): window positions are
// layer positions.
ViewTransform IdentityView(int32_t mirror = 0) {
  ViewTransform view;
  view.centreX = 50;
  view.centreY = 40;
  view.halfWidth = 50;
  view.halfHeight = 40;
  view.scaleX = view.scaleY = 1.0;
  view.mirror = mirror;
  return view;
}

struct Fixture {
  LayerRecord layer;
  PlaybackDocument document;
  ViewerKeyImage current;
  ViewerKeyImage next;
  PlaybackVertexBuffers buffers;
  std::array<int32_t, 2> counts{};

  // One pair, moving from (30, 30) to (50, 30), and in each half one triangle from the
  // top-left corner over the point to the top-right corner.
  Fixture() {
    layer.enabled = 1;
    layer.maxPointCount = 1;
    layer.maxTriangleCount = 1;
    document.atlasWidth = 256;
    document.atlasHeight = 128;
    current = MakeKey(10, 20, 90, 70, 3, 4, layer);
    next = MakeKey(0, 0, 100, 80, 100, 5, layer);
    SetPair(current, 0, 30, 30, 50, 30);
    current.triangles[0][0] = {1, kTopLeft, 0, kTopRight, 10, 30, 90, 20, 30, 20};
    current.triangles[1][0] = {1, kTopLeft, 0, kTopRight, 0, 50, 100, 0, 30, 0};
    for (auto& buffer : buffers) {
      buffer.assign(kPlaybackVerticesPerList, Vertex2D{});
    }
  }
  void build(float t, const ViewTransform& view = IdentityView()) {
    BuildPlaybackTriangles(current, buffers, counts, next, layer, document, t, view);
  }
};

int Alpha(const Vertex2D& vertex) {
  return static_cast<int>(vertex.color >> 24);
}

TEST(PlaybackRenderer, PlacesCornersOnEachListsRectangleAndTexturesFromTheAtlas) {
  Fixture f;
  f.build(0.25f);
  ASSERT_EQ(f.counts[0], 1);
  ASSERT_EQ(f.counts[1], 1);
  // The point has moved a quarter of the way; list 0's corners are the current key image's
  // used rectangle, list 1's the next one's. Texture coordinates come from each list's own
  // key image: its rectangle corner or the stored position, offset into the atlas.
  const struct {
    float x, y, u, v;
  } expected[2][3] = {
      {{10, 20, 3 / 256.0f, 4 / 128.0f},
       {35, 30, 23 / 256.0f, 14 / 128.0f},
       {90, 20, 83 / 256.0f, 4 / 128.0f}},
      {{0, 0, 100 / 256.0f, 5 / 128.0f},
       {35, 30, 150 / 256.0f, 35 / 128.0f},
       {100, 0, 200 / 256.0f, 5 / 128.0f}},
  };
  for (int list = 0; list < 2; ++list) {
    for (int j = 0; j < 3; ++j) {
      SCOPED_TRACE(testing::Message() << "list " << list << " vertex " << j);
      const Vertex2D& vertex = f.buffers[list][j];
      EXPECT_FLOAT_EQ(vertex.x, expected[list][j].x);
      EXPECT_FLOAT_EQ(vertex.y, expected[list][j].y);
      EXPECT_EQ(vertex.z, 0.0f);
      EXPECT_EQ(vertex.rhw, 1.0f);
      EXPECT_FLOAT_EQ(vertex.u, expected[list][j].u);
      EXPECT_FLOAT_EQ(vertex.v, expected[list][j].v);
      EXPECT_EQ(vertex.color & 0xFFFFFFu, 0xFFFFFFu);
    }
  }
}

TEST(PlaybackRenderer, CrossFadesByTheFraction) {
  const struct {
    float t;
    int a0, a1;
  } cases[] = {{0.0f, 255, 0},   {0.25f, 255, 127}, {0.5f, 255, 255},
               {0.9f, 255, 255}, {0.95f, 127, 255}, {0.99f, 25, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    Fixture f;
    f.build(c.t);
    EXPECT_EQ(Alpha(f.buffers[0][0]), c.a0);
    EXPECT_EQ(Alpha(f.buffers[1][0]), c.a1);
  }
}

// The point moves from below the top edge to above it: half way it lies on the edge (zero
// area, drawn), at the end the triangle has folded over (dropped from both lists). Mirroring
// drops the same triangles.
TEST(PlaybackRenderer, DropsFoldedTrianglesWithOrWithoutMirror) {
  const struct {
    float t;
    int32_t count;
  } cases[] = {{0.0f, 1}, {0.5f, 1}, {1.0f, 0}};
  for (const int32_t mirror : {0, 1}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "mirror " << mirror << " t " << c.t);
      Fixture f;
      SetPair(f.current, 0, 50, 30, 50, 10);
      f.current.triangles[0][0] = {1, kTopLeft, 0, kTopRight, 10, 50, 90, 20, 30, 20};
      f.build(c.t, IdentityView(mirror));
      EXPECT_EQ(f.counts[0], c.count);
      EXPECT_EQ(f.counts[1], c.count);
    }
  }
}

TEST(PlaybackRenderer, MirrorsAboutTheWindowCentre) {
  Fixture f;
  f.build(0.0f, IdentityView(1));
  ASSERT_EQ(f.counts[0], 1);
  EXPECT_FLOAT_EQ(f.buffers[0][0].x, 90.0f);  // the top-left corner at 10
  EXPECT_FLOAT_EQ(f.buffers[0][1].x, 70.0f);  // the point at 30
  EXPECT_FLOAT_EQ(f.buffers[0][0].u, 3 / 256.0f);
}

TEST(PlaybackRenderer, DrawOrderEntriesOutsideTheMeshDrawSlotZero) {
  const struct {
    std::array<int32_t, 2> order;
    std::array<float, 2> firstX;  // x of the first vertex of each emitted triangle
  } cases[] = {{{1, 0}, {90, 10}}, {{2, 1}, {10, 90}}, {{300, -1}, {10, 10}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.order[0] << ", " << c.order[1]);
    Fixture f;
    f.layer.maxTriangleCount = 2;
    f.current.triangles[0].resize(4);
    // Slot 1 starts at the top-right corner, slot 0 at the top-left one.
    f.current.triangles[0][1] = {1, kTopRight, 0, kBottomLeft, 90, 30, 10, 20, 30, 70};
    f.current.drawOrder[0][0] = c.order[0];
    f.current.drawOrder[0][1] = c.order[1];
    f.build(0.0f);
    ASSERT_EQ(f.counts[0], 2);
    EXPECT_FLOAT_EQ(f.buffers[0][0].x, c.firstX[0]);
    EXPECT_FLOAT_EQ(f.buffers[0][3].x, c.firstX[1]);
  }
}

// A document over a 256 x 128 atlas whose layers all hold the given number of key images,
// told apart by their atlas x (10 per key image); each half holds one triangle from the
// top-left corner.
std::unique_ptr<PlaybackDocument> MakeTaggedDocument(int layers, int keyImages) {
  auto document = std::make_unique<PlaybackDocument>();
  document->atlasImage = CreateRenderTarget(256, 128, 1);
  document->atlasWidth = 256;
  document->atlasHeight = 128;
  document->layerCount = layers;
  for (int l = 0; l < layers; ++l) {
    PlaybackLayer& layer = document->layers.emplace_back();
    layer.record.enabled = 1;
    layer.record.keyImageCount = keyImages;
    layer.record.maxTriangleCount = 1;
    for (int j = 0; j < keyImages; ++j) {
      ViewerKeyImage key = MakeKey(0, 0, 100, 80, 10 * j, 0, layer.record);
      for (int half = 0; half < 2; ++half) {
        key.triangles[half][0] = {1, kTopLeft, kBottomLeft, kTopRight, 0, 0, 100, 0, 80, 0};
      }
      layer.keyImages.emplace_back(key);
    }
  }
  return document;
}

// Ten key images in layer 0. After a frame the lists hold layer 0's triangles.
TEST(PlaybackRenderer, PlaysTheKeyImageAtThePositionModuloLayerZerosCount) {
  const struct {
    float position;
    int current, next, a1;
  } cases[] = {{12.5f, 2, 3, 255},
               {9.5f, 9, 0, 255},
               {0.25f, 0, 1, 127},
               {-0.1f, 0, 1, 0},  // the backward loop's one frame below 0
               {3e9f, 0, 1, 0}};
  ViewTransform view = IdentityView();
  view.document = MakeTaggedDocument(1, 10);
  ASSERT_GE(view.document->atlasImage, 0);
  AllocVertexBuffers();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    view.position = c.position;
    DrawPlaybackFrame(view);
    EXPECT_FLOAT_EQ(playbackVertexBuffers[0][0].u, 10 * c.current / 256.0f);
    EXPECT_FLOAT_EQ(playbackVertexBuffers[1][0].u, 10 * c.next / 256.0f);
    EXPECT_EQ(Alpha(playbackVertexBuffers[1][0]), c.a1);
  }
  ReleaseVertexBuffers();
}

// Layer 1 holds key images in slots 0 and 2 of three, slot 1 empty; layer 0, which sets the
// count, is switched off so that the lists show what layer 1 left in them. The layer is drawn
// only where both its slot and the next one hold a key image.
TEST(PlaybackRenderer, LeavesALayerOutWhereItsSlotOrTheNextIsEmpty) {
  const struct {
    float position;
    bool drawn;
  } cases[] = {{0.5f, false}, {1.5f, false}, {2.5f, true}};
  ViewTransform view = IdentityView();
  view.document = MakeTaggedDocument(2, 3);
  ASSERT_GE(view.document->atlasImage, 0);
  view.document->layers[0].record.enabled = 0;
  view.document->layers[1].keyImages[1].reset();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    AllocVertexBuffers();
    view.position = c.position;
    DrawPlaybackFrame(view);
    EXPECT_EQ(playbackVertexBuffers[0][0].rhw, c.drawn ? 1.0f : 0.0f);
    if (c.drawn) {
      EXPECT_FLOAT_EQ(playbackVertexBuffers[0][0].u, 20 / 256.0f);
      EXPECT_FLOAT_EQ(playbackVertexBuffers[1][0].u, 0.0f);
    }
  }
  ReleaseVertexBuffers();
}

}  // namespace
