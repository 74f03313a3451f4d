#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <span>

#include "core/atlas_file_name.h"
#include "core/record_bytes.h"
#include "kit/kit.h"
#include "viewer/playback_document.h"

namespace {

// Every point and triangle array holds two elements beyond its layer's maximum.
constexpr int32_t kSpareElements = 2;
// Header numbers are held up to this size; anything larger is refused as a count anyway.
constexpr int64_t kLargestHeaderNumber = int64_t{1} << 40;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

template <std::size_t N>
bool ReadBytes(std::FILE* stream, std::array<uint8_t, N>& bytes) {
  return std::fread(bytes.data(), 1, N, stream) == N;
}

// The white space that the scan format "%d " skips.
bool IsScanSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void SkipScanSpace(std::FILE* stream) {
  int c = std::getc(stream);
  while (c != EOF && IsScanSpace(c)) {
    c = std::getc(stream);
  }
  if (c != EOF) {
    std::ungetc(c, stream);
  }
}

// Reads one header number as the format "%d " does (white space, an optional sign, digits,
// white space), without the undefined result of a number out of range: it saturates instead.
std::optional<int64_t> ScanHeaderNumber(std::FILE* stream) {
  SkipScanSpace(stream);
  int c = std::getc(stream);
  const bool negative = c == '-';
  if (c == '-' || c == '+') {
    c = std::getc(stream);
  }
  if (c == EOF || !std::isdigit(c)) {
    return std::nullopt;
  }
  int64_t value = 0;
  while (c != EOF && std::isdigit(c)) {
    value = std::min(value * 10 + (c - '0'), kLargestHeaderNumber);
    c = std::getc(stream);
  }
  if (c != EOF) {
    std::ungetc(c, stream);
  }
  SkipScanSpace(stream);
  return negative ? -value : value;
}

bool IsVertexId(int32_t id) {
  return id >= -4 && id < kMaxPoints;
}

// The checks that keep every later read and write inside its array: counts and maxima within
// the records' limits, and no key image beyond keyImageCount (its block would never be read,
// and every following byte would be misread). A slot below the count may be empty.
bool IsReadableLayer(const LayerRecord& layer, const LayerPresence& presence) {
  if (layer.keyImageCount < 0 || layer.keyImageCount > kMaxKeyImages || layer.maxPointCount < 0 ||
      layer.maxPointCount > kMaxPoints || layer.maxTriangleCount < 0 ||
      layer.maxTriangleCount > kMaxTriangles) {
    return false;
  }
  for (int32_t slot = layer.keyImageCount; slot < kMaxKeyImages; ++slot) {
    if (presence.keyImages[slot]) {
      return false;
    }
  }
  return true;
}

// The fit of layer 0 into the window halves its size in integer division; below 2 pixels that
// divides by zero.
bool CanFitLayer(const LayerRecord& layer) {
  return layer.width >= 2 && layer.height >= 2;
}

// Opens path for reading when it is a regular file; anything else is never opened. Opening a
// FIFO would hold the viewer until a writer came, so even a file swapped for one after the
// check is opened without waiting, and then refused.
std::FILE* OpenRegularFile(const char* path) {
  struct stat status {};
  if (stat(path, &status) != 0 || !S_ISREG(status.st_mode)) {
    return nullptr;
  }
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return nullptr;
  }
  std::FILE* stream = nullptr;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    stream = fdopen(fd, "rb");
  }
  if (stream == nullptr) {
    close(fd);
  }
  return stream;
}

// The atlas rectangle of a key image is its used rectangle placed at (atlasX, atlasY); the
// texture coordinates reach its far edges, which may be the atlas's own.
bool LiesInAtlas(const ViewerKeyImage& key, int32_t atlasWidth, int32_t atlasHeight) {
  const int64_t left = key.atlasX;
  const int64_t top = key.atlasY;
  const int64_t right = left + (int64_t{key.usedRight} - key.usedLeft);
  const int64_t bottom = top + (int64_t{key.usedBottom} - key.usedTop);
  const auto within = [](int64_t v, int32_t limit) { return v >= 0 && v <= limit; };
  return within(left, atlasWidth) && within(right, atlasWidth) && within(top, atlasHeight) &&
         within(bottom, atlasHeight);
}

