#include "editor/ui/main_window.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dnd.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/current_selection.h"
#include "core/records.h"
#include "core/store.h"
#include "editor/dialog_seam.h"
#include "editor/document_check.h"
#include "editor/document_writer.h"
#include "editor/field_text.h"
#include "editor/generate_output.h"
#include "editor/generation_flags.h"
#include "editor/layer_commands.h"
#include "editor/manual_options.h"
#include "editor/path_limit.h"
#include "editor/preview_pause.h"
#include "editor/preview_thread.h"
#include "editor/settings.h"
#include "editor/start_folder.h"
#include "editor/ui/dialog_layout.h"
#include "editor/ui/generate_dialog.h"
#include "editor/ui/manual_panel.h"
#include "editor/work_data_reader.h"

MainWindow* mainWindow = nullptr;

namespace {

constexpr int kTimerMs = 300;

wxButton* MakeButton(wxWindow* parent, int id, const char* text, int x, int y, int width,
                     int height) {
  return new wxButton(parent, id, Utf8(text), wxPoint(x, y), wxSize(width, height), wxBU_EXACTFIT);
}

std::string FieldText(const wxTextCtrl* field) {
  const std::string text(field->GetValue().utf8_str());
  return CutAtWholeCharacter(text, kFieldTextBytes);
}

// Files dropped anywhere on the main window go to its drop handler.
class KeyImageDropTarget : public wxFileDropTarget {
 public:
  explicit KeyImageDropTarget(MainWindow* window) : m_window(window) {}

  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
    std::vector<std::string> paths;
    for (const wxString& file : files) {
      paths.emplace_back(file.utf8_str());
    }
    return m_window->MainWindowDrop(paths);
  }

 private:
  MainWindow* m_window;  // owns this target
};

}  // namespace

MainWindow::MainWindow()
    : wxFrame(nullptr, wxID_ANY, wxString("Tweenary ") + Utf8("Dalvex版"), wxDefaultPosition,
              wxSize(860, 540)),
      m_timer(this, kMainTimerId) {
  SetIcon(AppIcon());
  SetDropTarget(new KeyImageDropTarget(this));
  ReadSettingsFile();

  m_client = new wxPanel(this, wxID_ANY);
  m_client->SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_client->Bind(wxEVT_PAINT, &MainWindow::OnPaint, this);

  MakeButton(m_client, kGenerateButtonId, "データ生成", 370, 450, 100, 40);
  m_keyImageList = new wxListBox(m_client, kKeyImageListId, wxPoint(200, 40), wxSize(600, 200), 0,
                                 nullptr, wxLB_SINGLE | wxLB_ALWAYS_SB | wxLB_HSCROLL);
  m_layerList = new wxListBox(m_client, kLayerListId, wxPoint(20, 40), wxSize(170, 200), 0, nullptr,
                              wxLB_SINGLE | wxLB_ALWAYS_SB | wxLB_HSCROLL);
  MakeButton(m_client, kResetButtonId, "リセット", 200, 250, 100, 30);
  MakeButton(m_client, kDeleteLayerButtonId, "削除", 70, 250, 50, 30);
  MakeButton(m_client, kAddLayerButtonId, "追加", 20, 250, 50, 30);
  MakeButton(m_client, kSwapLayerButtonId, "交換", 120, 250, 50, 30);
  MakeButton(m_client, kBrowseButtonId, "参照", 705, 350, 100, 30);
  m_outputFolderField = new wxTextCtrl(m_client, kOutputFolderFieldId, Utf8(outputFolder),
                                       wxPoint(205, 320), wxSize(600, 20), wxTE_READONLY);
  m_inBetweenCountField =
      new wxTextCtrl(m_client, kInBetweenCountFieldId, "1", wxPoint(720, 250), wxSize(60, 20),
                     wxTE_RIGHT, wxTextValidator(wxFILTER_DIGITS));
  m_outputNameField = new wxTextCtrl(m_client, kOutputNameFieldId, Utf8(outputName),
                                     wxPoint(585, 390), wxSize(150, 20), wxTE_RIGHT);
  MakeButton(m_client, kManualModeButtonId, "手動モード", 305, 250, 100, 30);
  MakeButton(m_client, kLoadWorkButtonId, "作業データ読込", 20, 460, 130, 30);
  MakeButton(m_client, kSaveWorkButtonId, "作業データ保存", 150, 460, 130, 30);
  FitTexts(m_client);

  removeGhost = 0;
  std::error_code ignored;
  std::filesystem::create_directory("TNtemp", ignored);
  TakeStartFolder();

  m_layerList->Append(Utf8("レイヤー0"));
  m_layerList->SetSelection(0);
  currentLayer = 0;
  AddLayer();

  manualModeEnded = 0;
  Bind(
      wxEVT_TIMER, [this](wxTimerEvent&) { MainWindowTimer(); }, kMainTimerId);
  m_timer.Start(kTimerMs);
  StartPreviewThread();
  m_listsDisabled = false;

  const auto command = [this](wxCommandEvent& event) {
    MainWindowCommand(CommandId(event.GetId()));
  };
  Bind(wxEVT_BUTTON, command);
  Bind(wxEVT_LISTBOX, command);
  Bind(wxEVT_LISTBOX_DCLICK, command);
  Bind(wxEVT_MENU, command);
  Bind(wxEVT_CONTEXT_MENU, &MainWindow::OnContextMenu, this);
  Bind(wxEVT_CLOSE_WINDOW, &MainWindow::OnClose, this);
  mainWindow = this;
}

