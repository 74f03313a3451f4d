// The document side of the main window's layer and key-image commands. Each runs on the main
// thread while the caller holds the preview parked; the window keeps its two lists in step
// with what these return.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The layer slot whose key images the manual editor shows faintly, -1 for none. It names a
// slot: deleting and swapping layers leave it as it is.
extern int32_t traceLayerIndex;

// Running number of the layer names; never reset.
extern int32_t layerNameCounter;

// Counts the running number up and names the layer just added ("レイヤー<n>").
std::string NameAddedLayer();

// One name per present layer slot, in slot order, each taking the running number before it is
// counted up.
std::vector<std::string> RefilledLayerNames();

// The paths of the layer's present key images, in slot order; empty for an absent layer.
std::vector<std::string> KeyImagePaths(int32_t layer);

// Frees the layer and moves the layers above it down one slot each, so the present slots stay
// contiguous from 0.
void DeleteLayerSlot(int32_t layer);

// Exchanges two slots of the layer table.
void ExchangeLayerSlots(int32_t first, int32_t second);

// Takes dropped files into the current layer in the order given, showing the progress dialog:
// each file's path gets a new key image with its texture and meshes, and the layer takes its
// size. A layer already holding 1000 key images, a path longer than the 255 bytes a record
// keeps (it is never cut) or a path that lacks ".png" stops the taking with a message; the
// files taken before stay. Returns the paths taken. The files are decoded on other threads, a
// few ahead of the one being taken, with the same results as one after another.
std::vector<std::string> TakeDroppedKeyImages(const std::vector<std::string>& paths);
