// The file dialogs of the work-data and playback-data files.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kWorkPathSize = 400;  // a chosen path, terminator included

// Asks for a file: a save dialog when `save` is 1, else an open dialog. forExport = 1 in a
// save dialog asks for playback data (.tnd); every other case asks for work data (.tnwk).
// The dialog proposes the path chosen last in any of these dialogs, without its extension: it
// opens in that path's folder with its name in the name field, or in outputFolder while no
// path with a folder has been chosen. Returns 1 with `path` filled when a file was chosen, 0 when
// the dialog was cancelled or the chosen path does not fit its buffer; such a path is never
// cut: a message says it is too long. Main thread only.
int ChooseWorkFile(uint8_t forExport, char (&path)[kWorkPathSize], uint8_t save);

// Cuts `path` at its last '.', searched over the whole text (a '.' in a folder name counts
// when the file name has none); a path without any '.' is left as it is.
void StripExtensionInPlace(char (&path)[kWorkPathSize]);
