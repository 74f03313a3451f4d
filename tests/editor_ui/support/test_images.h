// Key-image files for the window tests, drawn through the kit.
#pragma once

#include <string>

// Writes a width x height PNG: red on the left half, blue on the right. Parks a running
// preview thread meanwhile; call it outside any pause.
void WritePng(const std::string& path, int width, int height);
