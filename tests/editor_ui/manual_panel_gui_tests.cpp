#include "editor/ui/manual_panel.h"
#include "tests/editor_ui/support/screen_pixels.h"
#include "tests/editor_ui/support/test_images.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/current_selection.h"
#include "core/records.h"
#include "core/store.h"
#include "editor/layer_commands.h"
#include "editor/manual_options.h"
#include "editor/picture_view.h"
#include "editor/ui/edit_dialogs.h"
#include "editor/ui/picture_window.h"
#include "kit/kit.h"
#include "tests/core/support/test_png.h"
#include "tests/editor_ui/support/test_app.h"

// Last: Xlib defines macros (None, Status, ...) that other headers must not see.
#include <X11/Xlib.h>

// GTK and fontconfig keep caches for the life of the process that LeakSanitizer reports as
// leaks; they are not ours, so leak checking is off for this window test only.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}

namespace {

std::string FileName(const char* format, int number) {
  char name[64];
  std::snprintf(name, sizeof name, format, number);
  return name;
}

std::vector<wxWindow*> PictureWindows() {
  std::vector<wxWindow*> windows;
  for (wxWindow* window : wxTopLevelWindows) {
    if (window->GetName() == "IDD_MANUPIC" && !window->IsBeingDeleted()) {
      windows.push_back(window);
    }
  }
  return windows;
}

wxWindow* Panel() {
  wxWindow* panel = wxWindow::FindWindowByName("IDD_MANUBOTTON");
  return panel != nullptr && !panel->IsBeingDeleted() ? panel : nullptr;
}

template <typename Control>
Control* Find(int id) {
  return dynamic_cast<Control*>(wxWindow::FindWindowByName(std::to_string(id), Panel()));
}

// Sets a check box or radio button as a click would and sends its command.
template <typename Control>
void Click(int id, bool value) {
  Control* control = Find<Control>(id);
  control->SetValue(value);
  wxCommandEvent event(std::is_same_v<Control, wxCheckBox> ? wxEVT_CHECKBOX : wxEVT_RADIOBUTTON,
                       control->GetId());
  event.SetEventObject(control);
  control->GetEventHandler()->ProcessEvent(event);
}

void Press(wxWindow* dialog, int id) {
  wxWindow* button = wxWindow::FindWindowByName(std::to_string(id), dialog);
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

void MoveSlider(int id, int value) {
  wxSlider* slider = Find<wxSlider>(id);
  slider->SetValue(value);
  wxCommandEvent event(wxEVT_SLIDER, slider->GetId());
  event.SetInt(value);
  event.SetEventObject(slider);
  slider->GetEventHandler()->ProcessEvent(event);
}

void SendMouse(wxWindow* window, wxEventType type, wxPoint at) {
  wxMouseEvent event(type);
  event.SetPosition(at);
  event.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(event);
}

void SendWheel(wxWindow* window, wxPoint at, wxMouseWheelAxis axis) {
  wxMouseEvent event(wxEVT_MOUSEWHEEL);
  event.SetPosition(at);
  event.m_wheelRotation = 120;
  event.m_wheelDelta = 120;
  event.m_wheelAxis = axis;
  event.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(event);
}

// The colour the display shows at client position `at` of `window`, from a screenshot.
std::array<int, 3> ShownColour(wxWindow* window, wxPoint at, const std::filesystem::path& shot) {
  const wxPoint screen = window->ClientToScreen(at);
  const std::string command = "import -window root -crop 1x1+" + std::to_string(screen.x) + "+" +
                              std::to_string(screen.y) + " " + shot.string() + " 2>/dev/null";
  std::array<int, 3> colour{-1, -1, -1};
  if (std::system(command.c_str()) != 0) {
    return colour;
  }
  const int image = LoadPixelImage(shot.c_str());
  GetPixelImagePixel(image, 0, 0, &colour[0], &colour[1], &colour[2], nullptr);
  DeletePixelImage(image);
  return colour;
}

// The colour of 40 x 40 block (bx, by) of the block pictures written for `picture`: every
// block of every picture differs from the others.
std::array<int, 3> BlockColour(int picture, int bx, int by) {
  return {30 * bx + 5 * picture, 40 * by + 7 * picture, 60 * picture + 30};
}

// Writes an opaque width x height picture of 40 x 40 blocks in the colours of `picture`.
void WriteBlockPng(const std::string& path, int width, int height, int picture) {
  TestPng png;
  png.width = width;
  png.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::array<int, 3> colour = BlockColour(picture, x / 40, y / 40);
      png.data.insert(png.data.end(),
                      {static_cast<uint8_t>(colour[0]), static_cast<uint8_t>(colour[1]),
                       static_cast<uint8_t>(colour[2]), 255});
    }
  }
  ASSERT_TRUE(WriteTestPng(path, png));
}

