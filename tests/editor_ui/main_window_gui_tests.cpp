#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/evtloop.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/current_selection.h"
#include "core/records.h"
#include "core/store.h"
#include "editor/dialog_seam.h"
#include "editor/generation_flags.h"
#include "editor/manual_options.h"
#include "editor/picture_view.h"
#include "editor/preview_pause.h"
#include "editor/progress.h"
#include "editor/settings.h"
#include "editor/ui/dialog_layout.h"
#include "editor/ui/generate_dialog.h"
#include "editor/ui/main_window.h"
#include "editor/ui/picture_window.h"
#include "editor/ui/progress_dialog.h"
#include "editor/ui/wx_dialogs.h"
#include "kit/kit.h"
#include "tests/editor_ui/support/screen_pixels.h"
#include "tests/editor_ui/support/test_app.h"
#include "tests/editor_ui/support/test_images.h"

// GTK and fontconfig keep caches for the life of the process that LeakSanitizer reports as
// leaks; they are not ours, so leak checking is off for this window test only.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}

namespace {

std::filesystem::path MakeFolder() {
  auto folder = std::filesystem::temp_directory_path() /
                ("tweenary_gui_" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(folder);
  return folder;
}

// Runs `step` from the event loop of whatever modal dialog the next call opens.
void WhenModal(std::function<void()> step) {
  wxTheApp->CallAfter(std::move(step));
}

void PressButton(wxWindow* dialog, int id) {
  wxCommandEvent click(wxEVT_BUTTON, WindowId(id));
  click.SetEventObject(dialog->FindWindow(WindowId(id)));
  dialog->GetEventHandler()->ProcessEvent(click);
}

wxWindow* ManualPanel() {
  wxWindow* panel = wxWindow::FindWindowByName("IDD_MANUBOTTON");
  return panel != nullptr && !panel->IsBeingDeleted() ? panel : nullptr;
}

// Closes the manual panel, as often as a pending re-creation of its picture windows needs,
// until manual mode has ended. A close is taken once the picture windows have closed for it:
// the panel then ends, or, with a re-creation pending, opens them again (clearing the close
// request) and needs another close.
void EndManualMode() {
  while (wxWindow* panel = ManualPanel()) {
    panel->Close();
    ASSERT_TRUE(RunUntil([] { return ManualPanel() == nullptr || closePictureWindows == 0; }));
  }
  EXPECT_EQ(manualEditorOpen, 0);
}

class MainWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartTestApp("main_window_gui_tests"); }

  void SetUp() override {
    folder = MakeFolder();
    previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    InstallDialogHooks(
        {[this](std::string_view text, MessageBoxStyle) { messages.emplace_back(text); },
         {},
         [this](std::string_view, const std::string& start) {
           folderStarts.push_back(start);
           return std::optional(folder.string());
         }});
    // The document is the process's; every test starts as the editor does, without layers.
    for (int layer = 0; layer < kMaxLayers; ++layer) {
      ReleaseLayer(layer, 0);
    }
    currentKeyImage = 0;
    window = new MainWindow();
    window->Show();
  }

  void TearDown() override { EndMainWindowTest(previous, folder); }

  template <typename Control>
  Control* Find(int id) {
    return dynamic_cast<Control*>(window->FindWindow(id));
  }

  std::filesystem::path folder;
  std::filesystem::path previous;
  std::vector<std::string> messages;
  std::vector<std::string> folderStarts;  // the folder each folder chooser showed first
  MainWindow* window = nullptr;
};

TEST_F(MainWindowTest, StartsWithItsControlsLayerZeroAndTheSettings) {
  EXPECT_EQ(window->GetTitle().utf8_string(), "Tweenary Dalvex版");
  EXPECT_EQ(window->GetSize(), wxSize(860, 540));
  const std::vector<std::pair<int, const char*>> buttons = {
      {kGenerateButtonId, "データ生成"},    {kResetButtonId, "リセット"},
      {kDeleteLayerButtonId, "削除"},       {kAddLayerButtonId, "追加"},
      {kSwapLayerButtonId, "交換"},         {kBrowseButtonId, "参照"},
      {kManualModeButtonId, "手動モード"},  {kLoadWorkButtonId, "作業データ読込"},
      {kSaveWorkButtonId, "作業データ保存"}};
  for (const auto& [id, text] : buttons) {
    auto* button = Find<wxButton>(id);
    ASSERT_NE(button, nullptr) << id;
    EXPECT_EQ(button->GetLabel().utf8_string(), text);
  }
  EXPECT_EQ(Find<wxTextCtrl>(kOutputFolderFieldId)->GetValue().utf8_string(),
            std::string(getenv("HOME")));
  EXPECT_EQ(Find<wxTextCtrl>(kOutputNameFieldId)->GetValue(), "MyPicture");
  EXPECT_EQ(Find<wxTextCtrl>(kInBetweenCountFieldId)->GetValue(), "1");
  auto* layers = Find<wxListBox>(kLayerListId);
  ASSERT_EQ(layers->GetCount(), 1u);
  EXPECT_EQ(layers->GetString(0).utf8_string(), "レイヤー0");
  EXPECT_EQ(layers->GetSelection(), 0);
  EXPECT_TRUE(Find<wxListBox>(kKeyImageListId)->IsEmpty());
  EXPECT_TRUE(std::filesystem::is_directory(folder / "TNtemp"));
  EXPECT_NE(layerTable[0], nullptr);
}

