#include "editor/ui/auto_points_dialog.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <atomic>
#include <thread>

#include "editor/auto_points.h"
#include "editor/generation_flags.h"
#include "editor/ui/dialog_layout.h"

namespace {

constexpr int kTimerId = 24;
constexpr int kTimerMs = 300;

class AutoPointsDialog : public TweenaryDialog {
 public:
  explicit AutoPointsDialog(wxWindow* owner)
      : TweenaryDialog(owner, "MANUAUTO", 250, 69), m_timer(this, kTimerId) {
    new wxButton(this, kAutoPointsCancelId, Utf8("ｷｬﾝｾﾙ"), DialogPoint(100, 45), DialogSize(50, 14),
                 wxBU_EXACTFIT);
    new wxStaticText(this, wxID_ANY,
                     Utf8("制御点を作成しています\n"
                          "処理を中断するには「キャンセル」をクリックして下さい"),
                     DialogPoint(20, 19), DialogSize(155, 16), wxST_NO_AUTORESIZE);
    FitTexts(this);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Cancel(); }, kAutoPointsCancelId);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });

    generationRunning = 1;
    SetIcon(AppIcon());
    m_timer.Start(kTimerMs);
    generationDone = 0;
    generationCancelled = 0;
    m_thread = std::thread([this] {
      AutoPointsThread();
      m_threadEnded = true;
    });
  }

  ~AutoPointsDialog() override {
    if (m_thread.joinable()) {
      m_thread.join();
    }
  }

 private:
  // Escape and the close box cancel, as the Cancel button does.
  void DismissRequested() override { Cancel(); }

  void Cancel() {
    generationDone = 1;
    generationCancelled = 1;
  }

  // The dialog ends only once the thread is gone, so its caller never meets the records half
  // written. The thread may still be showing its load-failure box, which needs this loop.
  void Tick() {
    if (generationDone != 1 || !m_threadEnded) {
      return;
    }
    m_timer.Stop();
    m_thread.join();
    generationRunning = 0;
    EndModal(0);
  }

  wxTimer m_timer;
  std::thread m_thread;
  std::atomic<bool> m_threadEnded{false};
};

}  // namespace

void RunAutoPointsDialog(wxWindow* owner) {
  AutoPointsDialog dialog(owner);
  dialog.ShowModal();
}