// Checks that `window` shows the block picture `picture` of a width x height layer at the
// current view: at the centre of every block that lies well inside the window, the display
// shows that block's colour. Returns how many blocks were checked.
int ExpectBlocksShown(wxWindow* window, int picture, int width, int height) {
  // Every drawing request the program has sent has reached the display.
  XSync(static_cast<Display*>(wxGetX11Display()), False);
  const wxSize client = window->GetClientSize();
  const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
  const std::vector<char> pixels = ScreenPixels(origin.x, origin.y, client.x, client.y);
  int checked = 0;
  for (int by = 0; by < height / 40; ++by) {
    for (int bx = 0; bx < width / 40; ++bx) {
      const PixelPoint at = ImageToPanel(40 * bx + 20, 40 * by + 20, viewOffset);
      if (at.x < 10 || at.y < 10 || at.x >= client.x - 10 || at.y >= client.y - 10) {
        continue;
      }
      const size_t i = (static_cast<size_t>(at.y) * client.x + at.x) * 4;  // B, G, R, unused
      const std::array<int, 3> shown = {static_cast<uint8_t>(pixels[i + 2]),
                                        static_cast<uint8_t>(pixels[i + 1]),
                                        static_cast<uint8_t>(pixels[i])};
      EXPECT_EQ(shown, BlockColour(picture, bx, by)) << "block " << bx << ", " << by;
      ++checked;
    }
  }
  return checked;
}

// Lets the windows paint until they have painted `paints` times more in all.
void RunPaints(int paints) {
  const int32_t phase = meshGreyPhase;
  ASSERT_TRUE(RunUntil([phase, paints] {
    return (meshGreyPhase - phase + 512) % 512 >= 9 * paints;  // every paint adds 9
  }));
}

// Stands in for the main window and remembers whether its Close is enabled.
class OwnerFrame : public wxFrame {
 public:
  OwnerFrame() : wxFrame(nullptr, wxID_ANY, "main") {}
  bool EnableCloseButton(bool enable) override {
    closeEnabled = enable;
    return wxFrame::EnableCloseButton(enable);
  }
  bool closeEnabled = true;
};

// A main window and a layer of three 320 x 240 key images; the manual panel opens over it.
class ManualPanelTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { StartTestApp("manual_panel_gui_tests"); }

  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / FileName("tweenary_manual_%d", ::getpid());
    std::filesystem::create_directories(folder);
    for (int i = 0; i < kMaxLayers; ++i) {
      ReleaseLayer(i, 0);
    }
    AddLayer();
    LayerRecord& layer = *layerTable[0];
    for (int i = 0; i < 3; ++i) {
      const std::string path = (folder / FileName("k%d.png", i)).string();
      WritePng(path, 320, 240);
      layer.keyImages[i] = std::make_unique<KeyImageRecord>();
      std::strncpy(layer.keyImages[i]->path.data(), path.c_str(), kPathBytes - 1);
      layer.keyImages[i]->width = 320;
      layer.keyImages[i]->height = 240;
    }
    layer.keyImageCount = 3;
    layer.width = 320;
    layer.height = 240;
    currentLayer = 0;
    currentKeyImage = 1;
    owner = new OwnerFrame();
    owner->EnableCloseButton(false);
    owner->Show();
    OpenManualPanel(owner);
    ASSERT_TRUE(RunUntil([] { return PictureWindows().size() == 2; }));
  }

  void TearDown() override {
    if (Panel() != nullptr) {
      Panel()->Close();
      RunUntil([] { return Panel() == nullptr; });
    }
    owner->Destroy();
    wxTheApp->ProcessIdle();
    std::filesystem::remove_all(folder);
  }

  KeyImageRecord& Current() { return *layerTable[0]->keyImages[currentKeyImage]; }

  // Closes the panel and opens it again, so the picture windows decode their files afresh.
  void ReopenPanel() {
    Panel()->Close();
    ASSERT_TRUE(RunUntil([] { return Panel() == nullptr; }));
    OpenManualPanel(owner);
    ASSERT_TRUE(RunUntil([] { return PictureWindows().size() == 2; }));
  }

  std::filesystem::path folder;
  OwnerFrame* owner = nullptr;
};