TEST_F(MainWindowTest, LayerCommandsKeepTheListsInStepWithTheDocument) {
  WritePng((folder / "a.png").string(), 16, 12);
  window->MainWindowDrop({(folder / "a.png").string(), (folder / "a.png").string()});
  auto* keyImages = Find<wxListBox>(kKeyImageListId);
  EXPECT_EQ(keyImages->GetCount(), 2u);
  EXPECT_EQ(keyImages->GetSelection(), 0);

  window->MainWindowCommand(kAddLayerButtonId);
  auto* layers = Find<wxListBox>(kLayerListId);
  ASSERT_EQ(layers->GetCount(), 2u);
  EXPECT_EQ(layers->GetSelection(), 0);

  // Swapping the first layer moves it down; the selection follows it and its key images.
  window->MainWindowCommand(kSwapLayerButtonId);
  EXPECT_EQ(currentLayer, 1);
  EXPECT_EQ(layers->GetString(1).utf8_string(), "レイヤー0");
  EXPECT_EQ(layers->GetSelection(), 1);
  EXPECT_EQ(keyImages->GetCount(), 2u);

  window->MainWindowCommand(kDeleteLayerButtonId);
  EXPECT_EQ(layers->GetCount(), 1u);
  EXPECT_EQ(currentLayer, 0);
  EXPECT_EQ(layers->GetString(0).utf8_string(), "レイヤー1");
  EXPECT_TRUE(keyImages->IsEmpty());
  window->MainWindowCommand(kDeleteLayerButtonId);
  EXPECT_EQ(layers->GetCount(), 1u);

  window->MainWindowCommand(kBrowseButtonId);
  EXPECT_EQ(std::string(outputFolder), folder.string());
  EXPECT_EQ(Find<wxTextCtrl>(kOutputFolderFieldId)->GetValue().utf8_string(), folder.string());
}

// The folder chooser starts in the output folder, or in the home folder once that is gone.
TEST_F(MainWindowTest, FolderChooserStartsInTheOutputFolder) {
  const std::string home = getenv("HOME");
  window->MainWindowCommand(kBrowseButtonId);
  window->MainWindowCommand(kBrowseButtonId);
  std::snprintf(outputFolder, sizeof outputFolder, "%s", (folder / "gone").c_str());
  window->MainWindowCommand(kBrowseButtonId);
  EXPECT_EQ(folderStarts, (std::vector<std::string>{home, folder.string(), home}));
}

TEST_F(MainWindowTest, GenerateWritesFramesThroughTheDialog) {
  WritePng((folder / "a.png").string(), 16, 12);
  WritePng((folder / "b.png").string(), 16, 12);
  window->MainWindowDrop({(folder / "a.png").string(), (folder / "b.png").string()});
  std::snprintf(outputFolder, sizeof outputFolder, "%s", folder.c_str());
  Find<wxTextCtrl>(kInBetweenCountFieldId)->SetValue("1");
  Find<wxTextCtrl>(kOutputNameFieldId)->SetValue("walk");

  bool sawDialog = false;
  WhenModal([&sawDialog] {
    wxWindow* dialog = wxWindow::FindWindowByName("IDD_TexGen");
    ASSERT_NE(dialog, nullptr);
    sawDialog = true;
    // No automatic points: the frames come straight from the key images.
    auto* autoPoints =
        dynamic_cast<wxCheckBox*>(dialog->FindWindow(WindowId(kGenerateAutoPointsId)));
    autoPoints->SetValue(false);
    wxCommandEvent toggled(wxEVT_CHECKBOX, WindowId(kGenerateAutoPointsId));
    dialog->GetEventHandler()->ProcessEvent(toggled);
    PressButton(dialog, kGenerateCreateId);
  });
  window->MainWindowCommand(kGenerateButtonId);

  EXPECT_TRUE(sawDialog);
  EXPECT_EQ(autoGenerateMissingPoints, 0);
  for (int frame = 0; frame < 4; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "walk%04d.png", frame);
    EXPECT_TRUE(std::filesystem::exists(folder / "walk" / name)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "walk" / "walk0004.png"));
  EXPECT_EQ(messages, std::vector<std::string>{"補間画像作成完了しました"});

  // Cancel ends the dialog without the completion message.
  WhenModal([] { PressButton(wxWindow::FindWindowByName("IDD_TexGen"), kGenerateCancelId); });
  window->MainWindowCommand(kGenerateButtonId);
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(MainWindowTest, GenerateRunsAutomaticPointsFirstWhenAsked) {
  WritePng((folder / "a.png").string(), 64, 64);
  window->MainWindowDrop({(folder / "a.png").string()});
  std::snprintf(outputFolder, sizeof outputFolder, "%s", folder.c_str());
  Find<wxTextCtrl>(kOutputNameFieldId)->SetValue("auto");
  autoGenerateMissingPoints = 1;
  WhenModal([] { PressButton(wxWindow::FindWindowByName("IDD_TexGen"), kGenerateCreateId); });
  window->MainWindowCommand(kGenerateButtonId);

  EXPECT_EQ(layerTable[0]->keyImages[0]->hasPoints, 1);
  EXPECT_EQ(generationRunning, 0);
  EXPECT_TRUE(std::filesystem::exists(folder / "auto" / "auto0001.png"));
}

TEST_F(MainWindowTest, ClosingWritesTheSettingsWithTheTypedName) {
  Find<wxTextCtrl>(kOutputNameFieldId)->SetValue(std::string(120, 'n'));
  window->Close();
  EXPECT_EQ(mainWindow, nullptr);
  ASSERT_TRUE(std::filesystem::exists(folder / "config.dat"));
  ReadSettingsFile();
  EXPECT_EQ(std::string(outputName), std::string(99, 'n'));
}

