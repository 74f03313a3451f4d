#include "core/atlas_file_name.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr char kExtension[] = ".png";
constexpr std::size_t kExtensionLength = sizeof(kExtension) - 1;
}  // namespace

bool AtlasFileName(const char* path, char (&out)[kAtlasFileNameSize]) {
  const char* lastDot = std::strrchr(path, '.');
  const std::size_t stemLength = lastDot ? lastDot - path : std::strlen(path);
  const std::size_t kept = std::min(stemLength, kAtlasFileNameSize - 1 - kExtensionLength);
  std::memcpy(out, path, kept);
  std::memcpy(out + kept, kExtension, kExtensionLength + 1);
  return kept == stemLength;
}