TEST_F(ManualPanelTest, OpeningShowsThePairWithTheCursorAndFitsThePictures) {
  EXPECT_EQ(previewMode, PreviewPair);
  EXPECT_EQ(manualEditorOpen, 1);
  EXPECT_EQ(selectedPoint, -1);
  EXPECT_EQ(editTool, ToolCursor);
  EXPECT_TRUE(Find<wxRadioButton>(40005)->GetValue());
  EXPECT_TRUE(Find<wxRadioButton>(40025)->GetValue());
  EXPECT_TRUE(Find<wxCheckBox>(1013)->GetValue());
  EXPECT_TRUE(Find<wxCheckBox>(1014)->GetValue());
  EXPECT_FALSE(Find<wxCheckBox>(40018)->IsEnabled());
  EXPECT_EQ(Find<wxSlider>(40008)->GetValue(), 70);
  EXPECT_EQ(Find<wxSlider>(40008)->GetMax(), 500);
  EXPECT_EQ(Find<wxSlider>(40009)->GetValue(), 100);
  EXPECT_EQ(Find<wxSlider>(40009)->GetMin(), 0);
  EXPECT_EQ(Find<wxButton>(40026)->GetLabel().utf8_string(), "制御点のリセット");

  // 1920 / 3 over the longer side 320: zoom 2, pictures 640 x 480.
  EXPECT_DOUBLE_EQ(baseZoom, 2.0);
  const auto windows = PictureWindows();
  ASSERT_EQ(windows.size(), 2u);
  for (wxWindow* window : windows) {
    EXPECT_EQ(window->GetClientSize(), wxSize(640, 480));
  }
}

TEST_F(ManualPanelTest, DisplayCheckBoxesChooseThePreviewMode) {
  struct Case {
    bool animation;
    bool allLayers;
    int32_t mode;
  };
  for (const Case c :
       {Case{false, true, PreviewPairAllLayers}, Case{true, false, PreviewLayerAnimation},
        Case{true, true, PreviewAllLayersAnimation}, Case{false, false, PreviewPair}}) {
    Click<wxCheckBox>(40020, c.animation);
    Click<wxCheckBox>(40016, c.allLayers);
    EXPECT_EQ(previewMode, c.mode);
  }
  Click<wxCheckBox>(40021, true);
  EXPECT_EQ(showMeshOverlay, 1);
  Click<wxRadioButton>(40023, true);
  EXPECT_EQ(meshOverlaySide, 2);
  Click<wxRadioButton>(40022, true);
  EXPECT_EQ(meshOverlaySide, 1);
  Click<wxCheckBox>(1013, false);
  EXPECT_EQ(newPointNoInfo[0], 1);
  EXPECT_EQ(newPointNoInfo[1], 0);
}

TEST_F(ManualPanelTest, ToolsCarryThePenValuesAcrossTheAmountRanges) {
  Click<wxRadioButton>(40007, true);
  EXPECT_EQ(editTool, ToolConcentratePen);
  EXPECT_EQ(Find<wxSlider>(40009)->GetMin(), -100);
  MoveSlider(40009, 40);
  MoveSlider(40009, -40);
  MoveSlider(40008, 120);
  EXPECT_EQ(brushAmount, -40);
  EXPECT_EQ(brushRadius, 120);

  Click<wxRadioButton>(40005, true);
  EXPECT_EQ(editTool, ToolCursor);
  EXPECT_EQ(Find<wxSlider>(40009)->GetMin(), -100);
  EXPECT_EQ(brushAmount, -40);

  Click<wxRadioButton>(40006, true);
  EXPECT_EQ(editTool, ToolMovePen);
  EXPECT_EQ(brushAmount, 40);
  EXPECT_EQ(Find<wxSlider>(40009)->GetMin(), 0);
  EXPECT_EQ(Find<wxSlider>(40009)->GetValue(), 40);
  EXPECT_EQ(Find<wxSlider>(40008)->GetValue(), 120);
}

