// Key-image files for the window tests, drawn through the kit.
#pragma once

#include <string>

// Writes a width x height PNG: red on the left half, blue on the right.
void WritePng(const std::string& path, int width, int height);
