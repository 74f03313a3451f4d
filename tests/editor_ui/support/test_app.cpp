#include "tests/editor_ui/support/test_app.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include <chrono>

#include "editor/ui/main_window.h"

namespace {

// Counts the frames a window draws while this lives.
class PaintCounter {
 public:
  explicit PaintCounter(wxWindow* window) : m_window(window) {
    m_window->Bind(wxEVT_PAINT, &PaintCounter::OnPaint, this);
  }
  PaintCounter(const PaintCounter&) = delete;
  PaintCounter& operator=(const PaintCounter&) = delete;
  ~PaintCounter() { m_window->Unbind(wxEVT_PAINT, &PaintCounter::OnPaint, this); }

  int frames() const { return m_frames; }

 private:
  void OnPaint(wxPaintEvent& event) {
    ++m_frames;
    event.Skip();
  }

  wxWindow* m_window;
  int m_frames = 0;
};

// A failed toolkit assertion fails the running test where the toolkit checked it, instead of
// showing a dialog that waits for an answer nobody gives.
void FailTheRunningTest(const wxString& file, int line, const wxString& function,
                        const wxString& condition, const wxString& message) {
  ADD_FAILURE_AT(file.utf8_string().c_str(), line)
      << "toolkit assertion " << condition.utf8_string() << " failed in " << function.utf8_string()
      << "(): " << message.utf8_string();
}

}  // namespace

void StartTestApp(const char* name) {
  static int argc = 1;
  static char* argv[] = {const_cast<char*>(name), nullptr};
  wxApp::SetInstance(new wxApp());
  ASSERT_TRUE(wxEntryStart(argc, argv));
  wxSetAssertHandler(FailTheRunningTest);
  wxTheApp->CallOnInit();
}

void RunLoopFor(int ms) {
  wxEventLoop loop;
  wxTimer stop;
  stop.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
  stop.StartOnce(ms);
  loop.Run();
}

bool RunUntil(const std::function<bool()>& done) {
  // The toolkit's own yield runs until nothing is pending, which never happens while a window
  // repaints faster than it can draw. So this loop dispatches once (or waits briefly for
  // something to dispatch), lets the calls after and idle work run once, and checks again.
  wxEventLoop loop;
  wxEventLoopActivator active(&loop);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) {
      return false;
    }
    loop.DispatchTimeout(10);
    wxTheApp->ProcessPendingEvents();
    loop.ProcessIdle();
  }
  return true;
}

bool RunUntilRedrawn(wxWindow* window) {
  const PaintCounter counter(window);
  window->Refresh();
  if (!RunUntil([&counter] { return counter.frames() > 0; })) {
    return false;
  }
  // Waits until the display has handled everything the toolkit sent it.
  window->Update();
  return true;
}

void EndMainWindowTest(const std::filesystem::path& previous, const std::filesystem::path& folder) {
  if (mainWindow != nullptr) {
    mainWindow->Close(true);
  }
  wxTheApp->ProcessIdle();
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
}
