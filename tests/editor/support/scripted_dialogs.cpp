#include "tests/editor/support/scripted_dialogs.h"

ScriptedDialogs::ScriptedDialogs() {
  DialogHooks hooks;
  hooks.messageBox = [this](std::string_view text, MessageBoxStyle) {
    messages.emplace_back(text);
  };
  hooks.fileDialog = [this](const FileDialogRequest& request) -> std::optional<std::string> {
    requests.push_back(request);
    if (answers.empty()) {
      return std::nullopt;
    }
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  };
  InstallDialogHooks(hooks);
}

ScriptedDialogs::~ScriptedDialogs() {
  InstallDialogHooks({});
}
