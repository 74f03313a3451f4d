#include "editor/ui/main_window.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <system_error>

#include "core/current_selection.h"
#include "core/store.h"
#include "editor/manual_options.h"
#include "editor/settings.h"
#include "editor/start_folder.h"

MainWindow* mainWindow = nullptr;

namespace {

constexpr char kProductName[] = "Tweenary";

wxString Utf8(const char* text) {
  return wxString::FromUTF8(text);
}

wxButton* MakeButton(wxWindow* parent, int id, const char* text, int x, int y, int width,
                     int height) {
  return new wxButton(parent, id, Utf8(text), wxPoint(x, y), wxSize(width, height));
}

}  // namespace

MainWindow::MainWindow()
    : wxFrame(nullptr, wxID_ANY, wxString::Format("%s ", kProductName) + Utf8("Dalvex版"),
              wxDefaultPosition, wxSize(860, 540)) {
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
  m_inBetweenCountField = new wxTextCtrl(m_client, kInBetweenCountFieldId, "1", wxPoint(720, 250),
                                         wxSize(60, 20), wxTE_RIGHT);
  m_outputNameField = new wxTextCtrl(m_client, kOutputNameFieldId, Utf8(outputName),
                                     wxPoint(585, 390), wxSize(150, 20), wxTE_RIGHT);
  MakeButton(m_client, kManualModeButtonId, "手動モード", 305, 250, 100, 30);
  MakeButton(m_client, kLoadWorkButtonId, "作業データ読込", 20, 460, 130, 30);
  MakeButton(m_client, kSaveWorkButtonId, "作業データ保存", 150, 460, 130, 30);

  removeGhost = 0;
  std::error_code ignored;
  std::filesystem::create_directory("TNtemp", ignored);
  std::snprintf(startFolder, sizeof startFolder, "%s",
                std::filesystem::current_path(ignored).c_str());

  m_layerList->Append(Utf8("レイヤー0"));
  m_layerList->SetSelection(0);
  currentLayer = 0;
  AddLayer();

  Bind(wxEVT_CLOSE_WINDOW, &MainWindow::OnClose, this);
  mainWindow = this;
}

void MainWindow::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(m_client);
  dc.SetFont(wxFont(wxFontInfo(wxSize(0, 17)).Encoding(wxFONTENCODING_UTF8)));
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

void MainWindow::OnClose(wxCloseEvent&) {
  if (previewMode == 0) {
    std::snprintf(outputName, 100, "%s", m_outputNameField->GetValue().utf8_str().data());
    WriteSettingsFile(SettingsFields::AllFive);
  }
  mainWindow = nullptr;
  Destroy();
}
