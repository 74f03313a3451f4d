#include "editor/ui/edit_dialogs.h"

#include <wx/button.h>
#include <wx/stattext.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "editor/control_point_edits.h"
#include "editor/ui/dialog_layout.h"

namespace {

// One push button of an edit dialog: its id, text, place in dialog units and change.
struct EditButton {
  int id;
  const char* text;
  int x, y, width, height;
  std::function<void()> change;  // empty for "ｷｬﾝｾﾙ"
};

struct EditDialogTemplate {
  const char* resourceName;
  int width, height;
  const char* prompt;
  int promptWidth;
};

// Builds the dialog from its template and buttons and runs it until a button ends it.
void RunEditDialog(wxWindow* owner, const EditDialogTemplate& form,
                   std::initializer_list<EditButton> buttons) {
  TweenaryDialog dialog(owner, form.resourceName, form.width, form.height);
  for (const EditButton& button : buttons) {
    // Window ids stop below 32767, so a button is found by its command id as name.
    auto* control =
        new wxButton(&dialog, wxID_ANY, Utf8(button.text), dialog.DialogPoint(button.x, button.y),
                     dialog.DialogSize(button.width, button.height), wxBU_EXACTFIT,
                     wxDefaultValidator, std::to_string(button.id));
    control->Bind(wxEVT_BUTTON, [&dialog, change = button.change](wxCommandEvent&) {
      if (change) {
        change();
      }
      dialog.EndModal(0);
    });
  }
  new wxStaticText(&dialog, wxID_ANY, Utf8(form.prompt), dialog.DialogPoint(20, 19),
                   dialog.DialogSize(form.promptWidth, 8));
  FitTexts(&dialog);
  dialog.ShowModal();
}

}  // namespace

void RunImportPointsDialog(wxWindow* owner) {
  RunEditDialog(owner, {"IDD_CTLINP", 250, 75, "制御点のインポート元を選択して下さい", 114},
                {
                    {kImportPreviousId, "前画像からインポート", 20, 32, 67, 14,
                     [] { ImportPoints(ImportSource::Previous); }},
                    {kImportNextId, "後画像からインポート", 141, 32, 67, 14,
                     [] { ImportPoints(ImportSource::Next); }},
                    {kEditCancelId, "ｷｬﾝｾﾙ", 198, 59, 50, 14, {}},
                });
}

void RunFlipPointsDialog(wxWindow* owner) {
  RunEditDialog(owner, {"IDD_CTLINV", 213, 106, "制御点の位置反転方法を選択して下さい", 119},
                {
                    {kFlipLeftVerticalId, "左画像を上下反転", 20, 44, 59, 14,
                     [] { FlipPoints(0, FlipAxis::Vertical); }},
                    {kFlipLeftHorizontalId, "左画像を左右反転", 20, 60, 59, 14,
                     [] { FlipPoints(0, FlipAxis::Horizontal); }},
                    {kFlipRightVerticalId, "右画像を上下反転", 136, 44, 59, 14,
                     [] { FlipPoints(1, FlipAxis::Vertical); }},
                    {kFlipRightHorizontalId, "右画像を左右反転", 136, 60, 59, 14,
                     [] { FlipPoints(1, FlipAxis::Horizontal); }},
                    {kEditCancelId, "ｷｬﾝｾﾙ", 161, 79, 50, 14, {}},
                });
}

void RunInvertInformationDialog(wxWindow* owner) {
  RunEditDialog(
      owner, {"IDD_CTLINFINV", 213, 97, "制御点の情報反転方法を選択して下さい", 119},
      {
          {kInvertLeftId, "左画像の制御点属性反転", 5, 46, 80, 14, [] { InvertInformation(0); }},
          {kInvertRightId, "右画像の制御点属性反転", 129, 46, 79, 14, [] { InvertInformation(1); }},
          {kEditCancelId, "ｷｬﾝｾﾙ", 158, 65, 50, 14, {}},
      });
}
