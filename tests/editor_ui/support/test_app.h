// The wxWidgets application of a window test executable, and its event loop.
#pragma once

#include <filesystem>

// Starts wxWidgets once for the executable named `name`; call from SetUpTestSuite.
void StartTestApp(const char* name);

// Lets the event loop run (timers, layout, paints) for `ms` milliseconds.
void RunLoopFor(int ms);

// Closes the main window if it is still open, lets wxWidgets delete it, returns to `previous`
// and removes the test's `folder`.
void EndMainWindowTest(const std::filesystem::path& previous, const std::filesystem::path& folder);
