#include "core/decode_ahead.h"

#include "core/physical_memory.h"
#include "kit/kit.h"

namespace {

// Results decoded ahead hold at most this fraction (1 / kDecodeMemoryShare) of physical memory.
constexpr uint64_t kDecodeMemoryShare = 8;

}  // namespace

uint64_t DecodeAheadMemory() {
  return PhysicalMemory() / kDecodeMemoryShare;
}

uint64_t DecodedFileBytes(const char* path) {
  int width = 0;
  int height = 0;
  if (GetImageFileSize(path, &width, &height) != 0) {
    return 0;
  }
  return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
}
