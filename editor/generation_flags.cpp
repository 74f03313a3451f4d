#include "editor/generation_flags.h"

std::atomic<int32_t> generationDone{0};
std::atomic<int32_t> generationCancelled{0};
std::atomic<int32_t> generationScope{ScopeKeyImage};
std::atomic<uint8_t> onlyImagesWithoutPoints{0};
std::atomic<uint8_t> generationRunning{0};
