#pragma once

#include <string>
#include <string_view>

// The folder part of a path: everything up to and including its last '/', or empty when it
// has none.
std::string FolderOfPath(std::string_view path);

// Writes into the shared block the path of the playback file (name ending in ".tnd") that
// follows (next) or precedes the current one in folderPath, in name order, wrapping around at
// either end. The loop's switch then opens it in the next frame. The block is left unchanged
// when the current file is not in the listing (deleted or renamed) or when the chosen path
// would be longer than the block can hold. An empty folderPath means the current directory.
// The process's current directory is not changed. Returns 0.
int StepToSiblingFile(char* block, std::string_view currentPath, std::string_view folderPath,
                      bool next);
