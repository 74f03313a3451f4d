// The wxWidgets application of a window test executable, and its event loop.
#pragma once

#include <wx/eventfilter.h>
#include <wx/window.h>

#include <filesystem>
#include <functional>
#include <map>

// Counts the events of one type that each window (or other object) gets while this lives.
class EventCounts : public wxEventFilter {
 public:
  explicit EventCounts(wxEventType type) : m_type(type) { wxEvtHandler::AddFilter(this); }
  ~EventCounts() override { wxEvtHandler::RemoveFilter(this); }
  EventCounts(const EventCounts&) = delete;
  EventCounts& operator=(const EventCounts&) = delete;

  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == m_type) {
      ++counts[event.GetEventObject()];
    }
    return Event_Skip;
  }

  std::map<wxObject*, int> counts;

 private:
  wxEventType m_type;
};

// Starts wxWidgets once for the executable named `name`; call from SetUpTestSuite. From then
// on a failed toolkit assertion fails the running test with its file, line and condition.
void StartTestApp(const char* name);

// Lets the event loop run (timers, layout, paints) for at least `ms` milliseconds.
void RunLoopFor(int ms);

// Runs the event loop (timers, layout, paints, calls after, idle work) until `done` holds.
// `done` is checked after every dispatch, so a window that repaints without end cannot keep the
// wait from seeing it. False only when a minute passes first: that turns a hang into a failure,
// and no pass depends on it.
bool RunUntil(const std::function<bool()>& done);

// Has the shown `window` draw itself again and runs the event loop until it has, and until the
// display has taken what it drew: the screen then shows the window as it is now, and whatever
// the toolkit prints while laying it out and drawing it has been printed.
bool RunUntilRedrawn(wxWindow* window);

// Closes the main window if it is still open, lets wxWidgets delete it, returns to `previous`
// and removes the test's `folder`.
void EndMainWindowTest(const std::filesystem::path& previous, const std::filesystem::path& folder);
