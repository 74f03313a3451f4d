// The wxWidgets application of a window test executable, and its event loop.
#pragma once

// Starts wxWidgets once for the executable named `name`; call from SetUpTestSuite.
void StartTestApp(const char* name);

// Lets the event loop run (timers, layout, paints) for `ms` milliseconds.
void RunLoopFor(int ms);
