// What the X server shows on the screen, for window tests that must see what was really drawn.
#pragma once

#include <vector>

// The pixels of the screen rectangle (x, y, width, height), four bytes each (B, G, R, unused),
// read over a connection of the test's own, so only what the program has drawn and sent to the
// server counts. A rectangle that is not wholly on the screen, or that cannot be read, fails
// the running test, naming the first pixel off the screen, and reads as black.
std::vector<char> ScreenPixels(int x, int y, int width, int height);
