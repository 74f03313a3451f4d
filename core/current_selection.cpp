/*
 * Defines the storage for the selection variables that the header declares extern, with their
 * starting values.
 */
#include "core/current_selection.h"

int32_t currentLayer = 0;
int32_t currentKeyImage = 0;
std::atomic<int32_t> selectedPoint{-1};
