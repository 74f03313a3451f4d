// The folder the editor started in.
#pragma once

#include <cstddef>

inline constexpr std::size_t kStartFolderSize = 512;

// The working directory as the main window found it when it was created. Saving, loading,
// export and frame output make it the working directory again when they finish. Main thread
// only.
extern char startFolder[kStartFolderSize];

// Takes the working directory into startFolder. One too long for it is never cut: cut, it
// could name another folder, into which saving and output would then move. startFolder is
// left empty instead, so returning to it fails and the working directory stays this one
// (nothing else moves it).
void TakeStartFolder();
