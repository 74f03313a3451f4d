// Writes small PNG files for tests through libpng, in any of the layouts PNG allows, so the
// decoding path meets the same files a user could drop. Header-only so that test suites of
// other modules can include it too.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/rgba_rows.h"

struct TestPng {
  int width = 0;
  int height = 0;
  int colorType = PNG_COLOR_TYPE_RGBA;
  int bitDepth = 8;
  std::vector<uint8_t> data;  // rows as the file stores them; 16-bit samples big-endian
  std::vector<png_color> palette;
  std::vector<uint8_t> paletteAlpha;  // tRNS entries for a palettised image
  double gamma = 0;                   // the gAMA chunk's file gamma; 0 writes none
};

inline bool WriteTestPng(const std::string& path, const TestPng& png) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    return false;
  }
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(writer);
  const size_t rowBytes = png.data.size() / static_cast<size_t>(png.height);
  bool written = false;
  if (setjmp(png_jmpbuf(writer)) == 0) {
    png_init_io(writer, file);
    png_set_IHDR(writer, info, png.width, png.height, png.bitDepth, png.colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!png.palette.empty()) {
      png_set_PLTE(writer, info, png.palette.data(), static_cast<int>(png.palette.size()));
    }
    if (png.gamma > 0) {
      png_set_gAMA(writer, info, png.gamma);
    }
    if (!png.paletteAlpha.empty()) {
      png_set_tRNS(writer, info, png.paletteAlpha.data(), static_cast<int>(png.paletteAlpha.size()),
                   nullptr);
    }
    png_write_info(writer, info);
    for (int y = 0; y < png.height; ++y) {
      png_write_row(writer, png.data.data() + rowBytes * static_cast<size_t>(y));
    }
    png_write_end(writer, info);
    written = true;
  }
  png_destroy_write_struct(&writer, &info);
  return std::fclose(file) == 0 && written;
}

// An 8-bit RGBA file holding exactly the given rows.
inline bool WriteRgbaRowsAsPng(const std::string& path, const RgbaRows& rows) {
  TestPng png;
  png.width = rows.width;
  png.height = rows.height;
  png.data.assign(rows.samples.begin(), rows.samples.end());
  return WriteTestPng(path, png);
}
