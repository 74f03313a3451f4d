#include "tests/editor/support/temp_folder.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>

TempFolder::TempFolder(EnterMode mode) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tweenary-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary folder");
  }
  path_ = pattern;
  if (mode == Enter) {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  if (!previous_.empty()) {
    std::filesystem::current_path(previous_, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}