TEST_F(ManualPanelTest, HoldMoveIsOfferedOnlyWhileMovingIsOff) {
  Click<wxCheckBox>(40014, true);
  EXPECT_EQ(noMove, 1);
  EXPECT_TRUE(Find<wxCheckBox>(40018)->IsEnabled());
  Click<wxCheckBox>(40018, true);
  Click<wxCheckBox>(40014, false);
  EXPECT_FALSE(Find<wxCheckBox>(40018)->IsEnabled());
  EXPECT_TRUE(Find<wxCheckBox>(40018)->GetValue());
  EXPECT_EQ(moveWhileHolding, 1);
}

TEST_F(ManualPanelTest, ClicksInThePictureWindowsEditThePairs) {
  wxWindow* left = wxWindow::FindWindowByName("IDD_MANUPIC");
  ASSERT_NE(left, nullptr);
  const wxPoint at(200, 100);  // image (100, 50) at zoom 2
  SendMouse(left, wxEVT_LEFT_DOWN, at);
  SendMouse(left, wxEVT_LEFT_UP, at);
  ASSERT_TRUE(Current().points[0][299]);
  EXPECT_EQ(Current().points[1][299]->x, 100);
  EXPECT_EQ(Current().points[1][299]->y, 50);
  EXPECT_EQ(selectedPoint, 299);
  // Let both windows paint the new pair at least once.
  const int32_t phase = meshGreyPhase;
  ASSERT_TRUE(RunUntil([phase] { return meshGreyPhase != phase; }));

  SendMouse(left, wxEVT_RIGHT_DOWN, at + wxPoint(4, 0));
  SendMouse(left, wxEVT_RIGHT_UP, at);
  EXPECT_FALSE(Current().points[0][299]);
  EXPECT_EQ(selectedPoint, -1);
}

// A drag that leaves the window goes on at the nearest edge of its client area, and a
// sideways swipe does not zoom.
TEST_F(ManualPanelTest, DragsStayInTheWindowAndOnlyTheVerticalWheelZooms) {
  for (int half = 0; half < 2; ++half) {
    Current().points[half][7] =
        std::make_unique<ControlPoint>(ControlPoint{.present = 1, .x = 100, .y = 50});
  }
  wxWindow* left = leftPictureWindow;
  ASSERT_NE(left, nullptr);
  SendMouse(left, wxEVT_LEFT_DOWN, wxPoint(200, 100));
  ASSERT_EQ(selectedPoint, 7);
  SendMouse(left, wxEVT_MOTION, wxPoint(-40, 5000));  // 640 x 480 at zoom 2
  EXPECT_EQ(Current().points[0][7]->x, 0);
  EXPECT_EQ(Current().points[0][7]->y, 239);
  SendMouse(left, wxEVT_MOTION, wxPoint(5000, -40));
  EXPECT_EQ(Current().points[0][7]->x, 319);
  EXPECT_EQ(Current().points[0][7]->y, 0);
  SendMouse(left, wxEVT_LEFT_UP, wxPoint(5000, -40));
  EXPECT_EQ(Current().points[1][7]->x, 100);

  SendWheel(left, wxPoint(200, 100), wxMOUSE_WHEEL_HORIZONTAL);
  EXPECT_DOUBLE_EQ(editorZoom, 2.0);
  SendWheel(left, wxPoint(200, 100), wxMOUSE_WHEEL_VERTICAL);
  EXPECT_DOUBLE_EQ(editorZoom, 2.3);
}

