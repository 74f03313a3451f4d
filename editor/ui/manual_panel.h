// The manual editor's panel "IDD_MANUBOTTON": the editor's options for placing control points
// by hand, the automatic generation and resets, the edit dialogs, and the two picture windows
// it keeps in step with the main window's selection. It lives until its close button ends
// manual mode. Each control's window name is its command id in decimal.
#pragma once

class wxWindow;

// Opens the panel as a modeless dialog owned by the main window (the manual-mode command
// calls it after validating the document and disabling the main window's buttons and Close).
// Ending manual mode enables the owner's Close again and sets `manualModeEnded`.
void OpenManualPanel(wxWindow* mainWindow);