// Field 6 is taken at 99 bytes, cut between two characters so that the next start can show
// it. Field 4's folder is taken whole up to 399 bytes; a longer one is refused, since cut it
// would name another folder. Both texts have a three-byte character across their limit.
TEST_F(MainWindowTest, TextsAtTheirLimitsSurviveACloseAndARestart) {
  std::string name = "walk_";
  for (int i = 0; i < 40; ++i) {
    name += "歩";
  }
  const std::string kept = name.substr(0, 5 + 31 * 3);
  std::string longFolder = "/f";  // 2 + 3 x 133 = 401 bytes
  for (int i = 0; i < 133; ++i) {
    longFolder += "歩";
  }
  const std::string keptFolder = longFolder.substr(0, 2 + 132 * 3) + "x";  // 399 bytes
  std::vector<std::string> chosen = {keptFolder, longFolder};
  InstallDialogHooks(
      {[this](std::string_view text, MessageBoxStyle) { messages.emplace_back(text); },
       {},
       [&](std::string_view, const std::string&) {
         const std::string next = chosen.front();
         chosen.erase(chosen.begin());
         return std::optional(next);
       }});
  window->MainWindowCommand(kBrowseButtonId);
  window->MainWindowCommand(kBrowseButtonId);
  EXPECT_EQ(messages,
            std::vector<std::string>{"フォルダのパスが長すぎます（399バイトまで）\n" + longFolder});
  EXPECT_EQ(std::string(outputFolder), keptFolder);
  EXPECT_EQ(Find<wxTextCtrl>(kOutputFolderFieldId)->GetValue().utf8_string(), keptFolder);
  Find<wxTextCtrl>(kOutputNameFieldId)->SetValue(wxString::FromUTF8(name));
  window->Close();
  ASSERT_EQ(mainWindow, nullptr);

  for (int layer = 0; layer < kMaxLayers; ++layer) {
    ReleaseLayer(layer, 0);
  }
  window = new MainWindow();
  window->Show();
  EXPECT_EQ(std::string(outputName), kept);
  EXPECT_EQ(Find<wxTextCtrl>(kOutputNameFieldId)->GetValue().utf8_string(), kept);
  EXPECT_EQ(Find<wxTextCtrl>(kOutputFolderFieldId)->GetValue().utf8_string(), keptFolder);
  window->Close();
  ReadSettingsFile();
  EXPECT_EQ(std::string(outputName), kept);
  EXPECT_EQ(std::string(outputFolder), keptFolder);
}

// A dropped path longer than a key image's 255 bytes stops the drop with one message; the
// files before it stay in the layer and the list, and the file its cut would name is not taken.
TEST_F(MainWindowTest, ADropStopsAtAPathTooLongToKeep) {
  const std::string a = (folder / "a.png").string();
  WritePng(a, 16, 12);
  const std::string pad(255 - folder.string().size() - 7, 'd');
  std::filesystem::create_directory(folder / pad);
  const std::string cut = (folder / pad / "k.png").string();
  ASSERT_EQ(cut.size(), 255u);
  WritePng(cut, 16, 12);
  const std::string tooLong = cut + "x";

  EXPECT_TRUE(window->MainWindowDrop({a, tooLong, a}));
  auto* keyImages = Find<wxListBox>(kKeyImageListId);
  ASSERT_EQ(keyImages->GetCount(), 1u);
  EXPECT_EQ(keyImages->GetString(0).utf8_string(), a);
  EXPECT_EQ(keyImages->GetSelection(), 0);
  EXPECT_EQ(layerTable[0]->keyImageCount, 1);
  EXPECT_EQ(messages,
            std::vector<std::string>{"ファイルのパスが長すぎます（255バイトまで）\n" + tooLong});
}

// Nothing but the generation thread may touch the records until it has ended: a drop then
// is refused, and the pause its starter holds stays in force. The generation is held at its
// load-failure message until the drop has been tried, so the drop surely falls inside it.
TEST_F(MainWindowTest, ADropDuringAGenerationChangesNothingAndKeepsThePreviewParked) {
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    WritePng((folder / name).string(), 64, 48);
  }
  window->MainWindowDrop({(folder / "a.png").string(), (folder / "b.png").string()});
  window->MainWindowCommand(kManualModeButtonId);
  wxWindow* panel = wxWindow::FindWindowByName("IDD_MANUBOTTON");
  ASSERT_NE(panel, nullptr);
  std::ofstream(folder / "b.png", std::ios::trunc) << "no picture";

  bool taken = true;
  uint8_t runningAtDrop = 0;
  uint8_t pauseAfterDrop = 0;
  std::promise<void> dropTried;
  bool heldUntilTheDrop = false;
  // The generation thread calls this and waits for the drop it asks the main thread for.
  InstallDialogHooks({[&](std::string_view text, MessageBoxStyle) {
                        messages.emplace_back(text);
                        wxTheApp->CallAfter([&] {
                          runningAtDrop = generationRunning;
                          taken = window->MainWindowDrop({(folder / "c.png").string()});
                          pauseAfterDrop = previewPauseRequest;
                          dropTried.set_value();
                        });
                        heldUntilTheDrop =
                            dropTried.get_future().wait_for(std::chrono::minutes(1)) ==
                            std::future_status::ready;
                      },
                      {},
                      {}});
  wxWindow* generate = wxWindow::FindWindowByName("40024", panel);
  wxCommandEvent click(wxEVT_BUTTON, generate->GetId());
  click.SetEventObject(generate);
  generate->GetEventHandler()->ProcessEvent(click);

  EXPECT_TRUE(heldUntilTheDrop);
  EXPECT_EQ(messages, std::vector<std::string>{"画像ファイルの読み込みに失敗しました"});
  EXPECT_EQ(runningAtDrop, 1);
  EXPECT_FALSE(taken);
  EXPECT_EQ(pauseAfterDrop, 1);
  EXPECT_EQ(layerTable[0]->keyImageCount, 2);
  EXPECT_EQ(layerTable[0]->keyImages[2], nullptr);
  EXPECT_EQ(Find<wxListBox>(kKeyImageListId)->GetCount(), 2u);

  // The panel re-creates its picture windows after the generation; a close then ends manual
  // mode, as a second click on its close box would.
  EndManualMode();
  // Once the generation has ended a drop is taken again.
  EXPECT_TRUE(window->MainWindowDrop({(folder / "c.png").string()}));
  EXPECT_EQ(layerTable[0]->keyImageCount, 3);
}

