#ifndef CORE_CURRENT_SELECTION_H_INCLUDED
#define CORE_CURRENT_SELECTION_H_INCLUDED

// The editor's current selection. The editor writes these (the main window the layer and key
// image, the manual editor the selected pair); they live here because the synthesis reads
// them and the core cannot depend on the editor.

#include <atomic>
#include <cstdint>

// Layer slot selected in the main window's layer list; 0 at start. Changed only while the
// preview is paused.
extern int32_t currentLayer;
// Key-image slot selected in the key-image list; 0 at start. May name an empty slot.
extern int32_t currentKeyImage;
// Slot of the pair selected in the manual editor, -1 for none. The preview thread reads it
// every frame while the manual editor changes it, hence atomic.
extern std::atomic<int32_t> selectedPoint;

#endif  // CORE_CURRENT_SELECTION_H_INCLUDED
