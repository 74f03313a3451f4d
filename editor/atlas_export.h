// Export of the texture atlas that goes with playback data.
#pragma once

// Measures and packs every key image of the document, draws each atlas entry's image into an
// off-screen image of the packed size with premultiplied-alpha blending and saves it as a PNG
// named by AtlasFileName(dataPath). Main thread only, while the preview is parked; the draw
// target is the same afterwards. Nothing is reported: the playback data is written whatever
// happens to the atlas.
void ExportAtlas(const char* dataPath);
