// Feeds arbitrary bytes to the viewer's playback reader, and every document it accepts to the
// frame renderer's triangle building, so that any file the reader lets through is one the
// renderer can draw without reading or writing outside an array.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "viewer/playback_document.h"
#include "viewer/playback_renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  std::FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (stream == nullptr) {
    return 0;
  }
  std::unique_ptr<PlaybackDocument> document = ReadPlaybackRecords(stream);
  std::fclose(stream);
  if (!document) {
    return 0;
  }
  document->atlasWidth = 64;
  document->atlasHeight = 64;
  ViewTransform view;
  view.scaleX = view.scaleY = 1.0;
  PlaybackVertexBuffers buffers;
  for (auto& buffer : buffers) {
    buffer.assign(kPlaybackVerticesPerList, Vertex2D{});
  }
  std::array<int32_t, 2> counts{};
  for (const PlaybackLayer& layer : document->layers) {
    const std::size_t keyCount = layer.keyImages.size();
    for (std::size_t j = 0; j < keyCount; ++j) {
      const auto& current = layer.keyImages[j];
      const auto& next = layer.keyImages[(j + 1) % keyCount];
      if (current && next) {
        BuildPlaybackTriangles(*current, buffers, counts, *next, layer.record, *document, 0.5f,
                               view);
      }
    }
  }
  return 0;
}