// Titles the open picture windows "old", so that windows made later are told apart from them
// even where they reuse their addresses.
void MarkPictureWindowsOld() {
  for (wxWindow* top : wxTopLevelWindows) {
    if (top->GetName() == "IDD_MANUPIC") {
      top->SetLabel("old");
    }
  }
}

// The open picture windows titled `title` (any title when it is empty), left first; null for a
// side without one.
std::array<wxWindow*, 2> PictureWindowsTitled(const wxString& title) {
  std::array<wxWindow*, 2> pictures{};
  for (wxWindow* top : wxTopLevelWindows) {
    if (top->GetName() == "IDD_MANUPIC" && !top->IsBeingDeleted() &&
        (title.empty() || top->GetLabel() == title)) {
      pictures[top == leftPictureWindow ? 0 : 1] = top;
    }
  }
  return pictures;
}

bool BothOpen(const std::array<wxWindow*, 2>& pictures) {
  return pictures[0] != nullptr && pictures[1] != nullptr;
}

// Drops `paths` while the manual editor is open and runs the event loop until the panel has
// answered: picture windows made after the drop are open, or the panel's timer has looked at
// the grown layer twice and asked for none. The windows open before are titled "old".
void DropUnderTheManualEditor(MainWindow* window, const std::vector<std::string>& paths) {
  MarkPictureWindowsOld();
  EventCounts ticks(wxEVT_TIMER);
  ASSERT_TRUE(window->MainWindowDrop(paths));
  ticks.counts.clear();
  ASSERT_TRUE(RunUntil([&ticks] {
    return BothOpen(PictureWindowsTitled("Tweenary")) ||
           (ticks.counts[ManualPanel()] >= 2 && closePictureWindows == 0);
  }));
}

void SendMouse(wxWindow* window, wxEventType type, PixelPoint at) {
  wxMouseEvent event(type);
  event.SetPosition(wxPoint(at.x, at.y));
  event.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(event);
}

// Places the pair in `slot` of each of layer 0's first three key images at (x + 20 i, y), i the
// key image, while the preview is parked.
void PlacePairs(int slot, int32_t x, int32_t y) {
  PausePreview();
  for (int i = 0; i < 3; ++i) {
    KeyImageRecord& keyImage = *layerTable[0]->keyImages[i];
    for (int half = 0; half < 2; ++half) {
      keyImage.points[half][slot] =
          std::make_unique<ControlPoint>(ControlPoint{.present = 1, .x = x + 20 * i, .y = y});
    }
    keyImage.hasPoints = 1;
  }
  ResumePreview();
}

// Checks that the pairs `PlacePairs` placed are still there as they were.
void ExpectPairs(int slot, int32_t x, int32_t y) {
  for (int i = 0; i < 3; ++i) {
    for (int half = 0; half < 2; ++half) {
      const ControlPoint* point = layerTable[0]->keyImages[i]->points[half][slot].get();
      ASSERT_NE(point, nullptr) << i << ", " << half;
      EXPECT_EQ(point->x, x + 20 * i);
      EXPECT_EQ(point->y, y);
    }
  }
}

// The client size of a picture window for a picture area of `area` at the fit zoom.
wxSize FitSize(wxSize area) {
  return wxSize(static_cast<int>(baseZoom * area.x), static_cast<int>(baseZoom * area.y));
}

// Raises each picture window and has it drawn, so the screen shows it as it is.
void RaiseAndDraw(const std::array<wxWindow*, 2>& pictures) {
  for (wxWindow* picture : pictures) {
    if (picture != nullptr) {
      picture->Raise();
      EXPECT_TRUE(RunUntilRedrawn(picture));
    }
  }
}

// Has `change` run and returns the two picture windows made after it, left first, each raised
// and drawn.
std::array<wxWindow*, 2> PictureWindowsRemadeAfter(const std::function<void()>& change) {
  MarkPictureWindowsOld();
  change();
  EXPECT_TRUE(RunUntil([] { return BothOpen(PictureWindowsTitled("Tweenary")); }));
  const std::array<wxWindow*, 2> pictures = PictureWindowsTitled("Tweenary");
  RaiseAndDraw(pictures);
  return pictures;
}

// The colour the display shows at image pixel (x, y) of a picture window's current view.
std::array<int, 3> ShownAt(wxWindow* picture, int x, int y) {
  const PixelPoint panel = ImageToPanel(x, y, viewOffset);
  const wxPoint screen = picture->ClientToScreen(wxPoint(panel.x, panel.y));
  const std::vector<char> pixel = ScreenPixels(screen.x, screen.y, 1, 1);  // B, G, R, unused
  return {static_cast<uint8_t>(pixel[2]), static_cast<uint8_t>(pixel[1]),
          static_cast<uint8_t>(pixel[0])};
}

