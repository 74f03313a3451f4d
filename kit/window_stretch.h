// Stretching the presented frame to a resized window. SDL's software renderer scales on one
// core (about 5 ms for 1280 x 720 to 1920 x 1080), a third of a 60 Hz frame; this does the same
// filtering in bands on the kit's worker threads.
#ifndef KIT_WINDOW_STRETCH_H_INCLUDED
#define KIT_WINDOW_STRETCH_H_INCLUDED

#include <cstdint>

namespace kit {

// Resamples the RGBA8 picture `source` (sourceWidth x sourceHeight, rows packed top-down) to
// targetWidth x targetHeight rows `targetPitch` bytes apart, bilinear between pixel centres
// and clamped at the edges, as a GPU samples a stretched texture. Equal sizes copy exactly.
void StretchBilinear(const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* target,
                     int targetPitch, int targetWidth, int targetHeight);

}  // namespace kit

#endif  // KIT_WINDOW_STRETCH_H_INCLUDED
