// Every call that waits for a person: message boxes and the file and folder dialogs. The
// editor's logic calls these plain functions; the program installs the windowed versions and
// tests install scripted answers. With nothing installed a message box goes to stderr and
// every dialog is cancelled, so logic runs unattended.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

enum class MessageBoxStyle {
  Plain,             // an ordinary OK box (validation messages, the generation's load failure)
  TopmostTaskModal,  // boxes raised by the main window's commands
};

// Shows `text` in a box captioned "Tweenary" with an OK button and returns once it is closed.
void ShowMessageBox(std::string_view text, MessageBoxStyle style);

// One file dialog: a single filter entry, e.g. description "Tweenar(*.tnwk)" with pattern
// "*.tnwk", and the extension added to a typed name that has none.
struct FileDialogRequest {
  bool save = false;  // a save dialog (asks before replacing a file), else open
  std::string title;  // "名前をつけてファイルを保存" or "ファイルを開く"
  std::string initialFolder;      // folder shown first
  std::string proposedName;       // file name proposed in the name field; may be empty
  std::string filterDescription;  // "Tweenar(*.tnwk)"
  std::string filterPattern;      // "*.tnwk"
  std::string defaultExtension;   // "tnwk", without the dot
};

// Runs the dialog; the chosen path, or nothing when the person cancelled.
std::optional<std::string> ShowFileDialog(const FileDialogRequest& request);

// Runs the folder chooser with `title`, showing `startFolder` first; the chosen folder, or
// nothing on a cancel.
std::optional<std::string> ChooseFolder(std::string_view title, const std::string& startFolder);

// The implementation behind the three calls above. An empty member falls back to the
// unattended behaviour. Install from the main thread before any of them is called.
struct DialogHooks {
  std::function<void(std::string_view text, MessageBoxStyle style)> messageBox;
  std::function<std::optional<std::string>(const FileDialogRequest& request)> fileDialog;
  std::function<std::optional<std::string>(std::string_view title, const std::string& startFolder)>
      folderDialog;
};

void InstallDialogHooks(DialogHooks hooks);
