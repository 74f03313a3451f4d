// Export of the texture atlas that goes with playback data.
#pragma once

// Measures and packs every key image of the document, draws each atlas entry's image into an
// off-screen image of the packed size with premultiplied-alpha blending and saves it as a PNG
// named by AtlasFileName(dataPath). Main thread only, while the preview is parked; the draw
// target is the same afterwards. Returns 0 when the atlas file was written, -1 when it was
// not (an existing file of that name is then left as it was); the caller decides what the
// playback data does then.
int ExportAtlas(const char* dataPath);
