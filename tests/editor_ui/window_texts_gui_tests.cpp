// Every window of the editor, opened as the user opens it: each control's text fits the control
// it was given, the controls lie inside their window, and opening and showing the window prints
// no GTK warning.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "core/current_selection.h"
#include "core/store.h"
#include "editor/dialog_seam.h"
#include "editor/generation_flags.h"
#include "editor/progress.h"
#include "editor/ui/auto_points_dialog.h"
#include "editor/ui/dialog_layout.h"
#include "editor/ui/edit_dialogs.h"
#include "editor/ui/generate_dialog.h"
#include "editor/ui/main_window.h"
#include "editor/ui/manual_panel.h"
#include "editor/ui/progress_dialog.h"
#include "tests/editor_ui/support/test_app.h"
#include "tests/editor_ui/support/test_images.h"

// GTK and fontconfig keep caches for the life of the process that LeakSanitizer reports as
// leaks; they are not ours, so leak checking is off for this window test only.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}

namespace {

// What the process writes to stderr while this object lives (GTK prints its warnings there).
class StderrCapture {
 public:
  StderrCapture() : m_file(std::tmpfile()) {
    std::fflush(stderr);
    m_saved = ::dup(STDERR_FILENO);
    ::dup2(::fileno(m_file), STDERR_FILENO);
  }
  ~StderrCapture() {
    Restore();
    std::fclose(m_file);
  }

  // Ends the capture and returns what was written, also passing it on to the real stderr.
  std::string Take() {
    Restore();
    std::rewind(m_file);
    std::string text;
    for (int c = std::fgetc(m_file); c != EOF; c = std::fgetc(m_file)) {
      text.push_back(static_cast<char>(c));
    }
    std::fputs(text.c_str(), stderr);
    return text;
  }

 private:
  void Restore() {
    if (m_saved >= 0) {
      std::fflush(stderr);
      ::dup2(m_saved, STDERR_FILENO);
      ::close(m_saved);
      m_saved = -1;
    }
  }

  std::FILE* m_file;
  int m_saved = -1;
};

bool HasGtkWarning(const std::string& printed) {
  for (const char* level : {"-CRITICAL", "-WARNING"}) {
    if (printed.find(level) != std::string::npos) {
      return true;
    }
  }
  return false;
}

bool ShowsText(wxWindow* control) {
  return dynamic_cast<wxButton*>(control) != nullptr ||
         dynamic_cast<wxCheckBox*>(control) != nullptr ||
         dynamic_cast<wxRadioButton*>(control) != nullptr ||
         dynamic_cast<wxStaticText*>(control) != nullptr ||
         dynamic_cast<wxStaticBox*>(control) != nullptr;
}

// Every control of `window` that shows a text is at least as large as the toolkit needs for it,
// and every control lies inside its parent's client area.
void ExpectTextsWhole(wxWindow* window, const std::string& windowName) {
  for (wxWindow* control : window->GetChildren()) {
    if (control->IsTopLevel()) {
      continue;  // an owned window, checked on its own
    }
    const std::string label = control->GetLabel().utf8_string();
    const std::string where = windowName + ": \"" + label + "\"";
    const wxRect area(wxPoint(0, 0), window->GetClientSize());
    EXPECT_TRUE(area.Contains(control->GetRect()))
        << where << " at " << control->GetRect().x << "," << control->GetRect().y << " "
        << control->GetSize().x << "x" << control->GetSize().y << " outside " << area.width << "x"
        << area.height;
    if (ShowsText(control) && !label.empty()) {
      const wxSize best = control->GetBestSize();
      const wxSize size = control->GetSize();
      EXPECT_TRUE(best.x <= size.x && best.y <= size.y)
          << where << " needs " << best.x << "x" << best.y << ", has " << size.x << "x" << size.y;
    }
    ExpectTextsWhole(control, windowName);
  }
}

wxWindow* Shown(const char* name) {
  wxWindow* window = wxWindow::FindWindowByName(name);
  return window != nullptr && !window->IsBeingDeleted() ? window : nullptr;
}

void Press(wxWindow* window, int id) {
  wxWindow* button = wxWindow::FindWindowByName(std::to_string(id), window);
  if (button == nullptr) {
    button = window->FindWindow(WindowId(id));
  }
  ASSERT_NE(button, nullptr) << id;
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

// The main window over a layer of two 320 x 240 key images, as after a drop.
class WindowTextsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartTestApp("window_texts_gui_tests"); }

