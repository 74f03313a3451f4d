// A fresh temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>

class TempFolder {
 public:
  enum EnterMode { Stay, Enter };

  // Creates the folder; with Enter it is also the working directory until destruction.
  explicit TempFolder(EnterMode mode = Stay);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};
