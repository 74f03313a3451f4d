// Saving the document as work data (.tnwk) or playback data (.tnd).
//
// Work data:     "1 "       then one layer dump per present layer, in slot order.
// Playback data: "1 " "N "  then the N layer dumps (N = the number of present layers).
// A layer dump is the 4024-byte LayerRecord, then for each present key image in slot order
// its 7504-byte KeyImageRecord followed, for k = 0..599 (k < 300: slot k of half 0, else slot
// k - 300 of half 1), by the 80-byte ControlPoint of point slot k and then the 52-byte
// MeshTriangle of triangle slot k, each only when present. Records are little-endian, with
// no gaps, no count of key images or points and no end marker; every layer goes through
// PrepareLayerForWriting first, so its points sit in the lowest slots, its meshes are fresh
// and its maxima current.
#pragma once

#include <cstdint>

enum class SaveOutcome { Saved, Cancelled, Failed };

// Asks for the file (a save dialog), writes the document and, for playback data, the texture
// atlas beside it, inside its own pause of the preview. A cancelled dialog sets
// generationCancelled. The file is written to a temporary file in the same folder and
// replaces the chosen one only when every byte is on disk; playback data and its atlas replace
// their previous pair together. A failure, including a file that cannot be created at all (or
// may not be replaced), keeps the previous files and is reported in a message box. Main thread
// only.
SaveOutcome SaveDocument(uint8_t forExport);