void MainWindow::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(m_client);
  dc.SetFont(wxFont(wxFontInfo(wxSize(0, 17))));
  dc.SetBrush(wxBrush(wxColour(230, 240, 255)));
  dc.SetPen(*wxBLACK_PEN);
  dc.DrawRectangle(0, 0, 860, 540);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetTextForeground(*wxBLACK);
  dc.DrawText(Utf8("↓ここに基本画像ファイル(png)をドラッグ＆ドロップして下さい"), 300, 20);
  dc.DrawText(Utf8("基本画像1枚あたりの補間画像数"), 470, 250);
  dc.DrawText(Utf8("枚"), 780, 250);
  dc.DrawText(Utf8("出力先フォルダ"), 205, 300);
  dc.DrawText(Utf8("xxxx.png"), 740, 390);
  dc.DrawText(Utf8("出力画像ファイル名"), 435, 390);
}

void MainWindow::OnClose(wxCloseEvent& event) {
  // While manual mode runs the window cannot be closed (its close button is off too).
  if (manualEditorOpen != 0 && event.CanVeto()) {
    event.Veto();
    return;
  }
  if (previewMode == 0) {
    std::snprintf(outputName, sizeof outputName, "%s", FieldText(m_outputNameField).c_str());
    WriteSettingsFile(SettingsFields::AllFive);
  }
  m_timer.Stop();
  // The preview thread is never waited for; parked, it touches neither the document nor the
  // kit while the process takes them down.
  PausePreview();
  mainWindow = nullptr;
  Destroy();
}

void MainWindow::OnContextMenu(wxContextMenuEvent& event) {
  if (manualEditorOpen != 0) {
    return;
  }
  wxMenu menu;
  menu.Append(WindowId(kTraceLayerMenuId), Utf8("選択されたレイヤーをトレース元に指定"));
  menu.Append(WindowId(kNoTraceMenuId), Utf8("トレースを解除"));
  PopupMenu(&menu, ScreenToClient(event.GetPosition()));
}

void MainWindow::MainWindowCommand(int id) {
  switch (id) {
    case kKeyImageListId:
      SelectKeyImage();
      break;
    case kGenerateButtonId:
      Generate();
      break;
    case kResetButtonId:
      ResetLayer();
      break;
    case kBrowseButtonId:
      ChooseOutputFolder();
      break;
    case kManualModeButtonId:
      OpenManualMode();
      break;
    case kAddLayerButtonId:
      AddLayerCommand();
      break;
    case kDeleteLayerButtonId:
      DeleteLayer();
      break;
    case kLayerListId:
      SelectLayer();
      break;
    case kSwapLayerButtonId:
      SwapLayer();
      break;
    case kLoadWorkButtonId:
      LoadWork();
      break;
    case kSaveWorkButtonId:
      SaveDocument(0);
      break;
    case kTraceLayerMenuId:
      traceLayerIndex = currentLayer;
      break;
    case kNoTraceMenuId:
      traceLayerIndex = -1;
      break;
    default:
      break;
  }
}

void MainWindow::SelectKeyImage() {
  PausePreview();
  const int selected = m_keyImageList->GetSelection();
  currentKeyImage = selected == wxNOT_FOUND ? 0 : selected;
  ResumePreview();
}

void MainWindow::ResetLayer() {
  PausePreview();
  m_keyImageList->Clear();
  ReleaseLayer(currentLayer, 1);
  ResumePreview();
}

void MainWindow::ChooseOutputFolder() {
  PausePreview();
  // The chooser shows the folder field 4 names, or the home folder once that is gone.
  std::error_code missing;
  const std::string start =
      std::filesystem::is_directory(outputFolder, missing) ? outputFolder : HomeFolder();
  if (const auto folder = ChooseFolder("フォルダを選択してください", start)) {
    // Cut to fit, the path would name another folder, or none.
    if (folder->size() < sizeof outputFolder) {
      std::snprintf(outputFolder, sizeof outputFolder, "%s", folder->c_str());
      m_outputFolderField->SetValue(Utf8(outputFolder));
    } else {
      ShowPathTooLong(PathKind::Folder, *folder, sizeof outputFolder - 1);
    }
  }
  ResumePreview();
}

