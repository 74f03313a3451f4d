#include "viewer/sibling_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "viewer/single_instance.h"

namespace {

// The names of the playback files of a folder in byte order; unreadable entries are left out.
std::vector<std::string> PlaybackFileNames(std::string_view folderPath) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code error;
  const fs::path folder = folderPath.empty() ? fs::path(".") : fs::path(folderPath);
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    std::error_code entryError;
    if (name.ends_with(".tnd") && it->is_regular_file(entryError)) {
      names.push_back(std::move(name));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::string FolderOfPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

int StepToSiblingFile(char* block, std::string_view currentPath, std::string_view folderPath,
                      bool next) {
  const std::size_t slash = currentPath.rfind('/');
  const std::string_view name =
      slash == std::string_view::npos ? currentPath : currentPath.substr(slash + 1);
  const std::vector<std::string> names = PlaybackFileNames(folderPath);
  const auto match = std::find(names.begin(), names.end(), name);
  if (match == names.end()) {
    return 0;
  }
  const std::size_t index = static_cast<std::size_t>(match - names.begin());
  const std::size_t count = names.size();
  const std::size_t chosen = next ? (index + 1) % count : (index + count - 1) % count;
  std::string path(folderPath);
  path += names[chosen];
  WritePathBlock(block, path);
  return 0;
}
