// The pause handshake between the main thread and the preview thread. Whatever adds, frees or
// rebuilds document records, or draws through the kit, parks the preview thread between two
// frames first and lets it run again afterwards. There are no locks: each flag is a single
// byte with one writer, read and written with sequentially consistent order.
//
// The handshake does not count its holders: the first ResumePreview lets the preview run,
// also inside an enclosing pause, and a ResumePreview without a pause returns at once.
#pragma once

#include <atomic>
#include <cstdint>

// 1: the preview thread parks at its next frame boundary and stays parked; 0: it runs.
// Written by the pausing thread (the main thread) only.
extern std::atomic<uint8_t> previewPauseRequest;

// Set to 1 by the preview thread in every pass of its parking loop; cleared once it has left
// the loop and finished the mesh rebuild that follows. Written by the preview thread only.
extern std::atomic<uint8_t> previewPauseAck;

// 1 while no preview thread runs; a pause then returns at once instead of waiting for an
// acknowledgement that would never come. It starts at 1 because no preview thread exists
// yet: whoever starts the preview thread stores 0 just before creating it (the thread does
// not exist yet, so the flag still has one writer at a time), and the thread stores 1 just
// before it returns, whatever the reason.
extern std::atomic<uint8_t> previewThreadEnded;

// Sets the request and waits in 30 ms steps until the preview thread has parked or no
// preview thread runs. Main thread only.
void PausePreview();

// Clears the request and waits in 30 ms steps until the preview thread has left its parking
// loop, including the mesh rebuild it performs there. Returns at once when the preview is not
// parked. Main thread only.
void ResumePreview();
