// The dialog "MANUAUTO" that runs the automatic control-point generation on its own thread
// and offers Cancel. The caller sets the generation flags and holds the preview parked.
#pragma once

class wxWindow;

inline constexpr int kAutoPointsCancelId = 2;

// Runs the dialog modally over `owner`. It returns once the generation has ended, finished,
// failed or cancelled, and its thread is gone.
void RunAutoPointsDialog(wxWindow* owner);
