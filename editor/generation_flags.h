// Flags shared by the automatic control-point generation run, the window that hosts it and
// the commands that start it. They are read and written from the main thread and from the
// generation thread without a lock, so each is an atomic and is read fresh at every use.
#pragma once

#include <atomic>
#include <cstdint>

// What a generation run works on (the values of `generationScope`).
inline constexpr int32_t ScopeKeyImage = 0;   // the current key image of the current layer
inline constexpr int32_t ScopeLayer = 1;      // every key image of the current layer
inline constexpr int32_t ScopeAllLayers = 2;  // every key image of every layer

// 0 while a run is going on; 1 when the run has finished or failed, or when Cancel asks it to
// stop. The matcher polls it between block searches.
extern std::atomic<int32_t> generationDone;

// 1 when a generation or output step was cancelled; the generate command then omits its
// completion message.
extern std::atomic<int32_t> generationCancelled;

// ScopeKeyImage, ScopeLayer or ScopeAllLayers; set by whoever starts a run.
extern std::atomic<int32_t> generationScope;

// When 1, the run skips key images that already have points. Holds for one run only: the run
// clears it whenever it ends.
extern std::atomic<uint8_t> onlyImagesWithoutPoints;

// 1 while the generation window is open.
extern std::atomic<uint8_t> generationRunning;
