#include "editor/progress.h"

#include <mutex>
#include <utility>

std::atomic<int32_t> progressPercent{0};

namespace {

struct LabelState {
  std::mutex mutex;
  std::string text;
};

LabelState& Label() {
  static LabelState label;
  return label;
}

ProgressDialogHooks& Hooks() {
  static ProgressDialogHooks hooks;
  return hooks;
}

void Refresh() {
  if (Hooks().refresh) {
    Hooks().refresh();
  }
}

void StoreLabel(std::string_view text) {
  std::lock_guard lock(Label().mutex);
  Label().text.assign(text);
}

}  // namespace

void InstallProgressDialogHooks(ProgressDialogHooks hooks) {
  Hooks() = std::move(hooks);
}

void StartProgressDialog() {
  StoreLabel("準備しています・・・");
  if (Hooks().open) {
    Hooks().open();
  }
}

void SetProgressPercent(int32_t percent) {
  progressPercent = percent;
  Refresh();
}

void SetProgressLabel(std::string_view text) {
  StoreLabel(text);
  Refresh();
}

std::string ProgressLabel() {
  std::lock_guard lock(Label().mutex);
  return Label().text;
}
