#include "editor/settings.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "editor/dialog_seam.h"
#include "editor/field_text.h"
#include "editor/scramble_text.h"
#include "kit/atomic_file.h"

char outputFolder[kSettingsTextSize];
char outputName[kSettingsTextSize];
int32_t removeGhost = 0;
int32_t reducePoints = 0;
uint8_t autoGenerateMissingPoints = 1;

namespace {

constexpr char kSettingsFileName[] = "config.dat";
constexpr std::size_t kLineSize = 800;  // the plain line, terminator included
constexpr char kFieldSeparator = '\f';

void CopyText(char (&field)[kSettingsTextSize], const char* text) {
  std::snprintf(field, sizeof field, "%s", text);
}

void SetStartValues() {
  outputFolder[0] = '\0';
  outputName[0] = '\0';
  removeGhost = 0;
  reducePoints = 0;
  autoGenerateMissingPoints = 1;
}

// Takes the line up to its first line feed, at most kLineSize bytes, and never past the end
// of the file; the rest of a longer line is left unread.
void ReadLine(std::FILE* file, char (&line)[kLineSize + 1]) {
  std::size_t length = 0;
  while (length < kLineSize) {
    const int byte = std::fgetc(file);
    if (byte == EOF || byte == '\n') {
      break;
    }
    line[length++] = static_cast<char>(byte);
  }
  line[length] = '\0';
}

// Walks the decoded line field by field. Text fields keep at most their first 399 bytes, cut
// between two characters so that a field never ends in part of one; a flag field is decided
// by its last byte ('0' clears, anything else sets) and an empty one leaves its flag as it
// was; bytes of fields beyond the fifth are ignored.
void ApplyLine(const char* line) {
  std::string texts[2];
  int field = 0;
  for (const char* byte = line; *byte != '\0'; ++byte) {
    if (*byte == kFieldSeparator) {
      ++field;
      continue;
    }
    const int32_t flag = *byte == '0' ? 0 : 1;
    switch (field) {
      case 0:
      case 1:
        texts[field] += *byte;
        break;
      case 2:
        removeGhost = flag;
        break;
      case 3:
        reducePoints = flag;
        break;
      case 4:
        autoGenerateMissingPoints = static_cast<uint8_t>(flag);
        break;
      default:
        break;
    }
  }
  CopyText(outputFolder, CutAtWholeCharacter(texts[0], kSettingsTextSize - 1).c_str());
  CopyText(outputName, CutAtWholeCharacter(texts[1], kSettingsTextSize - 1).c_str());
}

}  // namespace

const char* HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return home;
  }
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return "/";
}

void ReadSettingsFile() {
  SetStartValues();
  // Anything but a regular file (a folder, a FIFO that would wait for a writer) is no settings
  // file: it reads as a missing one.
  std::error_code error;
  std::FILE* file = std::filesystem::is_regular_file(kSettingsFileName, error)
                        ? std::fopen(kSettingsFileName, "rb")
                        : nullptr;
  if (file == nullptr) {
    CopyText(outputFolder, HomeFolder());
    CopyText(outputName, "MyPicture");
    return;
  }
  char line[kLineSize + 1];
  ReadLine(file, line);
  std::fclose(file);
  ScrambleText(line, kScrambleDecode);
  ApplyLine(line);
}

void WriteSettingsFile(SettingsFields fields) {
  AtomicFile file(kSettingsFileName);
  if (!file.IsOpen()) {
    return;
  }
  // Two full text fields do not leave room for the flags; like any line, it is cut at the
  // buffer's end and the reader keeps what is there.
  char line[kLineSize];
  const int formatted =
      fields == SettingsFields::AllFive
          ? std::snprintf(line, sizeof line, "%s\f%s\f%d\f%d\f%d", outputFolder, outputName,
                          removeGhost, reducePoints, autoGenerateMissingPoints)
          : std::snprintf(line, sizeof line, "%s\f%s\f%d\f%d", outputFolder, outputName,
                          removeGhost, reducePoints);
  const std::size_t length = std::min<std::size_t>(formatted, kLineSize - 1);
  ScrambleText(line, 0);
  line[length] = '\n';
  if (!file.Write(line, length + 1) || !file.Commit()) {
    ShowMessageBox("設定ファイルを保存できませんでした", MessageBoxStyle::TopmostTaskModal);
  }
}
