#include "editor/work_file_dialog.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "editor/dialog_seam.h"
#include "editor/path_limit.h"
#include "editor/settings.h"

namespace {

// The path last chosen in any of the dialogs, for the life of the process.
char keptPath[kWorkPathSize];

// The longest path each dialog may return, as its text buffer allows.
constexpr std::size_t kSaveDialogLimit = kWorkPathSize - 1;
constexpr std::size_t kOpenDialogLimit = kWorkPathSize - 3;

}  // namespace

void StripExtensionInPlace(char (&path)[kWorkPathSize]) {
  if (char* dot = std::strrchr(path, '.'); dot != nullptr) {
    *dot = '\0';
  }
}

int ChooseWorkFile(uint8_t forExport, char (&path)[kWorkPathSize], uint8_t save) {
  StripExtensionInPlace(keptPath);
  const bool playback = forExport != 0 && save != 0;
  FileDialogRequest request;
  request.save = save != 0;
  request.title = save != 0 ? "名前をつけてファイルを保存" : "ファイルを開く";
  // Like a file buffer that holds a whole path, a remembered path opens the dialog in its own
  // folder; the output folder applies while the remembered path names no folder.
  const std::string_view kept(keptPath);
  if (const std::size_t slash = kept.rfind('/'); slash != std::string_view::npos) {
    request.initialFolder = kept.substr(0, slash == 0 ? 1 : slash);
    request.proposedName = kept.substr(slash + 1);
  } else {
    request.initialFolder = outputFolder;
    request.proposedName = kept;
  }
  request.filterDescription = playback ? "Tweenar(*.tnd)" : "Tweenar(*.tnwk)";
  request.filterPattern = playback ? "*.tnd" : "*.tnwk";
  request.defaultExtension = playback ? "tnd" : "tnwk";

  const std::optional<std::string> chosen = ShowFileDialog(request);
  const std::size_t limit = save != 0 ? kSaveDialogLimit : kOpenDialogLimit;
  if (!chosen || chosen->empty()) {
    return 0;
  }
  // Cut to fit, the path would name another file.
  if (chosen->size() > limit) {
    ShowPathTooLong(PathKind::File, *chosen, limit);
    return 0;
  }
  std::memcpy(keptPath, chosen->c_str(), chosen->size() + 1);
  std::memcpy(path, keptPath, kWorkPathSize);
  return 1;
}
