// The generate command of the main window and the create step of its generate dialog: check
// the document and the output fields, then write numbered in-between frames or playback data,
// after automatic control points for key images that have none when asked.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// What the generate dialog writes; kept for the life of the process, not in the settings.
inline constexpr uint8_t kOutputFrames = 0;    // numbered in-between PNG frames
inline constexpr uint8_t kOutputPlayback = 1;  // playback data with its texture atlas
extern uint8_t outputChoice;

// The in-between count as the field holds it: the decimal value of its first 99 characters;
// 0 for text that is no number. A value below 0 also reads as 0, so it never starts output.
int32_t ParseInBetweenCount(const std::string& fieldText);

// The whole generate command, inside a pause of the preview: takes the in-between count and
// the output name from the fields' texts, validates the document, refuses a count of 0 or an
// empty name with a message, returns to the start folder, writes the first four settings and
// runs `runGenerateDialog`; then shows the completion message unless something was cancelled
// or the output it created was not written completely.
void RunGenerateCommand(const std::string& countText, const std::string& nameText,
                        const std::function<void()>& runGenerateDialog);

// The generate dialog's create button: runs `runAutoPointsDialog` for every key image without
// points when autoGenerateMissingPoints is set, then writes the chosen output (also after a
// cancelled generation). Frames go to "<outputFolder>/<outputName>", created when missing.
// Output that is not written completely is reported in one message (frames: naming the
// folder; the frames written before the failure stay) and keeps the generate command's
// completion message back.
void CreateOutput(uint8_t choice, const std::function<void()>& runAutoPointsDialog);
