#include "editor/ui/progress_dialog.h"

#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/thread.h>
#include <wx/timer.h>

#include <string>

#include "editor/progress.h"
#include "editor/ui/dialog_layout.h"

namespace {

constexpr int kLabelId = 40000;
constexpr int kBarId = 40001;
constexpr int kSampleMs = 30;
constexpr int kCloseDelayMs = 500;

class ProgressDialog : public TweenaryDialog {
 public:
  ProgressDialog() : TweenaryDialog(nullptr, "IDD_LOADSAVING", 255, 76) {
    m_label = new wxStaticText(this, WindowId(kLabelId), Utf8(ProgressLabel().c_str()),
                               DialogPoint(20, 10), DialogSize(219, 25), wxST_NO_AUTORESIZE);
    m_bar = new wxGauge(this, WindowId(kBarId), 100, DialogPoint(20, 40), DialogSize(219, 12));
    FitTexts(this);
    m_bar->SetValue(Clamped(progressPercent));
    m_sample.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Sample(); });
    m_close.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Finish(); });
    m_sample.Start(kSampleMs);
  }

  // Takes the dialog off the screen at once; it is deleted when the loop is idle.
  void Dismiss();

  void ShowState() {
    const wxString label = Utf8(ProgressLabel().c_str());
    if (m_label->GetLabel() != label) {
      m_label->SetLabel(label);
    }
    m_bar->SetValue(Clamped(progressPercent));
  }

  std::string Label() const { return std::string(m_label->GetLabel().utf8_str()); }
  int Percent() const { return m_bar->GetValue(); }

 private:
  static int Clamped(int percent) { return percent < 0 ? 0 : (percent > 100 ? 100 : percent); }

  void Sample() {
    ShowState();
    if (progressPercent >= 100) {
      m_sample.Stop();
      m_close.StartOnce(kCloseDelayMs);
    }
  }

  void Finish() {
    progressPercent = 0;
    Dismiss();
  }

  wxStaticText* m_label;
  wxGauge* m_bar;
  wxTimer m_sample;
  wxTimer m_close;
};

ProgressDialog* openDialog = nullptr;

// Lets the dialog paint; clicks and keys wait until the work is done.
void PaintNow() {
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
    loop->YieldFor(wxEVT_CATEGORY_UI);
  }
}

void ProgressDialog::Dismiss() {
  m_sample.Stop();
  m_close.Stop();
  if (openDialog == this) {
    openDialog = nullptr;
  }
  Destroy();
}

void OpenDialog() {
  // A dialog still waiting out its last half second gives way to the new work's.
  if (openDialog != nullptr) {
    openDialog->Dismiss();
  }
  openDialog = new ProgressDialog();
  openDialog->Show();
  PaintNow();
}

void RefreshDialog() {
  if (openDialog == nullptr || !wxIsMainThread()) {
    return;
  }
  openDialog->ShowState();
  PaintNow();
}

}  // namespace

void InstallProgressDialog() {
  InstallProgressDialogHooks({OpenDialog, RefreshDialog});
}

bool ProgressDialogShown(std::string* label, int* percent) {
  if (openDialog == nullptr) {
    return false;
  }
  *label = openDialog->Label();
  *percent = openDialog->Percent();
  return true;
}
