// The texture atlas lies beside the playback data, named after it. The editor writes the
// atlas under this name and the viewer finds it by the same rule, so both link this one copy.
#pragma once

#include <cstddef>

// Size of the buffer that receives an atlas file name, terminating zero included.
inline constexpr std::size_t kAtlasFileNameSize = 400;

// Writes the atlas file name of the playback data at `path` into `out`: the whole path up to
// its last '.' (searched in the whole string, folders included, so "a.b/walk" gives "a.png"),
// followed by ".png". Without a '.' the whole path is the stem. Returns false when the stem is
// too long for the buffer: it is then cut so that the name still ends in ".png" and fits, but
// such a name is another file's, so neither program should write or read it.
bool AtlasFileName(const char* path, char (&out)[kAtlasFileNameSize]);
