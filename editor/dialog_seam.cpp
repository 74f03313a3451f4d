#include "editor/dialog_seam.h"

#include <iostream>
#include <utility>

namespace {

DialogHooks& Hooks() {
  static DialogHooks hooks;
  return hooks;
}

}  // namespace

void InstallDialogHooks(DialogHooks hooks) {
  Hooks() = std::move(hooks);
}

void ShowMessageBox(std::string_view text, MessageBoxStyle style) {
  if (Hooks().messageBox) {
    Hooks().messageBox(text, style);
    return;
  }
  std::cerr << "Tweenary: " << text << '\n';
}

std::optional<std::string> ShowFileDialog(const FileDialogRequest& request) {
  if (Hooks().fileDialog) {
    return Hooks().fileDialog(request);
  }
  return std::nullopt;
}

std::optional<std::string> ChooseFolder(std::string_view title, const std::string& startFolder) {
  if (Hooks().folderDialog) {
    return Hooks().folderDialog(title, startFolder);
  }
  return std::nullopt;
}