// The colours the display shows at image pixels (100, 150) and (300, 150) of a picture window's
// current view.
std::array<std::array<int, 3>, 2> ShownAcross(wxWindow* picture) {
  return {ShownAt(picture, 100, 150), ShownAt(picture, 300, 150)};
}

// Dropping stays available while the manual editor is open. The layer takes the size of the
// key image dropped last, so a smaller one shrinks it; the picture windows follow the changed
// layer and then a selection of the new key image, showing the top left of each picture at the
// new size, and a generation from the panel runs over the grown layer.
TEST_F(MainWindowTest, ADropWhileTheManualEditorIsOpenIsTakenAndTheEditorFollowsIt) {
  const std::string a = (folder / "a.png").string();
  const std::string b = (folder / "b.png").string();
  const std::string small = (folder / "small.png").string();
  WritePng(a, 800, 600);
  WritePng(b, 800, 600);
  WritePng(small, 400, 300);
  window->MainWindowDrop({a, b});
  auto* keyImages = Find<wxListBox>(kKeyImageListId);
  keyImages->SetSelection(1);
  window->MainWindowCommand(kKeyImageListId);
  window->MainWindowCommand(kManualModeButtonId);
  ASSERT_EQ(manualEditorOpen, 1);
  ASSERT_TRUE(RunUntil([] { return leftPictureWindow != nullptr; }));

  // The last key image's next one was the first; after the drop it is the new one.
  bool taken = false;
  std::array<wxWindow*, 2> pictures =
      PictureWindowsRemadeAfter([&] { taken = window->MainWindowDrop({small}); });
  EXPECT_TRUE(taken);
  ASSERT_EQ(keyImages->GetCount(), 3u);
  EXPECT_EQ(keyImages->GetString(2).utf8_string(), small);
  EXPECT_EQ(keyImages->GetSelection(), 1);
  EXPECT_EQ(layerTable[0]->keyImageCount, 3);
  EXPECT_EQ(layerTable[0]->width, 400);
  EXPECT_EQ(layerTable[0]->height, 300);
  EXPECT_EQ(previewPauseRequest, 0);
  EXPECT_TRUE(messages.empty());
  ASSERT_NE(pictures[1], nullptr);
  // Red and blue halves, of which the top left 400 x 300 pixels of an 800 x 600 one are red.
  const std::array<int, 3> red{200, 30, 30};
  const std::array<int, 3> blue{30, 30, 200};
  EXPECT_EQ(pictures[0]->GetClientSize(),
            wxSize(static_cast<int>(baseZoom * 400), static_cast<int>(baseZoom * 300)));
  EXPECT_EQ(ShownAcross(pictures[0]), (std::array{red, red}));
  EXPECT_EQ(ShownAcross(pictures[1]), (std::array{red, blue}));

  pictures = PictureWindowsRemadeAfter([&] {
    keyImages->SetSelection(2);
    window->MainWindowCommand(kKeyImageListId);
  });
  EXPECT_EQ(currentKeyImage, 2);
  ASSERT_NE(pictures[1], nullptr);
  EXPECT_EQ(ShownAcross(pictures[0]), (std::array{red, blue}));
  EXPECT_EQ(ShownAcross(pictures[1]), (std::array{red, red}));

  // "制御点自動生成（全画像）" over the three key images of two sizes.
  wxWindow* generate = wxWindow::FindWindowByName("40027", ManualPanel());
  ASSERT_NE(generate, nullptr);
  wxCommandEvent click(wxEVT_BUTTON, generate->GetId());
  click.SetEventObject(generate);
  generate->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(generationRunning, 0);
  EXPECT_EQ(generationCancelled, 0);
  EXPECT_TRUE(messages.empty());
  for (int slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(layerTable[0]->keyImages[slot]->hasPoints, 1) << slot;
  }
  EndManualMode();
}

