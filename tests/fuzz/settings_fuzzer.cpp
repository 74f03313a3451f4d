// Feeds arbitrary bytes to the settings reader as "config.dat": the text fields must stay
// inside their buffers, and settings that fit one line must read back as they were written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/settings.h"
#include "tests/fuzz/support/scratch_folder.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const InScratchFolder inScratchFolder;
  std::FILE* file = std::fopen("config.dat", "wb");
  Check(file != nullptr);
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  ReadSettingsFile();
  Check(std::memchr(outputFolder, '\0', kSettingsTextSize) != nullptr);
  Check(std::memchr(outputName, '\0', kSettingsTextSize) != nullptr);

  const std::string folder = outputFolder;
  const std::string name = outputName;
  const int32_t ghost = removeGhost;
  const int32_t reduce = reducePoints;
  const uint8_t autoGenerate = autoGenerateMissingPoints;
  if (folder.size() + name.size() + 10 > 799) {
    return 0;
  }
  WriteSettingsFile(SettingsFields::AllFive);
  ReadSettingsFile();
  Check(folder == outputFolder && name == outputName && ghost == removeGhost &&
        reduce == reducePoints && autoGenerate == autoGenerateMissingPoints);
  return 0;
}
