// What the X server shows on the screen, for window tests that must see what was really drawn.
#pragma once

#include <vector>

// The pixels of the screen rectangle (x, y, width, height), read over a connection of the
// test's own, so only what the program has drawn and sent to the server counts.
std::vector<char> ScreenPixels(int x, int y, int width, int height);