// A drop into the layer makes the picture windows again only when what they show changes: the
// current key image, the one after it (the first after the last) or the layer's size. Windows
// that stay keep their zoom and offset, and the pairs placed before stay either way.
TEST_F(MainWindowTest, ADropRemakesThePictureWindowsOnlyWhenWhatTheyShowChanges) {
  const std::array<std::array<int, 3>, 4> colours{
      {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {200, 200, 30}}};
  std::vector<std::string> paths;
  for (const char* name : {"k0.png", "k1.png", "k2.png", "k3.png"}) {
    paths.push_back((folder / name).string());
  }
  struct Case {
    const char* change;
    int selected;   // of three 320 x 240 key images
    wxSize fourth;  // the size of the one dropped
    bool remade;
  };
  const Case cases[] = {
      {"the first selected, its next stays the second", 0, wxSize(320, 240), false},
      {"the third selected, its next becomes the fourth", 2, wxSize(320, 240), true},
      {"the first selected, the layer takes a smaller size", 0, wxSize(160, 120), true},
  };
  auto* keyImages = Find<wxListBox>(kKeyImageListId);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    for (int i = 0; i < 3; ++i) {
      WriteFlatPng(paths[i], 320, 240, colours[i], 0);
    }
    WriteFlatPng(paths[3], c.fourth.x, c.fourth.y, colours[3], 0);
    window->MainWindowCommand(kResetButtonId);
    ASSERT_TRUE(window->MainWindowDrop({paths[0], paths[1], paths[2]}));
    keyImages->SetSelection(c.selected);
    window->MainWindowCommand(kKeyImageListId);
    window->MainWindowCommand(kManualModeButtonId);
    ASSERT_TRUE(RunUntil([] { return BothOpen(PictureWindowsTitled("Tweenary")); }));
    const std::array<wxWindow*, 2> before = PictureWindowsTitled("Tweenary");
    PlacePairs(5, 10, 30);
    editorZoom = baseZoom + 0.6;
    viewOffset = {-37, -23};

    ASSERT_NO_FATAL_FAILURE(DropUnderTheManualEditor(window, {paths[3]}));
    const std::array<wxWindow*, 2> after = PictureWindowsTitled("Tweenary");
    ASSERT_EQ(BothOpen(after), c.remade);
    if (c.remade) {
      EXPECT_DOUBLE_EQ(editorZoom, baseZoom);
      EXPECT_EQ(after[0]->GetClientSize(), FitSize(c.fourth));
      RaiseAndDraw(after);
      EXPECT_EQ(ShownAt(after[0], 40, 40), colours[c.selected]);
      EXPECT_EQ(ShownAt(after[1], 40, 40), colours[(c.selected + 1) % 4]);
    } else {
      EXPECT_EQ(PictureWindowsTitled("old"), before);
      EXPECT_DOUBLE_EQ(editorZoom, baseZoom + 0.6);
      EXPECT_EQ(viewOffset, (PixelPoint{-37, -23}));
    }
    ExpectPairs(5, 10, 30);
    EndManualMode();
    // The main window has taken the end of manual mode before the next case opens it again.
    ASSERT_TRUE(RunUntil([] { return manualModeEnded == 0; }));
  }
}

// A file that is no picture, dropped while the manual editor is open, becomes a key image
// without a size and leaves the layer without one. The picture windows then keep to the size of
// the current key image, still show the pictures that have one, and take clicks; a good picture
// dropped next gives the layer its size again. The pairs placed before stay throughout.
TEST_F(MainWindowTest, AFileThatIsNoPictureDroppedUnderTheManualEditorLeavesItUsable) {
  const std::array<std::array<int, 3>, 3> colours{{{200, 30, 30}, {30, 200, 30}, {30, 30, 200}}};
  std::vector<std::string> paths;
  for (const char* name : {"k0.png", "k1.png", "k2.png"}) {
    paths.push_back((folder / name).string());
  }
  const std::string broken = (folder / "bad.png").string();
  const std::string good = (folder / "good.png").string();
  const wxSize size(800, 600);
  for (int i = 0; i < 3; ++i) {
    WriteFlatPng(paths[i], size.x, size.y, colours[i], 0);
  }
  std::ofstream(broken) << "not a png\n";
  WriteFlatPng(good, size.x, size.y, {200, 200, 30}, 0);
  struct Case {
    const char* change;
    int selected;
  };
  const Case cases[] = {
      {"the first selected, its next stays the second", 0},
      {"the last selected, the file that is no picture becomes its next", 2},
  };
  auto* keyImages = Find<wxListBox>(kKeyImageListId);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    window->MainWindowCommand(kResetButtonId);
    ASSERT_TRUE(window->MainWindowDrop(paths));
    keyImages->SetSelection(c.selected);
    window->MainWindowCommand(kKeyImageListId);
    window->MainWindowCommand(kManualModeButtonId);
    ASSERT_TRUE(RunUntil([] { return BothOpen(PictureWindowsTitled("Tweenary")); }));
    PlacePairs(5, 500, 300);
    PlacePairs(6, 600, 300);

    ASSERT_NO_FATAL_FAILURE(DropUnderTheManualEditor(window, {broken}));
    EXPECT_EQ(layerTable[0]->keyImageCount, 4);
    EXPECT_EQ(layerTable[0]->width, 0);
    EXPECT_EQ(layerTable[0]->height, 0);
    std::array<wxWindow*, 2> pictures = PictureWindowsTitled("");
    ASSERT_TRUE(BothOpen(pictures));
    EXPECT_EQ(pictures[0]->GetClientSize(), FitSize(size));
    EXPECT_EQ(pictures[1]->GetClientSize(), FitSize(size));
    RaiseAndDraw(pictures);
    EXPECT_EQ(ShownAt(pictures[0], 40, 40), colours[c.selected]);
    if (c.selected == 0) {
      EXPECT_EQ(ShownAt(pictures[1], 40, 40), colours[1]);
    }
    // A right click on the current key image's pair in slot 6 deletes it.
    const PixelPoint pair6 = ImageToPanel(600 + 20 * c.selected, 300, viewOffset);
    SendMouse(pictures[0], wxEVT_RIGHT_DOWN, pair6);
    SendMouse(pictures[0], wxEVT_RIGHT_UP, pair6);
    EXPECT_FALSE(layerTable[0]->keyImages[c.selected]->points[0][6]);

    ASSERT_NO_FATAL_FAILURE(DropUnderTheManualEditor(window, {good}));
    EXPECT_EQ(layerTable[0]->keyImageCount, 5);
    EXPECT_EQ(layerTable[0]->width, size.x);
    EXPECT_EQ(layerTable[0]->height, size.y);
    pictures = PictureWindowsTitled("");
    ASSERT_TRUE(BothOpen(pictures));
    EXPECT_EQ(pictures[0]->GetClientSize(), FitSize(size));
    RaiseAndDraw(pictures);
    EXPECT_EQ(ShownAt(pictures[0], 40, 40), colours[c.selected]);
    ExpectPairs(5, 500, 300);
    for (int i = 0; i < 3; ++i) {
      for (int half = 0; half < 2; ++half) {
        EXPECT_EQ(layerTable[0]->keyImages[i]->points[half][6] != nullptr, i != c.selected)
            << i << ", " << half;
      }
    }
    EndManualMode();
    ASSERT_TRUE(RunUntil([] { return manualModeEnded == 0; }));
  }
}

