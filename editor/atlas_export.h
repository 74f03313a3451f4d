// Export of the texture atlas that goes with playback data.
#pragma once

#include <memory>

#include "kit/atomic_file.h"

// Measures and packs every key image of the document, draws each atlas entry's image into an
// off-screen image of the packed size with premultiplied-alpha blending and writes it as a
// PNG to a temporary file for the name AtlasFileName(dataPath). Main thread only, while the
// preview is parked; the draw target is the same afterwards. Returns the written file, not yet
// committed: the caller commits it together with the playback data, so that neither replaces
// its previous file unless both were written. Nothing (no file left behind) when the atlas
// could not be written: a name that would have to be cut, an existing file that may not be
// replaced, an atlas too large for a render target or a failed write.
std::unique_ptr<AtomicFile> ExportAtlas(const char* dataPath);