// The pictures show the values stored in their files, whatever gamma the file names, and a
// trace picture of another size covers only its own pixels at the edited picture's scale.
TEST_F(ManualPanelTest, PicturesShowTheStoredColoursAndTheTraceAtItsOwnSize) {
  // The right window shows key image 2: grey, in a file that asks for a linear gamma.
  WriteFlatPng((folder / "k2.png").string(), 320, 240, {100, 100, 100}, 1.0);
  AddLayer();
  LayerRecord& trace = *layerTable[1];
  for (int i = 0; i < 3; ++i) {
    const std::string path = (folder / FileName("t%d.png", i)).string();
    WriteFlatPng(path, 160, 120, {0, 200, 0}, 0);
    trace.keyImages[i] = std::make_unique<KeyImageRecord>();
    std::strncpy(trace.keyImages[i]->path.data(), path.c_str(), kPathBytes - 1);
  }
  trace.keyImageCount = 3;
  traceLayerIndex = 1;
  ReopenPanel();
  traceLayerIndex = -1;

  wxWindow* right = nullptr;
  for (wxWindow* window : PictureWindows()) {
    if (window != leftPictureWindow) {
      right = window;
    }
  }
  ASSERT_NE(right, nullptr);
  right->Raise();
  const int32_t phase = meshGreyPhase;
  ASSERT_TRUE(RunUntil([phase] { return meshGreyPhase != phase; }));
  const std::filesystem::path shot = folder / "shot.png";
  // Beyond the trace's 160 x 120 pixels (320 x 240 in the window): the picture alone.
  EXPECT_EQ(ShownColour(right, wxPoint(500, 400), shot), (std::array<int, 3>{100, 100, 100}));
  // Over the trace: the picture tinted green at a quarter of the trace's opacity.
  const std::array<int, 3> traced = ShownColour(right, wxPoint(100, 100), shot);
  EXPECT_LT(traced[0], 100);
  EXPECT_GT(traced[1], 100);
}

// Scaling the pictures is a pass over all their pixels: each window scales at its first paint
// and again only after the view has changed, not on every tick.
TEST_F(ManualPanelTest, PicturesAreScaledAgainOnlyWhenTheViewChanges) {
  const int64_t before = pictureScalings;
  ReopenPanel();
  ASSERT_TRUE(RunUntil([before] { return pictureScalings >= before + 2; }));
  RunPaints(10);
  EXPECT_EQ(pictureScalings, before + 2);

  SendWheel(leftPictureWindow, wxPoint(200, 100), wxMOUSE_WHEEL_VERTICAL);
  ASSERT_TRUE(RunUntil([before] { return pictureScalings >= before + 4; }));
  RunPaints(10);
  EXPECT_EQ(pictureScalings, before + 4);
}

