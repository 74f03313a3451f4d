#include "editor/generate_output.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "editor/dialog_seam.h"
#include "editor/document_check.h"
#include "editor/document_writer.h"
#include "editor/field_text.h"
#include "editor/frame_writer.h"
#include "editor/generation_flags.h"
#include "editor/preview_pause.h"
#include "editor/settings.h"
#include "editor/start_folder.h"

uint8_t outputChoice = kOutputFrames;

namespace {

// Set by CreateOutput when the chosen output was not written completely; the generate
// command then keeps its completion message back.
bool outputFailed = false;

void ShowCommandMessage(const char* text) {
  ShowMessageBox(text, MessageBoxStyle::TopmostTaskModal);
}

// A start folder that has vanished leaves the working directory as it is.
void ReturnToStartFolder() {
  std::error_code ignored;
  std::filesystem::current_path(startFolder, ignored);
}

}  // namespace

int32_t ParseInBetweenCount(const std::string& fieldText) {
  const std::string text = CutAtWholeCharacter(fieldText, kFieldTextBytes);
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value <= 0) {
    return 0;
  }
  return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

void RunGenerateCommand(const std::string& countText, const std::string& nameText,
                        const std::function<void()>& runGenerateDialog) {
  PausePreview();
  inBetweenCount = ParseInBetweenCount(countText);
  std::snprintf(outputName, sizeof outputName, "%s",
                CutAtWholeCharacter(nameText, kFieldTextBytes).c_str());
  if (ValidateDocument() < 0) {
    ResumePreview();
    return;
  }
  if (inBetweenCount == 0) {
    ShowCommandMessage("補間画像の枚数を指定して下さい(半角整数)");
    ResumePreview();
    return;
  }
  if (outputName[0] == '\0') {
    ShowCommandMessage("補間画像ファイル名を指定して下さい");
    ResumePreview();
    return;
  }
  generationDone = 0;
  generationCancelled = 0;
  outputFailed = false;
  ReturnToStartFolder();
  WriteSettingsFile(SettingsFields::FirstFour);
  runGenerateDialog();
  if (generationCancelled == 0 && !outputFailed) {
    ShowCommandMessage("補間画像作成完了しました");
  }
  generationCancelled = 0;
  ResumePreview();
}

void CreateOutput(uint8_t choice, const std::function<void()>& runAutoPointsDialog) {
  generationDone = 0;
  generationCancelled = 0;
  generationScope = ScopeAllLayers;
  if (autoGenerateMissingPoints != 0) {
    onlyImagesWithoutPoints = 1;
    runAutoPointsDialog();
  }
  if (choice == kOutputPlayback) {
    // The export shows its own message when it fails.
    outputFailed = SaveDocument(1) == SaveOutcome::Failed;
    return;
  }
  const std::string folder = std::string(outputFolder) + "/" + outputName;
  // A folder name cut to fit its buffer would send the frames somewhere else: none are written.
  if (folder.size() < 512) {
    std::error_code ignored;
    std::filesystem::create_directory(folder, ignored);
    outputFailed = !WriteInBetweenFrames(folder.c_str());
  } else {
    outputFailed = true;
  }
  if (outputFailed) {
    ShowCommandMessage(("補間画像を保存できませんでした\n" + folder).c_str());
  }
  ReturnToStartFolder();
}
