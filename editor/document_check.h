// The check that the document can be edited by hand and written out: layer 0 has key images,
// and every layer has as many key images as layer 0, all of layer 0's size.
#pragma once

#include <cstdint>

inline constexpr int32_t kNoKeyImages = -1;    // layer 0 holds no key image
inline constexpr int32_t kSizeMismatch = -2;   // a layer or key image differs in size
inline constexpr int32_t kCountMismatch = -3;  // a layer holds another number of key images

// 0 when the document passes, else the code of the first disagreement found, scanning the
// layers in slot order and, in each, first its count, then its size, then its key images.
int32_t CheckDocument();

// CheckDocument, showing the code's message in a plain message box when it fails.
int32_t ValidateDocument();
