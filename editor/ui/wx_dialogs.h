// The windowed implementation of the editor's dialog seam (message boxes, file and folder
// dialogs) and of the progress dialog's hooks.
#pragma once

// Installs both; call on the main thread once the application object exists.
void InstallWindowDialogs();