void MainWindow::AddLayerCommand() {
  PausePreview();
  // With every slot taken no layer is made and the list keeps one item per layer.
  if (AddLayer() >= 0) {
    m_layerList->Append(Utf8(NameAddedLayer().c_str()));
  }
  ResumePreview();
}

void MainWindow::DeleteLayer() {
  PausePreview();
  if (m_layerList->GetCount() < 2) {
    ResumePreview();
    return;
  }
  m_layerList->Delete(currentLayer);
  DeleteLayerSlot(currentLayer);
  currentLayer = 0;
  m_layerList->SetSelection(0);
  SelectLayer();
  ResumePreview();
}

void MainWindow::SelectLayer() {
  PausePreview();
  const int selected = m_layerList->GetSelection();
  currentLayer = selected == wxNOT_FOUND ? 0 : selected;
  m_keyImageList->Clear();
  for (const std::string& path : KeyImagePaths(currentLayer)) {
    m_keyImageList->Append(Utf8(path.c_str()));
  }
  if (currentKeyImage >= static_cast<int32_t>(m_keyImageList->GetCount())) {
    currentKeyImage = 0;
  }
  if (!m_keyImageList->IsEmpty()) {
    m_keyImageList->SetSelection(currentKeyImage);
  }
  ResumePreview();
}

void MainWindow::SwapLayer() {
  if (m_layerList->GetCount() < 2 || currentLayer + 1 >= kMaxLayers) {
    return;
  }
  PausePreview();
  const wxString name = m_layerList->GetString(currentLayer);
  m_layerList->Delete(currentLayer);
  if (layerTable[currentLayer + 1] != nullptr) {
    m_layerList->Insert(name, currentLayer + 1);
    ExchangeLayerSlots(currentLayer, currentLayer + 1);
    ++currentLayer;
  } else {
    m_layerList->Insert(name, currentLayer - 1);
    ExchangeLayerSlots(currentLayer - 1, currentLayer);
    --currentLayer;
  }
  m_layerList->SetSelection(currentLayer);
  SelectLayer();
  ResumePreview();
}

void MainWindow::Generate() {
  RunGenerateCommand(FieldText(m_inBetweenCountField), FieldText(m_outputNameField),
                     [this] { RunGenerateDialog(this); });
}

void MainWindow::OpenManualMode() {
  PausePreview();
  if (ValidateDocument() < 0) {
    ResumePreview();
    return;
  }
  EnableMainControls(false);
  EnableCloseButton(false);
  OpenManualPanel(this);
  ResumePreview();
}

void MainWindow::LoadWork() {
  PausePreview();
  LoadWorkData();
  RefillLayerList();
  currentLayer = 0;
  m_layerList->SetSelection(0);
  SelectLayer();
  ResumePreview();
}

bool MainWindow::MainWindowDrop(const std::vector<std::string>& paths) {
  // A generation thread is writing the records inside a pause its starter holds; taking key
  // images now would change its layer under it, and this drop's release would let the preview
  // run beside it. The manual editor takes drops: it works inside pauses of its own, and its
  // panel makes the picture windows again only when what they show has changed.
  if (generationRunning != 0) {
    return false;
  }
  PausePreview();
  for (const std::string& path : TakeDroppedKeyImages(paths)) {
    m_keyImageList->Append(Utf8(path.c_str()));
  }
  if (!m_keyImageList->IsEmpty() && m_keyImageList->GetSelection() == wxNOT_FOUND) {
    m_keyImageList->SetSelection(0);
    currentKeyImage = 0;
  }
  ResumePreview();
  return true;
}

void MainWindow::MainWindowTimer() {
  if (manualModeEnded != 0) {
    EnableMainControls(true);
    manualModeEnded = 0;
  }
  if (generationRunning != 0) {
    if (!m_listsDisabled) {
      m_keyImageList->Disable();
      m_layerList->Disable();
      m_listsDisabled = true;
    }
  } else if (m_listsDisabled) {
    m_keyImageList->Enable();
    m_layerList->Enable();
    m_listsDisabled = false;
  }
}

void MainWindow::EnableMainControls(bool enable) {
  for (const int id :
       {kResetButtonId, kGenerateButtonId, kBrowseButtonId, kManualModeButtonId, kAddLayerButtonId,
        kDeleteLayerButtonId, kSwapLayerButtonId, kLoadWorkButtonId, kSaveWorkButtonId}) {
    m_client->FindWindow(id)->Enable(enable);
  }
}

void MainWindow::RefillLayerList() {
  m_layerList->Clear();
  for (const std::string& name : RefilledLayerNames()) {
    m_layerList->Append(Utf8(name.c_str()));
  }
}
