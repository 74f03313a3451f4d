// The folder the editor started in.
#pragma once

#include <cstddef>

inline constexpr std::size_t kStartFolderSize = 512;

// The working directory as the main window found it when it was created. Saving, loading,
// export and frame output make it the working directory again when they finish. Main thread
// only.
extern char startFolder[kStartFolderSize];