  void SetUp() override {
    folder =
        std::filesystem::temp_directory_path() / ("tweenary_texts_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    for (int layer = 0; layer < kMaxLayers; ++layer) {
      ReleaseLayer(layer, 0);
    }
    currentKeyImage = 0;
    InstallDialogHooks({[](std::string_view, MessageBoxStyle) {}, {}, {}});
    StderrCapture printed;
    window = new MainWindow();
    window->Show();
    EXPECT_TRUE(RunUntilRedrawn(window));
    mainWindowPrinted = printed.Take();
    for (const char* name : {"a.png", "b.png"}) {
      WritePng((folder / name).string(), 320, 240);
    }
    window->MainWindowDrop({(folder / "a.png").string(), (folder / "b.png").string()});
  }

  void TearDown() override { EndMainWindowTest(previous, folder); }

  // Opens a modal dialog with `open`, lets it lay itself out and paint, checks its texts and
  // what was printed meanwhile, then ends it with `close`.
  void CheckModal(const char* name, const std::function<void()>& open,
                  const std::function<void(wxWindow*)>& close) {
    StderrCapture printed;
    bool seen = false;
    wxTheApp->CallAfter([&] {
      wxWindow* dialog = Shown(name);
      ASSERT_NE(dialog, nullptr) << name;
      seen = true;
      EXPECT_TRUE(RunUntilRedrawn(dialog)) << name;
      ExpectTextsWhole(dialog, name);
      close(dialog);
    });
    open();
    EXPECT_TRUE(seen) << name;
    const std::string text = printed.Take();
    EXPECT_FALSE(HasGtkWarning(text)) << name << ":\n" << text;
  }

  std::filesystem::path folder;
  std::filesystem::path previous;
  MainWindow* window = nullptr;
  std::string mainWindowPrinted;
};

TEST_F(WindowTextsTest, MainWindowShowsEveryTextWhole) {
  ExpectTextsWhole(window, "main window");
  EXPECT_FALSE(HasGtkWarning(mainWindowPrinted)) << mainWindowPrinted;
}

TEST_F(WindowTextsTest, GenerateAndGenerationDialogsShowEveryTextWhole) {
  CheckModal(
      "IDD_TexGen", [this] { RunGenerateDialog(window); },
      [](wxWindow* dialog) { Press(dialog, kGenerateCancelId); });

  // The generation stays open while its thread waits in the load-failure message.
  std::filesystem::remove(folder / "a.png");
  std::atomic<bool> release{false};
  InstallDialogHooks({[&release](std::string_view, MessageBoxStyle) {
                        while (!release) {
                          std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        }
                      },
                      {},
                      {}});
  generationDone = 0;
  generationCancelled = 0;
  generationScope = ScopeKeyImage;
  CheckModal(
      "MANUAUTO", [this] { RunAutoPointsDialog(window); },
      [&release](wxWindow*) { release = true; });
}

TEST_F(WindowTextsTest, ManualPanelAndEditDialogsShowEveryTextWhole) {
  StderrCapture printed;
  window->MainWindowCommand(kManualModeButtonId);
  ASSERT_TRUE(RunUntil([] { return Shown("IDD_MANUBOTTON") != nullptr; }));
  wxWindow* panel = Shown("IDD_MANUBOTTON");
  ASSERT_TRUE(RunUntilRedrawn(panel));
  ExpectTextsWhole(panel, "IDD_MANUBOTTON");
  const std::string text = printed.Take();
  EXPECT_FALSE(HasGtkWarning(text)) << text;

  CheckModal(
      "IDD_CTLINP", [panel] { RunImportPointsDialog(panel); },
      [](wxWindow* dialog) { Press(dialog, kEditCancelId); });
  CheckModal(
      "IDD_CTLINV", [panel] { RunFlipPointsDialog(panel); },
      [](wxWindow* dialog) { Press(dialog, kEditCancelId); });
  CheckModal(
      "IDD_CTLINFINV", [panel] { RunInvertInformationDialog(panel); },
      [](wxWindow* dialog) { Press(dialog, kEditCancelId); });

  panel->Close();
  ASSERT_TRUE(RunUntil([] { return Shown("IDD_MANUBOTTON") == nullptr; }));
}

TEST_F(WindowTextsTest, ProgressDialogShowsEveryTextWhole) {
  InstallProgressDialog();
  StderrCapture printed;
  StartProgressDialog();
  SetProgressPercent(0);
  SetProgressLabel("作業用データを読み込んでいます");
  wxWindow* dialog = Shown("IDD_LOADSAVING");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(RunUntilRedrawn(dialog));
  ExpectTextsWhole(dialog, "IDD_LOADSAVING");
  SetProgressPercent(100);
  ASSERT_TRUE(RunUntil([] { return Shown("IDD_LOADSAVING") == nullptr; }));
  const std::string text = printed.Take();
  EXPECT_FALSE(HasGtkWarning(text)) << text;
}

}  // namespace