// A save that ended between renaming the atlas and renaming the data file leaves a new atlas
// beside the previous data; where that shows, the pair does not belong together.
bool FitsAtlas(const PlaybackDocument& document) {
  for (const PlaybackLayer& layer : document.layers) {
    for (const std::optional<ViewerKeyImage>& key : layer.keyImages) {
      if (key && !LiesInAtlas(*key, document.atlasWidth, document.atlasHeight)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

PlaybackDocument::~PlaybackDocument() {
  if (atlasImage >= 0) {
    DeleteImage(atlasImage);
  }
}

bool ReadViewerKeyImage(const LayerRecord& layer, std::FILE* stream, ViewerKeyImage& key) {
  std::array<uint8_t, kKeyImageRecordBytes> block;
  if (!ReadBytes(stream, block)) {
    return false;
  }
  KeyImageRecord scratch;
  const KeyImagePresence presence = DecodeKeyImageRecord(block, scratch);
  key.width = scratch.width;
  key.height = scratch.height;
  key.textureWidth = scratch.textureWidth;
  key.textureHeight = scratch.textureHeight;
  key.usedLeft = scratch.usedLeft;
  key.usedRight = scratch.usedRight;
  key.usedTop = scratch.usedTop;
  key.usedBottom = scratch.usedBottom;
  key.atlasX = scratch.atlasX;
  key.atlasY = scratch.atlasY;
  key.drawOrder = scratch.drawOrder;

  const int32_t pointLength = layer.maxPointCount + kSpareElements;
  const int32_t triangleLength = layer.maxTriangleCount + kSpareElements;
  for (int half = 0; half < 2; ++half) {
    key.points[half].assign(pointLength, ControlPoint{});
    key.triangles[half].assign(triangleLength, MeshTriangle{});
  }
  // The records follow in slot order, half 0 first: each slot's point, then its triangle,
  // each only when present.
  std::array<uint8_t, kControlPointBytes> pointBytes;
  std::array<uint8_t, kMeshTriangleBytes> triangleBytes;
  for (int half = 0; half < 2; ++half) {
    for (int32_t slot = 0; slot < kMaxPoints; ++slot) {
      if (presence.points[half][slot]) {
        if (slot >= pointLength || !ReadBytes(stream, pointBytes)) {
          return false;
        }
        key.points[half][slot] = DecodeControlPoint(pointBytes);
      }
      if (presence.triangles[half][slot]) {
        if (slot >= triangleLength || !ReadBytes(stream, triangleBytes)) {
          return false;
        }
        const MeshTriangle triangle = DecodeMeshTriangle(triangleBytes);
        if (!IsVertexId(triangle.vertex0) || !IsVertexId(triangle.vertex1) ||
            !IsVertexId(triangle.vertex2)) {
          return false;
        }
        key.triangles[half][slot] = triangle;
      }
    }
  }
  return true;
}

std::unique_ptr<PlaybackDocument> ReadPlaybackRecords(std::FILE* stream) {
  // The version number is read and ignored.
  if (!ScanHeaderNumber(stream)) {
    return nullptr;
  }
  const std::optional<int64_t> layerCount = ScanHeaderNumber(stream);
  if (!layerCount || *layerCount < 1 || *layerCount > kMaxLayers) {
    return nullptr;
  }
  auto document = std::make_unique<PlaybackDocument>();
  document->layerCount = static_cast<int32_t>(*layerCount);
  std::array<uint8_t, kLayerRecordBytes> block;
  for (int32_t index = 0; index < document->layerCount; ++index) {
    if (!ReadBytes(stream, block)) {
      return nullptr;
    }
    PlaybackLayer& layer = document->layers.emplace_back();
    const LayerPresence presence = DecodeLayerRecord(block, layer.record);
    if (!IsReadableLayer(layer.record, presence) || (index == 0 && !CanFitLayer(layer.record))) {
      return nullptr;
    }
    layer.keyImages.resize(layer.record.keyImageCount);
    for (int32_t slot = 0; slot < layer.record.keyImageCount; ++slot) {
      if (presence.keyImages[slot] &&
          !ReadViewerKeyImage(layer.record, stream, layer.keyImages[slot].emplace())) {
        return nullptr;
      }
    }
  }
  return document;
}

std::unique_ptr<PlaybackDocument> ReadPlaybackFile(const char* path) {
  std::unique_ptr<std::FILE, FileCloser> stream(OpenRegularFile(path));
  if (!stream) {
    return nullptr;
  }
  std::unique_ptr<PlaybackDocument> document = ReadPlaybackRecords(stream.get());
  stream.reset();
  if (!document) {
    return nullptr;
  }
  // A name that had to be cut to fit would be another file's; the atlas then counts as
  // missing.
  char atlasName[kAtlasFileNameSize];
  if (AtlasFileName(path, atlasName)) {
    // The atlas is drawn with the values it stores, under plain alpha blending.
    SetPremultiplyOnLoad(0);
    document->atlasImage = LoadImageFile(atlasName);
    if (document->atlasImage >= 0) {
      GetImageSize(document->atlasImage, &document->atlasWidth, &document->atlasHeight);
      if (!FitsAtlas(*document)) {
        return nullptr;
      }
    }
  }
  return document;
}