// The manual editor opens on a layer whose key images are all files that are no pictures, as
// after loading work data whose pictures have gone: its windows stand in for pictures of 640 x
// 640 pixels, where pairs can be placed, deleted and reset.
TEST_F(MainWindowTest, TheManualEditorOpensOnALayerWithoutPictures) {
  const std::string first = (folder / "first.png").string();
  const std::string second = (folder / "second.png").string();
  std::ofstream(first) << "not a png\n";
  std::ofstream(second) << "";
  ASSERT_TRUE(window->MainWindowDrop({first, second}));
  ASSERT_EQ(layerTable[0]->keyImageCount, 2);
  window->MainWindowCommand(kManualModeButtonId);
  ASSERT_EQ(manualEditorOpen, 1);
  ASSERT_TRUE(RunUntil([] { return BothOpen(PictureWindowsTitled("Tweenary")); }));
  const std::array<wxWindow*, 2> pictures = PictureWindowsTitled("Tweenary");
  EXPECT_EQ(pictures[0]->GetClientSize(), FitSize(wxSize(640, 640)));
  EXPECT_EQ(pictures[1]->GetClientSize(), FitSize(wxSize(640, 640)));
  RaiseAndDraw(pictures);

  const KeyImageRecord& keyImage = *layerTable[0]->keyImages[0];
  const PixelPoint at = ImageToPanel(500, 400, viewOffset);
  SendMouse(pictures[1], wxEVT_LEFT_DOWN, at);
  SendMouse(pictures[1], wxEVT_LEFT_UP, at);
  ASSERT_TRUE(keyImage.points[1][299]);
  EXPECT_EQ(keyImage.points[1][299]->x, 500);
  EXPECT_EQ(keyImage.points[1][299]->y, 400);
  SendMouse(pictures[1], wxEVT_RIGHT_DOWN, at);
  SendMouse(pictures[1], wxEVT_RIGHT_UP, at);
  EXPECT_FALSE(keyImage.points[1][299]);

  SendMouse(pictures[0], wxEVT_LEFT_DOWN, at);
  SendMouse(pictures[0], wxEVT_LEFT_UP, at);
  ASSERT_TRUE(keyImage.points[0][299]);
  wxWindow* reset = wxWindow::FindWindowByName("40026", ManualPanel());
  ASSERT_NE(reset, nullptr);
  wxCommandEvent click(wxEVT_BUTTON, reset->GetId());
  click.SetEventObject(reset);
  reset->GetEventHandler()->ProcessEvent(click);
  EXPECT_FALSE(keyImage.points[0][299]);
  EXPECT_EQ(keyImage.hasPoints, 0);
  RaiseAndDraw(pictures);
  EndManualMode();
}

// The manual editor's windows open at their fixed screen places, whatever the toolkit would
// choose for a dialog owned by the main window.
TEST_F(MainWindowTest, ManualModeOpensItsWindowsAtTheirScreenPlaces) {
  WritePng((folder / "a.png").string(), 64, 48);
  window->MainWindowDrop({(folder / "a.png").string()});
  window->MainWindowCommand(kManualModeButtonId);
  wxWindow* panel = wxWindow::FindWindowByName("IDD_MANUBOTTON");
  ASSERT_NE(panel, nullptr);
  // Where the display has them (the client areas: no window manager runs here).
  EXPECT_EQ(panel->ClientToScreen(wxPoint(0, 0)), wxPoint(0, 0));
  std::vector<wxPoint> pictures;
  for (wxWindow* top : wxTopLevelWindows) {
    if (top->GetName() == "IDD_MANUPIC") {
      pictures.push_back(top->ClientToScreen(wxPoint(0, 0)));
    }
  }
  EXPECT_THAT(pictures, testing::UnorderedElementsAre(wxPoint(0, 200), wxPoint(1000, 200)));
  EndManualMode();
}

TEST_F(MainWindowTest, ProgressDialogShowsTheWorkAndClosesByItselfAfterItsEnd) {
  InstallWindowDialogs();
  StartProgressDialog();
  SetProgressPercent(0);
  SetProgressLabel("作業用データを保存しています");
  std::string label;
  int percent = -1;
  ASSERT_TRUE(ProgressDialogShown(&label, &percent));
  EXPECT_EQ(label, "作業用データを保存しています");
  EXPECT_EQ(percent, 0);

  // Escape and the close box leave it open.
  wxWindow* dialog = wxWindow::FindWindowByName("IDD_LOADSAVING");
  ASSERT_NE(dialog, nullptr);
  dialog->Close();
  EXPECT_TRUE(ProgressDialogShown(&label, &percent));

  // The end is shown at once; the dialog then closes by itself.
  SetProgressPercent(100);
  ASSERT_TRUE(ProgressDialogShown(&label, &percent));
  EXPECT_EQ(percent, 100);
  EXPECT_TRUE(RunUntil([&] { return !ProgressDialogShown(&label, &percent); }));
  EXPECT_EQ(progressPercent, 0);
}

