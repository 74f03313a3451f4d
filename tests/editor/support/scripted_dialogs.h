// Scripted answers for the dialog seam: file dialogs answer from a queue (cancel when it is
// empty) and message boxes are recorded. Restores the unattended behaviour when destroyed.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "editor/dialog_seam.h"

struct ScriptedDialogs {
  ScriptedDialogs();
  ~ScriptedDialogs();
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  std::deque<std::optional<std::string>> answers;
  std::vector<FileDialogRequest> requests;
  std::vector<std::string> messages;
};
