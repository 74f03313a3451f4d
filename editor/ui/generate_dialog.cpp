#include "editor/ui/generate_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>

#include "editor/generate_output.h"
#include "editor/generation_flags.h"
#include "editor/settings.h"
#include "editor/ui/auto_points_dialog.h"
#include "editor/ui/dialog_layout.h"

namespace {

class GenerateDialog : public TweenaryDialog {
 public:
  explicit GenerateDialog(wxWindow* owner) : TweenaryDialog(owner, "IDD_TexGen", 203, 85) {
    m_autoPoints = new wxCheckBox(this, WindowId(kGenerateAutoPointsId),
                                  Utf8("制御点の無い基本画像に対して制御点を自動生成"),
                                  DialogPoint(21, 53), DialogSize(162, 8));
    m_frames = new wxRadioButton(this, WindowId(kGenerateFramesId), Utf8("補間画像の作成"),
                                 DialogPoint(21, 17), DialogSize(64, 8), wxRB_GROUP);
    m_playback =
        new wxRadioButton(this, WindowId(kGeneratePlaybackId), Utf8("ゲーム開発用データ作成"),
                          DialogPoint(21, 30), DialogSize(90, 8));
    new wxButton(this, WindowId(kGenerateCreateId), Utf8("データ作成"), DialogPoint(21, 66),
                 DialogSize(38, 14), wxBU_EXACTFIT);
    new wxButton(this, WindowId(kGenerateCancelId), Utf8("キャンセル"), DialogPoint(64, 66),
                 DialogSize(36, 14), wxBU_EXACTFIT);
    FitTexts(this);

    (outputChoice == kOutputPlayback ? m_playback : m_frames)->SetValue(true);
    m_autoPoints->SetValue(autoGenerateMissingPoints != 0);

    Bind(wxEVT_RADIOBUTTON,
         [this](wxCommandEvent& event) { GenerateDialogCommand(CommandId(event.GetId())); });
    Bind(wxEVT_CHECKBOX,
         [this](wxCommandEvent& event) { GenerateDialogCommand(CommandId(event.GetId())); });
    Bind(wxEVT_BUTTON,
         [this](wxCommandEvent& event) { GenerateDialogCommand(CommandId(event.GetId())); });
  }

 private:
  void GenerateDialogCommand(int id) {
    switch (id) {
      case kGenerateFramesId:
        outputChoice = m_frames->GetValue() ? kOutputFrames : kOutputPlayback;
        break;
      case kGeneratePlaybackId:
        outputChoice = m_playback->GetValue() ? kOutputPlayback : kOutputFrames;
        break;
      case kGenerateAutoPointsId:
        autoGenerateMissingPoints = m_autoPoints->GetValue() ? 1 : 0;
        break;
      case kGenerateCancelId:
        generationCancelled = 1;
        EndModal(kGenerateCancelId);
        break;
      case kGenerateCreateId:
        CreateOutput(outputChoice, [this] { RunAutoPointsDialog(this); });
        EndModal(kGenerateCreateId);
        break;
      default:
        break;
    }
  }

  wxCheckBox* m_autoPoints;
  wxRadioButton* m_frames;
  wxRadioButton* m_playback;
};

}  // namespace

void RunGenerateDialog(wxWindow* owner) {
  GenerateDialog dialog(owner);
  dialog.ShowModal();
}
