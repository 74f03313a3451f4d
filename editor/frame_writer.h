// Output of the animation as numbered PNG frames: every layer's key images morphing into their
// successors, key image after key image, with a chosen number of in-betweens per key image.
#pragma once

#include <cstdint>

// The number of in-betweens per key image: the main window's in-between field, which the
// generate command stores here before output (it refuses 0). Main thread only.
extern int32_t inBetweenCount;

// Writes every frame of the animation of all layers into `folder` (which must exist) as
// "<folder>/<outputName><frame>.png", frames numbered from 0000, with `inBetweenCount`
// in-betweens per key image of layer 0, showing the progress dialog. Frames are rendered one
// after another and encoded on all cores; the files are the same as WriteFrames with no
// encoder threads writes. True when every frame was written. Main thread only, while the
// preview is parked.
bool WriteInBetweenFrames(const char* folder);

// WriteInBetweenFrames with its inputs given: the file-name prefix `name`, `inBetweens` per
// key image, and `encoderThreads` threads that encode the rendered frames to PNG while the
// calling thread renders the next ones (at most FramesInFlight frames ahead). With 0 encoder
// threads each frame is rendered, saved and cleared on the calling thread before the next begins.
//
// Frame f lies at position p = f x 1 / (inBetweens + 1), accumulated in single precision,
// while trunc(p) is below layer 0's key-image count: each layer's key image trunc(p) blended
// towards its successor at p - trunc(p), layers drawn from the last slot to the first. Frame
// 0 is drawn over (0, 0, 0, 0), later frames over white with alpha 0. Progress goes from 0 to
// 100, the label naming the next frame after each written one, always in frame order.
//
// Returns true when every frame was written. The output stops at the first frame that cannot
// be saved (a file name that does not fit 511 characters counts as one), and false is
// returned: the frames before it stay, and with encoder threads up to FramesInFlight - 1
// frames after it that were already in flight may stay too; nothing is rendered after any
// encoder has found a frame that cannot be saved. No render target for the frames is a failure as
// well, unless there are no frames to write.
bool WriteFrames(const char* folder, const char* name, int32_t inBetweens, int encoderThreads);

// How many frames the pipelined output keeps in flight: one per encoder thread and two more,
// but no more than fit into a fixed share of `physicalMemory` (bytes) at width x height
// pixels of 4 bytes each, and always at least one.
int FramesInFlight(int encoderThreads, int32_t width, int32_t height, uint64_t physicalMemory);