// Whatever changes, the windows show their pictures as the current view places them, never a
// picture scaled for an earlier view or from earlier files.
TEST_F(ManualPanelTest, PicturesFollowEveryChangeOfTheViewAndOfTheKeyImages) {
  LayerRecord& layer = *layerTable[0];
  const auto writePictures = [&](int width, int height) {
    for (int i = 0; i < 3; ++i) {
      WriteBlockPng(layer.keyImages[i]->path.data(), width, height, i);
    }
  };
  writePictures(320, 240);
  struct Step {
    const char* change;
    std::function<void()> apply;
  };
  const std::vector<Step> steps = {
      {"opening", [this] { ReopenPanel(); }},
      {"a wheel step",
       [] { SendWheel(leftPictureWindow, wxPoint(300, 200), wxMOUSE_WHEEL_VERTICAL); }},
      {"the offset alone",
       [] {
         viewOffset = {viewOffset.x - 37, viewOffset.y - 23};
       }},
      {"the zoom alone", [] { editorZoom += 0.6; }},
      {"back to the fit view",
       [] {
         editorZoom = baseZoom;
         viewOffset = {0, 0};
       }},
      // The fit view again, with other pictures and then with a layer of another size.
      {"another key image", [] { currentKeyImage = 0; }},
      {"another layer size",
       [&] {
         writePictures(320, 160);
         layer.width = 320;
         layer.height = 160;
         currentKeyImage = 1;
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    const int64_t before = pictureScalings;
    step.apply();
    ASSERT_TRUE(RunUntil([before] { return pictureScalings >= before + 2; }));
    // The panel overlaps the left window: raised over it, each window paints once more.
    const auto windows = PictureWindows();
    ASSERT_EQ(windows.size(), 2u);
    EventCounts paints(wxEVT_PAINT);
    for (wxWindow* window : windows) {
      window->Raise();
    }
    ASSERT_TRUE(RunUntil([&] {
      return std::all_of(windows.begin(), windows.end(),
                         [&](wxWindow* window) { return paints.counts[window] > 0; });
    }));
    for (wxWindow* window : windows) {
      const int side = window == leftPictureWindow ? 0 : 1;
      EXPECT_GT(ExpectBlocksShown(window, (currentKeyImage + side) % 3, layer.width, layer.height),
                0);
    }
  }
}

// The keys are read from the X server, whichever window has the focus.
TEST_F(ManualPanelTest, HeldZAndAnArrowNudgeTheLeftHalf) {
  for (int half = 0; half < 2; ++half) {
    Current().points[half][4] =
        std::make_unique<ControlPoint>(ControlPoint{.present = 1, .x = 50, .y = 60});
  }
  ASSERT_EQ(std::system("xdotool keydown z keydown Right"), 0);
  const bool moved = RunUntil([this] { return Current().points[0][4]->x >= 53; });
  ASSERT_EQ(std::system("xdotool keyup Right keyup z"), 0);
  EXPECT_TRUE(moved);
  EXPECT_TRUE(RunUntil([] { return nudgeWindow == -1; }));
  EXPECT_EQ(Current().points[0][4]->y, 60);
  EXPECT_EQ(Current().points[1][4]->x, 50);
}

TEST_F(ManualPanelTest, EditDialogsChangeThePointsOrNothing) {
  for (int half = 0; half < 2; ++half) {
    Current().points[half][0] =
        std::make_unique<ControlPoint>(ControlPoint{.present = 1, .x = 10 + half, .y = 20});
  }
  wxTheApp->CallAfter([] { Press(wxWindow::FindWindowByName("IDD_CTLINV"), kEditCancelId); });
  Press(Panel(), 40000);
  EXPECT_EQ(Current().points[0][0]->x, 10);

  wxTheApp->CallAfter(
      [] { Press(wxWindow::FindWindowByName("IDD_CTLINV"), kFlipLeftHorizontalId); });
  Press(Panel(), 40000);
  EXPECT_EQ(Current().points[0][0]->x, 310);
  EXPECT_EQ(Current().points[1][0]->x, 11);

  wxTheApp->CallAfter([] { Press(wxWindow::FindWindowByName("IDD_CTLINFINV"), kInvertRightId); });
  Press(Panel(), 40001);
  EXPECT_EQ(Current().points[1][0]->noInformation, 1);

  Press(Panel(), 40029);
  EXPECT_EQ(Current().points[0][0]->x, 11);

  wxTheApp->CallAfter([] { Press(wxWindow::FindWindowByName("IDD_CTLINP"), kImportNextId); });
  Press(Panel(), 1017);
  EXPECT_FALSE(Current().points[0][0]);
  EXPECT_EQ(Current().hasPoints, 0);
}

TEST_F(ManualPanelTest, ChangingTheSelectionReopensThePictureWindows) {
  // New windows may reuse the old ones' addresses, so the old ones are told apart by title.
  for (wxWindow* window : PictureWindows()) {
    window->SetLabel("old");
  }
  currentKeyImage = 2;
  ASSERT_TRUE(RunUntil([] {
    const auto windows = PictureWindows();
    return windows.size() == 2 && std::all_of(windows.begin(), windows.end(), [](wxWindow* window) {
             return window->GetLabel() == "Tweenary";
           });
  }));
  EXPECT_NE(Panel(), nullptr);
  EXPECT_EQ(manualEditorOpen, 1);
}

TEST_F(ManualPanelTest, ClosingThePanelEndsManualMode) {
  manualModeEnded = 0;
  EXPECT_FALSE(owner->closeEnabled);
  Panel()->Close();
  ASSERT_TRUE(RunUntil([] { return Panel() == nullptr; }));
  EXPECT_TRUE(PictureWindows().empty());
  EXPECT_EQ(previewMode, PreviewStill);
  EXPECT_EQ(manualEditorOpen, 0);
  EXPECT_EQ(manualModeEnded, 1);
  EXPECT_TRUE(owner->closeEnabled);
}

}  // namespace
