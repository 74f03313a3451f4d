// The worker's side of the progress dialog. While the main thread loads or saves a document,
// loads dropped key images or writes frames, a small dialog shows a bar and a one-line label.
// The worker and the dialog meet only through the percentage and the label text kept here;
// the dialog reads both whenever it repaints, so a text set before the dialog is on screen is
// still the one it shows.
//
// Worker protocol, on every path: StartProgressDialog, SetProgressPercent(0), labels and
// percentages as the work goes on, and SetProgressPercent(100) when it is done, which is what
// closes the dialog (half a second later; the dialog then resets the percentage to 0).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// How far the current work has come, 0..100. Written by the worker; reset to 0 by the dialog
// when it closes.
extern std::atomic<int32_t> progressPercent;

// Opens the dialog for a new work; its label starts as "準備しています・・・".
void StartProgressDialog();

// Stores the percentage and lets the dialog show it.
void SetProgressPercent(int32_t percent);

// Stores the label text and lets the dialog show it.
void SetProgressLabel(std::string_view text);

// The label text the dialog shows now. Safe from any thread.
std::string ProgressLabel();

// The dialog behind the calls above: `open` shows a new dialog, `refresh` lets it repaint
// after a change. Empty members do nothing, so workers run the same without a dialog.
// Install from the main thread before any work starts.
struct ProgressDialogHooks {
  std::function<void()> open;
  std::function<void()> refresh;
};

void InstallProgressDialogHooks(ProgressDialogHooks hooks);
