// The kit window's icons. The programs name their icon by a resource number; the kit draws the
// matching picture itself, so no image file travels with the programs.
#ifndef KIT_WINDOW_ICON_H_INCLUDED
#define KIT_WINDOW_ICON_H_INCLUDED

#include <cstdint>
#include <vector>

namespace kit {

constexpr int kIconSize = 32;

// The icon of resource number `resourceId` as kIconSize x kIconSize pixels, top row first,
// four bytes per pixel in the order red, green, blue, alpha; empty for an unknown number.
std::vector<uint8_t> KitIconPixels(int resourceId);

}  // namespace kit

#endif  // KIT_WINDOW_ICON_H_INCLUDED
