// The editor's main window: the layer list, the key-image list, the document's buttons and
// the three output fields, placed at fixed pixel positions. Its handlers dispatch by the
// controls' command ids; the document effects live in the editor's logic library.
#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

#include <string>
#include <vector>

class wxListBox;
class wxPanel;
class wxTextCtrl;

// Command ids of the main window's controls and context menu.
enum MainCommand : int {
  kKeyImageListId = 0,
  kGenerateButtonId = 1,
  kResetButtonId = 2,
  kBrowseButtonId = 3,
  kOutputFolderFieldId = 4,
  kInBetweenCountFieldId = 5,
  kOutputNameFieldId = 6,
  kManualModeButtonId = 7,
  kAddLayerButtonId = 10,
  kDeleteLayerButtonId = 11,
  kLayerListId = 12,
  kSwapLayerButtonId = 13,
  kLoadWorkButtonId = 14,
  kSaveWorkButtonId = 15,
  kTraceLayerMenuId = 40051,
  kNoTraceMenuId = 40000,
};

inline constexpr int kMainTimerId = 24;

class MainWindow : public wxFrame {
 public:
  // Reads the settings, builds the controls, creates layer 0 and starts the timer and the
  // preview thread.
  MainWindow();

  // Runs the command with this id as a click, a list notification or a menu choice would.
  void MainWindowCommand(int id);
  // Takes dropped key images into the current layer. Refused (false, nothing changes) while a
  // control-point generation runs.
  bool MainWindowDrop(const std::vector<std::string>& paths);
  // The 300 ms timer's work: buttons back after manual mode, lists off during a generation.
  void MainWindowTimer();
  // Enables or disables the document's buttons; the lists and the fields stay as they are.
  void EnableMainControls(bool enable);
  // Empties the layer list and names one item per present layer.
  void RefillLayerList();

 private:
  void OnPaint(wxPaintEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);

  void SelectKeyImage();
  void ResetLayer();
  void ChooseOutputFolder();
  void AddLayerCommand();
  void DeleteLayer();
  void SelectLayer();
  void SwapLayer();
  void Generate();
  void OpenManualMode();
  void LoadWork();

  wxPanel* m_client = nullptr;  // the painted background that holds every control
  wxListBox* m_layerList = nullptr;
  wxListBox* m_keyImageList = nullptr;
  wxTextCtrl* m_outputFolderField = nullptr;
  wxTextCtrl* m_inBetweenCountField = nullptr;
  wxTextCtrl* m_outputNameField = nullptr;
  wxTimer m_timer;
  bool m_listsDisabled = false;  // the timer disabled both lists while a generation runs
};

// The main window, set as the last step of its creation.
extern MainWindow* mainWindow;
