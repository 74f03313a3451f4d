/*
 * The manual-mode panel: a modeless dialog built from a table of controls placed in dialog units,
 * whose check boxes, radios, buttons and sliders write the editor's shared editing state (preview
 * mode, tool, pen radius and amount, guards, informed sides) or start generation, reset and edit
 * dialogs. Open must run after MakeControls, because every control is looked up again by the
 * decimal name it was given. A 30 ms timer keeps the two picture windows in step with the
 * selection. It asks them to close when what they show changes or a generation runs, and creates
 * them again once both have closed. When they close with nothing to reopen, as after the close
 * button, it ends manual mode and destroys the panel.
 */
#include "editor/ui/manual_panel.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/current_selection.h"
#include "core/records.h"
#include "core/store.h"
#include "editor/control_point_edits.h"
#include "editor/generation_flags.h"
#include "editor/manual_options.h"
#include "editor/preview_pause.h"
#include "editor/ui/auto_points_dialog.h"
#include "editor/ui/dialog_layout.h"
#include "editor/ui/edit_dialogs.h"
#include "editor/ui/picture_window.h"
#include "kit/kit.h"

namespace {

// Command ids of the panel's controls.
enum PanelCommand : int {
  // Every id must stay distinct within the panel: Find looks a control up by its id written in
  // decimal, so two equal ids would make one control unreachable.
  kAllLayersBox = 40016,
  kAutoKeyImageButton = 40024,
  kMeshBothRadio = 40025,
  kMeshRightRadio = 40023,
  kMeshLeftRadio = 40022,
  kShowMeshBox = 40021,
  kGuardsGroup = 40015,
  kMoveWhileHoldingBox = 40018,
  kSelectOnlyRedBox = 40019,
  kNoAddDeleteBox = 40012,
  kNoMoveBox = 40014,
  kPensGroup = 40004,
  kCursorRadio = 40005,
  kMovePenRadio = 40006,
  kConcentratePenRadio = 40007,
  kAttributeCursorRadio = 40013,
  kRadiusSlider = 40008,
  kAmountSlider = 40009,
  kRadiusLabel = 40010,
  kAmountLabel = 40011,
  kPreviewGroup = 40017,
  kAnimationBox = 40020,
  kInvertButton = 40001,
  kFlipButton = 40000,
  kExchangeButton = 40029,
  kImportButton = 1017,
  kRightInformedBox = 1014,
  kLeftInformedBox = 1013,
  kResetKeyImageButton = 40026,
  kAutoLayerButton = 40027,
  kResetLayerButton = 40028,
  kAutoAllLayersButton = 40002,
  kResetAllLayersButton = 40003,
};

constexpr int kPanelTimerMilliseconds = 30;

// A RadioFirst entry opens a new radio group. The three mesh radios form one group and the four
// tool radios another, and each group starts with exactly one RadioFirst.
enum class Kind { CheckBox, RadioFirst, Radio, Button, GroupBox, Label, Slider };

// One control of the panel's template, in template order; places in dialog units.
struct PanelControl {
  int id;
  Kind kind;
  const char* text;
  int x, y, width, height;
};

// Entries are created in this order. The group box with id 0 has no handler, and nothing ever
// looks it up.
constexpr PanelControl kControls[] = {
    {kAllLayersBox, Kind::CheckBox, "すべてのレイヤを表示", 8, 39, 81, 8},
    {kAutoKeyImageButton, Kind::Button, "制御点の自動生成", 5, 145, 85, 20},
    {kMeshBothRadio, Kind::RadioFirst, "すべての画像で表示", 37, 66, 77, 8},
    {kMeshRightRadio, Kind::Radio, "右画像のみ表示", 72, 79, 64, 8},
    {kMeshLeftRadio, Kind::Radio, "左画像のみ表示", 5, 79, 64, 8},
    {kShowMeshBox, Kind::CheckBox, "ポリゴンメッシュを表示", 8, 51, 81, 8},
    {kGuardsGroup, Kind::GroupBox, "制御点操作暴発防止", 341, 14, 126, 101},
    {kMoveWhileHoldingBox, Kind::CheckBox, "ホールド状態で制御点移動", 367, 51, 95, 8},
    {kSelectOnlyRedBox, Kind::CheckBox, "情報あり（赤）の制御点のみ選択", 347, 64, 110, 8},
    {kNoAddDeleteBox, Kind::CheckBox, "制御点を追加、削除しない", 347, 27, 92, 8},
    {kNoMoveBox, Kind::CheckBox, "制御点を移動しない", 347, 40, 74, 8},
    {kPensGroup, Kind::GroupBox, "機能ペン", 205, 14, 131, 151},
    {kCursorRadio, Kind::RadioFirst, "カーソル", 211, 25, 41, 8},
    {kMovePenRadio, Kind::Radio, "移動ペン", 211, 51, 42, 8},
    {kConcentratePenRadio, Kind::Radio, "集中ペン", 211, 64, 42, 8},
    {kAttributeCursorRadio, Kind::Radio, "カーソル（属性操作）", 211, 38, 72, 8},
    {kRadiusSlider, Kind::Slider, "", 250, 118, 82, 18},
    {kAmountSlider, Kind::Slider, "", 250, 138, 82, 18},
    {kRadiusLabel, Kind::Label, "半径", 234, 123, 15, 8},
    {kAmountLabel, Kind::Label, "移動量", 228, 142, 25, 9},
    {kPreviewGroup, Kind::GroupBox, "プレビュー画面設定", 2, 14, 193, 91},
    {kAnimationBox, Kind::CheckBox, "アニメーションを全フレーム通しで表示", 8, 27, 127, 8},
    {kInvertButton, Kind::Button, "制御点情報反転", 408, 145, 62, 20},
    {kFlipButton, Kind::Button, "制御点の位置反転", 341, 145, 62, 20},
    {kExchangeButton, Kind::Button, "制御点情報交換", 408, 120, 62, 20},
    {kImportButton, Kind::Button, "制御点のインポート", 341, 120, 62, 20},
    {kRightInformedBox, Kind::CheckBox, "右画像に情報あり", 94, 123, 68, 8},
    {kLeftInformedBox, Kind::CheckBox, "左画像に情報あり", 8, 123, 68, 8},
    {0, Kind::GroupBox, "制御点の属性", 2, 110, 193, 30},
    {kResetKeyImageButton, Kind::Button, "制御点のリセット", 94, 145, 80, 20},
    {kAutoLayerButton, Kind::Button, "制御点自動生成（全画像）", 5, 167, 85, 20},
    {kResetLayerButton, Kind::Button, "制御点リセット（全画像）", 94, 167, 80, 20},
    {kAutoAllLayersButton, Kind::Button, "制御点自動生成（全レイヤ）", 5, 189, 85, 20},
    {kResetAllLayersButton, Kind::Button, "制御点リセット（全レイヤ）", 94, 189, 80, 20},
};

// Check boxes after whose commands the left picture window comes to the front.
constexpr int kRaisingBoxes[] = {kLeftInformedBox, kRightInformedBox,    kNoAddDeleteBox,
                                 kNoMoveBox,       kMoveWhileHoldingBox, kSelectOnlyRedBox,
                                 kAnimationBox,    kShowMeshBox,         kAllLayersBox};

class ManualPanel : public wxDialog {
 public:
  // The panel is 476 by 217 dialog units, the same units as the table, so the controls scale with
  // the 9-point font set just before.
  explicit ManualPanel(wxWindow* mainWindow)
      : wxDialog(mainWindow, wxID_ANY, "Tweenary", wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "IDD_MANUBOTTON"),
        m_timer(this) {
    SetFont(wxFont(wxFontInfo(9)));
    SetClientSize(ConvertDialogToPixels(wxSize(476, 217)));
    MakeControls();
    Bind(wxEVT_CLOSE_WINDOW, &ManualPanel::OnClose, this);
    // Escape is consumed rather than skipped, so the dialog's own Escape handling never closes it.
    // Only the close button starts the end of manual mode.
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& event) {
      if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
      }
    });
    Bind(wxEVT_TIMER, &ManualPanel::OnTimer, this);
    // Open runs last because it finds the controls by name and changes their values.
    Open();
  }

 private:
  void MakeControls() {
    for (const PanelControl& c : kControls) {
      // Window ids stop below 32767, so the controls are found by their command id as name.
      const wxString name = std::to_string(c.id);
      const wxPoint place = ConvertDialogToPixels(wxPoint(c.x, c.y));
      const wxSize size = ConvertDialogToPixels(wxSize(c.width, c.height));

      const wxString text = wxString::FromUTF8(c.text);
      wxWindow* control = nullptr;
      switch (c.kind) {
        case Kind::CheckBox:
          control = new wxCheckBox(this, wxID_ANY, text, place, size, 0, wxDefaultValidator, name);
          // Each handler captures the table id, so OnCommand sees the same ids whether called for
          // a check box, a radio or a button.
          control->Bind(wxEVT_CHECKBOX, [this, id = c.id](wxCommandEvent&) { OnCommand(id); });
          break;
        case Kind::RadioFirst:
        case Kind::Radio:
          control = new wxRadioButton(this, wxID_ANY, text, place, size,
                                      c.kind == Kind::RadioFirst ? wxRB_GROUP : 0,
                                      wxDefaultValidator, name);
          control->Bind(wxEVT_RADIOBUTTON, [this, id = c.id](wxCommandEvent&) { OnCommand(id); });
          break;
        case Kind::Button:
          control = new wxButton(this, wxID_ANY, text, place, size, wxBU_EXACTFIT,
                                 wxDefaultValidator, name);
          control->Bind(wxEVT_BUTTON, [this, id = c.id](wxCommandEvent&) { OnCommand(id); });
          break;
        case Kind::GroupBox:
          control = new wxStaticBox(this, wxID_ANY, text, place, size, 0, name);
          break;
        case Kind::Label:
          control = new wxStaticText(this, wxID_ANY, text, place, size, 0, name);
          break;
        case Kind::Slider:
          // The 0 to 100 range is provisional; Open sets the real ranges and values.
          control = new wxSlider(this, wxID_ANY, 0, 0, 100, place, size, wxSL_HORIZONTAL,
                                 wxDefaultValidator, name);
          control->Bind(wxEVT_SLIDER, [this, id = c.id](wxCommandEvent&) { OnSlider(id); });
          break;
      }
    }
    FitTexts(this);
  }

  template <typename Control>
  Control* Find(int id) {
    // Searches only this panel's children by name. The caller must ask for the class the table
    // made for that id, because the cast is not checked.
    return static_cast<Control*>(FindWindowByName(std::to_string(id), this));
  }
  bool Checked(int id) { return Find<wxCheckBox>(id)->GetValue(); }
  bool RadioChecked(int id) { return Find<wxRadioButton>(id)->GetValue(); }
  wxSlider* Radius() { return Find<wxSlider>(kRadiusSlider); }
  wxSlider* Amount() { return Find<wxSlider>(kAmountSlider); }

  void Open() {
    // Resets the shared editing state on each opening, before the picture windows exist, so their
    // first paint already sees these values.
    previewMode = PreviewPair;
    manualEditorOpen = 1;
    closedPictureWindows = 0;
    selectedPoint = -1;
    pictureWindowsCreated = 0;
    // The box stays disabled until "no move" is checked (see kNoMoveBox in OnCommand).
    Find<wxCheckBox>(kMoveWhileHoldingBox)->Disable();
    showMeshOverlay = 0;
    Find<wxRadioButton>(kMeshBothRadio)->SetValue(true);
    meshOverlaySide = 0;
    // Zero means "has information", matching the two informed boxes checked just below. A box
    // unchecked later stores 1 for its side.
    newPointNoInfo = {0, 0};
    Find<wxCheckBox>(kLeftInformedBox)->SetValue(true);
    Find<wxCheckBox>(kRightInformedBox)->SetValue(true);
    Find<wxRadioButton>(kCursorRadio)->SetValue(true);
    editTool = ToolCursor;
    // Like the trackbars, the pen values start each opening at 70 and 100, so what the
    // trackbars show is what the pens use.
    brushRadius = 70;
    brushAmount = 100;
    // Each range is set before its value so the value is not clamped to the slider's provisional 0
    // to 100 range. For example, a radius of 70 fits either range, but values up to 500 need this
    // order.
    Radius()->SetRange(0, 500);
    Radius()->SetValue(brushRadius);
    Radius()->SetPageSize(20);
    Amount()->SetRange(0, 100);
    Amount()->SetValue(brushAmount);
    Amount()->SetPageSize(20);
    noAddDelete = noMove = moveWhileHolding = selectOnlyRed = 0;
    CreatePictureWindows();
    // Cleared after creating the windows, so the first tick does not recreate what was just made.
    m_reopenPictureWindows = 0;
    m_timer.Start(kPanelTimerMilliseconds);
    RequestRaiseKitWindow();
  }

  // Called twice for the left and then the right window, with pictureWindowsCreated at 0 so the
  // first call builds the shared resources. It records the selection shown so ShownPairChanged can
  // compare against it.
  void CreatePictureWindows() {
    pictureWindowsCreated = 0;
    CreatePictureWindow(this);
    CreatePictureWindow(this);
    m_shownLayer = currentLayer;
    m_shownKeyImage = currentKeyImage;
    m_shownRightKeyImage = RightKeyImage();
    m_shownArea = PictureArea();
  }

  // Whether the picture windows would now show something else than they were made for.
  bool ShownPairChanged() const {
    return currentLayer != m_shownLayer || currentKeyImage != m_shownKeyImage ||
           RightKeyImage() != m_shownRightKeyImage || PictureArea() != m_shownArea;
  }

  // Unknown ids return early, so only handled commands can raise the left picture window. That
  // keeps it in front after a click on one of the panel's boxes.
  void OnCommand(int id) {
    switch (id) {
      case kAllLayersBox:
      case kAnimationBox:
        SetDisplayMode();
        break;
      case kMeshBothRadio:
      case kMeshLeftRadio:
      case kMeshRightRadio:
        // A radio's handler is checked with RadioChecked, so only the button now on stores its
        // choice.
        if (RadioChecked(id)) {
          // Both maps to 0, left to 1 and right to 2. For example, kMeshRightRadio gives
          // meshOverlaySide 2.
          meshOverlaySide = id == kMeshBothRadio ? 0 : (id == kMeshLeftRadio ? 1 : 2);
        }
        break;
      case kShowMeshBox:
        showMeshOverlay = Checked(id) ? 1 : 0;
        break;
      case kMoveWhileHoldingBox:
        moveWhileHolding = Checked(id) ? 1 : 0;
        break;
      case kSelectOnlyRedBox:
        selectOnlyRed = Checked(id) ? 1 : 0;
        break;
      case kNoAddDeleteBox:
        noAddDelete = Checked(id) ? 1 : 0;
        break;
      case kNoMoveBox:
        noMove = Checked(id) ? 1 : 0;
        Find<wxCheckBox>(kMoveWhileHoldingBox)->Enable(noMove != 0);
        break;
      case kLeftInformedBox:
        newPointNoInfo[0] = Checked(id) ? 0 : 1;
        break;
      case kRightInformedBox:
        newPointNoInfo[1] = Checked(id) ? 0 : 1;
        break;
      case kCursorRadio:
      case kMovePenRadio:
      case kConcentratePenRadio:
      case kAttributeCursorRadio:
        if (RadioChecked(id)) {
          ChooseTool(id);
        }
        break;
      case kAutoKeyImageButton:
        GenerateControlPoints(ScopeKeyImage);
        break;
      case kAutoLayerButton:
        GenerateControlPoints(ScopeLayer);
        break;
      case kAutoAllLayersButton:
        GenerateControlPoints(ScopeAllLayers);
        break;
      case kResetKeyImageButton:
        // Each reset runs between PausePreview and ResumePreview. Keep that pairing so that no
        // path leaves the preview paused.
        PausePreview();
        ClearKeyImagePoints(currentLayer, currentKeyImage, 1);
        ResumePreview();
        break;
      case kResetLayerButton:
        PausePreview();
        ClearLayerPoints(currentLayer, 1);
        ResumePreview();
        break;
      case kResetAllLayersButton:
        PausePreview();
        ClearAllPoints();
        ResumePreview();
        break;
      case kImportButton:
        RunImportPointsDialog(this);
        break;
      case kFlipButton:
        RunFlipPointsDialog(this);
        break;
      case kInvertButton:
        RunInvertInformationDialog(this);
        break;
      case kExchangeButton:
        ExchangeHalves();
        break;
      default:
        return;
    }
    for (const int box : kRaisingBoxes) {
      if (box == id && leftPictureWindow != nullptr) {
        leftPictureWindow->Raise();
      }
    }
  }

  // Animation checked with all layers unchecked gives PreviewLayerAnimation. Both unchecked gives
  // PreviewPair.
  void SetDisplayMode() {
    const bool all = Checked(kAnimationBox);
    const bool layers = Checked(kAllLayersBox);
    previewMode = all ? (layers ? PreviewAllLayersAnimation : PreviewLayerAnimation)
                      : (layers ? PreviewPairAllLayers : PreviewPair);
  }

  // The cursor leaves the sliders as they are. The pens restore the radius slider, and the
  // concentrate pen allows a signed amount from -100 to 100. The other pens fold a negative amount
  // to its magnitude, so -40 becomes 40, and limit the range to 0 to 100.
  void ChooseTool(int id) {
    if (id == kCursorRadio) {
      editTool = ToolCursor;
      return;
    }
    Radius()->SetValue(brushRadius);
    if (id == kConcentratePenRadio) {
      editTool = ToolConcentratePen;
      Amount()->SetRange(-100, 100);
    } else {
      editTool = id == kMovePenRadio ? ToolMovePen : ToolAttributeCursor;
      if (brushAmount < 0) {
        brushAmount = -brushAmount;
      }
      Amount()->SetRange(0, 100);
    }
    // Set after the range, so a value such as -40 is only shown while the signed range is active.
    Amount()->SetValue(brushAmount);
  }

  // The sliders write the pen values directly, so the picture windows use the new radius or amount
  // on their next paint.
  void OnSlider(int id) {
    if (id == kRadiusSlider) {
      brushRadius = Radius()->GetValue();
    } else {
      brushAmount = Amount()->GetValue();
    }
  }

  // The picture windows paint from the records the generation replaces, so they close before
  // it starts and come back once it has ended.
  void GenerateControlPoints(int32_t scope) {
    PausePreview();
    generationDone = 0;
    generationCancelled = 0;
    generationScope = scope;
    // The flag is raised first so a window's tick also closes it. ClosePictureWindowsNow then
    // closes both at once instead of waiting for their ticks.
    closePictureWindows = 1;
    ClosePictureWindowsNow();
    // Marks the close as temporary, so OnTimer creates the windows again rather than ending manual
    // mode.
    m_reopenPictureWindows = 1;
    // This stays true until the generation dialog returns, so OnTimer counts a generation as
    // running even when generationRunning is 0.
    m_generating = true;
    RunAutoPointsDialog(this);
    m_generating = false;
    ResumePreview();
  }

  // Closing is always turned into a request when it can be vetoed. The picture windows close on
  // their next tick, and OnTimer then ends manual mode, since no reopen is pending.
  void OnClose(wxCloseEvent& event) {
    closePictureWindows = 1;
    previewMode = PreviewPair;
    if (event.CanVeto()) {
      event.Veto();
    }
  }

  // Example: the main window selects another key image. pairChanged sets both flags, and each
  // picture window closes on its tick, raising closedPictureWindows to 2. The next panel tick
  // recreates them for the new selection.
  void OnTimer(wxTimerEvent&) {
    const bool generating = m_generating || generationRunning != 0;
    const bool pairChanged = ShownPairChanged();
    // During a generation the windows stay closed. The branch below only keeps the reopen flag and
    // the close request raised.
    if (closedPictureWindows >= 2 && !generating) {
      if (pairChanged || m_reopenPictureWindows != 0) {
        closePictureWindows = 0;
        CreatePictureWindows();
        closedPictureWindows = 0;
        m_reopenPictureWindows = 0;
        return;
      }
      // Both windows closed, no generation running, nothing changed and no reopen pending: the
      // close came from the close button.
      EndManualMode();
      return;
    }
    if (pairChanged || generating) {
      m_reopenPictureWindows = 1;
      closePictureWindows = 1;
    }
  }

  void EndManualMode() {
    // The timer stops first so no tick reaches the panel after Destroy.
    m_timer.Stop();
    manualModeEnded = 1;
    manualEditorOpen = 0;
    previewMode = PreviewStill;
    // If the parent is not a top-level window, its Close button is left as it is.
    if (auto* owner = dynamic_cast<wxTopLevelWindow*>(GetParent())) {
      owner->EnableCloseButton(true);
    }
    Destroy();
  }

  wxTimer m_timer;
  // The selection the picture windows were made for.
  int32_t m_shownLayer = 0;
  int32_t m_shownKeyImage = 0;
  // What else they show that a drop into the layer can change: the right window's key image
  // (after the current last one a dropped key image becomes it) and the picture area (the layer
  // takes the size of the key image dropped last). Drops only append, and the main window's
  // other commands are off in manual mode, so the key-image records shown are never replaced.
  int32_t m_shownRightKeyImage = 0;
  PixelSize m_shownArea;
  uint8_t m_reopenPictureWindows = 0;  // the picture windows closed to be created again
  bool m_generating = false;           // a generation started here has not returned yet
};

}  // namespace

void OpenManualPanel(wxWindow* mainWindow) {
  auto* panel = new ManualPanel(mainWindow);  // destroys itself when manual mode ends
  panel->Show();
  // The toolkit centres a dialog on its owner as it shows it, while the window keeps the
  // position it was last given (0, 0 until now) and skips a move to that same place. So the
  // panel is sent one pixel aside and then to the top-left corner, each a real move.
  panel->Move(1, 0);
  // Example: from (0, 0), the first Move to (1, 0) is a real move, and the second back to (0, 0)
  // then differs from the stored position.
  panel->Move(0, 0);
}
