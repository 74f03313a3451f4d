#include "tests/editor_ui/support/test_app.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include "editor/ui/main_window.h"

void StartTestApp(const char* name) {
  static int argc = 1;
  static char* argv[] = {const_cast<char*>(name), nullptr};
  wxApp::SetInstance(new wxApp());
  ASSERT_TRUE(wxEntryStart(argc, argv));
  wxTheApp->CallOnInit();
}

void RunLoopFor(int ms) {
  wxEventLoop loop;
  wxTimer stop;
  stop.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
  stop.StartOnce(ms);
  loop.Run();
}

void EndMainWindowTest(const std::filesystem::path& previous, const std::filesystem::path& folder) {
  if (mainWindow != nullptr) {
    mainWindow->Close(true);
  }
  wxTheApp->ProcessIdle();
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
}
