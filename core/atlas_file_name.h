// The texture atlas lies beside the playback data, named after it. The editor writes the
// atlas under this name and the viewer finds it by the same rule, so both link this one copy.
#pragma once

#include <cstddef>

// Size of the buffer that receives an atlas file name, terminating zero included.
inline constexpr std::size_t kAtlasFileNameSize = 400;

// Writes the atlas file name of the playback data at `path` into `out`: the whole path up to
// its last '.' (searched in the whole string, folders included, so "a.b/walk" gives "a.png"),
// followed by ".png". Without a '.' the whole path is the stem. A stem too long for the
// buffer is cut so that the name still ends in ".png" and fits; editor and viewer cut alike.
void AtlasFileName(const char* path, char (&out)[kAtlasFileNameSize]);
