#include "editor/ui/progress_dialog.h"

#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/thread.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "editor/progress.h"
#include "editor/ui/dialog_layout.h"

namespace {

constexpr int kLabelId = 40000;
constexpr int kBarId = 40001;
constexpr int kSampleMs = 30;
constexpr int kCloseDelayMs = 500;
// The longest wait for the toolkit to draw a change: a few frames, and enough for a new dialog
// to be mapped and exposed.
constexpr auto kFrameWait = std::chrono::milliseconds(50);

// The toolkit's yield runs until nothing is pending, and a window that repaints on a timer
// more often than it can draw always has something pending: the yield would then never
// return. This loop says that nothing is pending once its deadline has passed, so a yield
// through it ends after the event being handled then. It is the active loop while it yields,
// so the toolkit asks it which events may run (drawing yes, input no).
class DeadlineLoop : public wxGUIEventLoop {
 public:
  explicit DeadlineLoop(std::chrono::steady_clock::time_point deadline) : m_deadline(deadline) {}

  bool Pending() const override {
    return std::chrono::steady_clock::now() < m_deadline && wxGUIEventLoop::Pending();
  }

 private:
  std::chrono::steady_clock::time_point m_deadline;
};

// Lets the toolkit lay out and draw, without clicks or keys, until nothing is pending or the
// deadline has passed.
void YieldForDrawing(std::chrono::steady_clock::time_point deadline) {
  DeadlineLoop loop(deadline);
  wxEventLoopActivator active(&loop);
  loop.YieldFor(wxEVT_CATEGORY_UI);
}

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
    // Every frame the toolkit draws of this dialog paints its client area first.
    Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
      ++m_frames;
      event.Skip();
    });
  }

  // The worker goes on without letting the event loop run, and the toolkit draws a change only
  // in its next frame. So this lets the toolkit lay out and draw (but takes no clicks or keys)
  // until a frame shows the change. When that frame is not due yet (one was drawn a few
  // milliseconds ago), it is waited for unless the dialog waited for a change within the last
  // sampling period: a quick stream of changes then moves the dialog about as often as its
  // sampling would, instead of holding the worker at the display's frame rate. The wait for the
  // opening's first frame does not count, so the work's first change is always shown.
  // Other windows' repaints can keep the toolkit busy and postpone this dialog's frame without
  // end, so each wait stops at its deadline; the change is then drawn at the next chance.
  void DrawNow(bool change) {
    if (wxEventLoopBase::GetActive() == nullptr || IsIconized()) {
      return;
    }
    const uint64_t before = m_frames;
    YieldForDrawing(std::chrono::steady_clock::now() + kFrameWait);
    const auto now = std::chrono::steady_clock::now();
    if (m_frames != before || now - m_lastWait < std::chrono::milliseconds(kSampleMs)) {
      return;
    }
    const auto end = now + kFrameWait;
    while (m_frames == before && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      YieldForDrawing(end);
    }
    if (change) {
      m_lastWait = std::chrono::steady_clock::now();
    }
  }

  // Takes the dialog off the screen at once; it is deleted when the loop is idle.
  void Dismiss();

  // Shows the label and percentage; true when either changed on the screen.
  bool ShowState() {
    const wxString label = Utf8(ProgressLabel().c_str());
    const int percent = Clamped(progressPercent);
    bool changed = false;
    if (m_label->GetLabel() != label) {
      m_label->SetLabel(label);
      changed = true;
    }
    if (m_bar->GetValue() != percent) {
      m_bar->SetValue(percent);
      changed = true;
    }
    return changed;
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
  uint64_t m_frames = 0;                             // frames drawn so far
  std::chrono::steady_clock::time_point m_lastWait;  // when a change last waited for a frame
};

ProgressDialog* openDialog = nullptr;

void ProgressDialog::Dismiss() {
  m_sample.Stop();
  m_close.Stop();
  if (openDialog == this) {
    openDialog = nullptr;
  }
  Destroy();
}

void OpenDialog() {
  // A dialog still waiting out its last half second gives way to the new work's, and leaves the
  // percentage at 0 as its close would have: its work's end is not the new work's.
  if (openDialog != nullptr) {
    openDialog->Dismiss();
    progressPercent = 0;
  }
  openDialog = new ProgressDialog();
  openDialog->Show();
  openDialog->DrawNow(false);
}

void RefreshDialog() {
  if (openDialog == nullptr || !wxIsMainThread()) {
    return;
  }
  if (openDialog->ShowState()) {
    openDialog->DrawNow(true);
  }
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
