// The manual editor's three small modal dialogs on the current key image's points:
// "IDD_CTLINP" (import the pairs of the previous or next key image), "IDD_CTLINV" (flip the
// positions of one half) and "IDD_CTLINFINV" (invert one half's information flag). Each
// action button makes its change with the preview parked and closes the dialog; "ｷｬﾝｾﾙ"
// closes it without a change. Enter, Escape and the close box do nothing.
#pragma once

class wxWindow;

// Command ids of the dialogs' buttons; each button's window name is its id in decimal.
inline constexpr int kImportPreviousId = 1019;
inline constexpr int kImportNextId = 1018;
inline constexpr int kEditCancelId = 1022;
inline constexpr int kFlipLeftVerticalId = 40000;
inline constexpr int kFlipLeftHorizontalId = 40001;
inline constexpr int kFlipRightVerticalId = 40003;
inline constexpr int kFlipRightHorizontalId = 40006;
inline constexpr int kInvertLeftId = 40000;
inline constexpr int kInvertRightId = 40002;

// Each runs its dialog modally over `owner` and returns once it has closed.
void RunImportPointsDialog(wxWindow* owner);
void RunFlipPointsDialog(wxWindow* owner);
void RunInvertInformationDialog(wxWindow* owner);
