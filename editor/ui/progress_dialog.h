// The progress dialog "IDD_LOADSAVING": a label and a bar shown while the main thread loads,
// saves or writes. GTK keeps windows on one thread, so it is a modeless dialog on the main
// thread that the worker's progress calls repaint (user input waits until the work is done).
// It samples the percentage every 30 ms and closes itself half a second after it reached 100,
// setting it back to 0.
#pragma once

#include <string>

// Installs the dialog behind the worker calls of editor/progress.h.
void InstallProgressDialog();

// The open dialog's label and bar, for tests; false when no dialog is open.
bool ProgressDialogShown(std::string* label, int* percent);
