// Key-image files for the window tests.
#pragma once

#include <array>
#include <string>

// Writes a width x height PNG through the kit: red on the left half, blue on the right. Parks
// a running preview thread meanwhile; call it outside any pause.
void WritePng(const std::string& path, int width, int height);

// Writes a width x height picture of one opaque colour, with a gAMA chunk when `gamma` > 0.
void WriteFlatPng(const std::string& path, int width, int height, std::array<int, 3> rgb,
                  double gamma);
