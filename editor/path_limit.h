// Paths are kept in fixed-size fields: a key image's path in 256 bytes of its record, the
// output folder and the work-file path in 400. A path is only ever kept whole: cut to fit, it
// would name another file or folder, or none. One that does not fit is refused, and the user
// is told why.
#pragma once

#include <cstddef>
#include <string_view>

enum class PathKind { File, Folder };

// Tells the user that `path` is longer than the `maxBytes` bytes the editor can keep of it:
// "ファイルのパスが長すぎます（255バイトまで）" (or "フォルダの...") and the path on the next
// line. The limit is in bytes, not characters: a Japanese character takes three.
void ShowPathTooLong(PathKind kind, std::string_view path, std::size_t maxBytes);
