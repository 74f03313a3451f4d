#include "editor/start_folder.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

char startFolder[kStartFolderSize];

void TakeStartFolder() {
  std::error_code ignored;
  const std::string folder = std::filesystem::current_path(ignored).string();
  if (folder.size() < sizeof startFolder) {
    std::memcpy(startFolder, folder.c_str(), folder.size() + 1);
  } else {
    startFolder[0] = '\0';
  }
}