// A work that starts while the last work's dialog still waits out its half second gets a
// dialog of its own that starts empty: the last work's end is not the new work's.
TEST_F(MainWindowTest, ProgressDialogOfANewWorkStartsEmptyWhileTheLastOneWaitsOut) {
  InstallWindowDialogs();
  StartProgressDialog();
  SetProgressPercent(0);
  SetProgressPercent(100);
  std::string label;
  int percent = -1;
  ASSERT_TRUE(ProgressDialogShown(&label, &percent));
  EXPECT_EQ(percent, 100);

  StartProgressDialog();
  ASSERT_TRUE(ProgressDialogShown(&label, &percent));
  EXPECT_EQ(label, "準備しています・・・");
  EXPECT_EQ(percent, 0);
  EXPECT_EQ(progressPercent, 0);
  SetProgressPercent(100);
  EXPECT_TRUE(RunUntil([&] { return !ProgressDialogShown(&label, &percent); }));
}

// Each label and percentage is on the screen as soon as the worker has set it, although the
// worker goes on without letting the event loop run.
TEST_F(MainWindowTest, ProgressDialogShowsEachUpdateWhenItIsMade) {
  InstallWindowDialogs();
  const std::pair<const char*, int> steps[] = {
      {"ファイルを読み込んでいます。", 0},
      {"ファイルを読み込んでいます。", 50},
      {"補間画像を生成しています。\n/out/walk/walk0001.png", 50},
      {"補間画像を生成しています。\n/out/walk/walk0002.png", 75},
  };
  // Workers run inside a command, with the event loop running underneath.
  wxEventLoop commands;
  wxTheApp->CallAfter([&] {
    StartProgressDialog();
    SetProgressPercent(0);
    wxWindow* dialog = wxWindow::FindWindowByName("IDD_LOADSAVING");
    ASSERT_NE(dialog, nullptr);
    const wxRect area = dialog->GetScreenRect();
    for (const auto& [label, percent] : steps) {
      // Each step is a change of its own, not part of a quick stream of changes (which the
      // dialog may leave to its sampling): its last frame is a while ago. A busy machine only
      // makes the pause longer, and that step more surely its own.
      RunLoopFor(200);
      SetProgressLabel(label);
      SetProgressPercent(percent);
      const std::vector<char> shownAtOnce = ScreenPixels(area.x, area.y, area.width, area.height);
      EXPECT_TRUE(RunUntilRedrawn(dialog));
      EXPECT_TRUE(shownAtOnce == ScreenPixels(area.x, area.y, area.width, area.height))
          << label << " " << percent;
    }
    SetProgressPercent(100);
    commands.Exit();
  });
  commands.Run();
  std::string label;
  int percent = -1;
  EXPECT_TRUE(RunUntil([&] { return !ProgressDialogShown(&label, &percent); }));
}

// Picture windows that repaint on their tick keep the toolkit busy for as long as a repaint
// outlasts the tick, and the toolkit's yield runs until nothing is pending: a progress update
// must still return, its dialog then drawn at the next chance. Each picture repaint here is
// made to last longer than the tick, whatever the windows' own drawing costs, and the updates
// start only once the windows are repainting so.
TEST_F(MainWindowTest, ProgressUpdatesReturnWhileBigPictureWindowsRepaintWithoutEnd) {
  InstallWindowDialogs();
  WritePng((folder / "a.png").string(), 2400, 1800);
  WritePng((folder / "b.png").string(), 2400, 1800);
  window->MainWindowDrop({(folder / "a.png").string(), (folder / "b.png").string()});
  window->MainWindowCommand(kManualModeButtonId);
  std::vector<wxWindow*> pictures;
  for (wxWindow* top : wxTopLevelWindows) {
    if (top->GetName() == "IDD_MANUPIC") {
      pictures.push_back(top);
    }
  }
  ASSERT_EQ(pictures.size(), 2u);
  std::string label;
  int percent = -1;
  ASSERT_TRUE(RunUntil([&] { return !ProgressDialogShown(&label, &percent); }));

  // Each update may let the toolkit draw a few frames; an update that waits for the toolkit to
  // run dry never returns, so after this many paints during the updates the windows are hidden
  // to end the test.
  constexpr int kPaintLimit = 40;
  struct Work {
    bool running = false;
    int paints = 0;
    std::vector<wxWindow*> pictures;
  };
  auto work = std::make_shared<Work>();
  work->pictures = pictures;
  for (wxWindow* picture : pictures) {
    picture->Bind(wxEVT_PAINT, [work](wxPaintEvent& event) {
      event.Skip();
      if (!work->running) {
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (++work->paints == kPaintLimit) {
        for (wxWindow* shown : work->pictures) {
          shown->Hide();
        }
      }
    });
  }

  work->running = true;
  ASSERT_TRUE(RunUntil([&work] { return work->paints >= 4; }));
  work->paints = 0;

  bool shown = false;
  // The worker runs from a timer: the busy windows leave the loop no idle time for a call
  // after.
  wxEventLoop commands;
  wxTimer start;
  start.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    StartProgressDialog();
    SetProgressPercent(0);
    SetProgressLabel("ファイルを読み込んでいます。");
    SetProgressPercent(50);
    shown = ProgressDialogShown(&label, &percent);
    SetProgressPercent(100);
    work->running = false;
    commands.Exit();
  });
  start.StartOnce(1);
  commands.Run();

  EXPECT_LT(work->paints, kPaintLimit);
  EXPECT_TRUE(shown);
  EXPECT_EQ(label, "ファイルを読み込んでいます。");
  EXPECT_EQ(percent, 50);
  EndManualMode();
}

}  // namespace
