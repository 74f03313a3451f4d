// The generate dialog "IDD_TexGen": in-between frames or playback data, and whether key images
// without control points get automatic ones first. It ends only through its two buttons.
#pragma once

class wxWindow;

inline constexpr int kGenerateAutoPointsId = 40004;
inline constexpr int kGenerateFramesId = 40000;
inline constexpr int kGeneratePlaybackId = 40001;
inline constexpr int kGenerateCreateId = 40003;
inline constexpr int kGenerateCancelId = 40002;

// Runs the dialog modally over `owner`; returns once it has ended and its output is written.
void RunGenerateDialog(wxWindow* owner);
