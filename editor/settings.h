// The editor's output settings, kept from one run to the next in "config.dat" in the working
// directory: one scrambled line of up to five fields separated by form feeds. Main thread
// only: read once while the main window is created, written when it closes (five fields) and
// by the generate command (four fields).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kSettingsTextSize = 400;  // each text field, terminator included

// Field 0: the folder the file dialogs start in and the parent of the frame folder.
extern char outputFolder[kSettingsTextSize];
// Field 1: the frame folder's name and the frames' file-name prefix.
extern char outputName[kSettingsTextSize];
// Field 2: the option to remove ghosting; kept in the file, changes nothing.
extern int32_t removeGhost;
// Field 3: the option to reduce control points; kept in the file, changes nothing.
extern int32_t reducePoints;
// Field 4: generate control points before output for key images that have none.
extern uint8_t autoGenerateMissingPoints;

// The user's home folder: the output folder's built-in default.
const char* HomeFolder();

enum class SettingsFields {
  FirstFour,  // the generate command's form, without autoGenerateMissingPoints
  AllFive,    // the form written when the main window closes
};

// Reads "config.dat" into the five globals. A missing file, or anything but a regular file, gives
// the home folder, "MyPicture", 0, 0 and 1; an empty line leaves both texts empty and the flags
// at 0, 0, 1.
void ReadSettingsFile();

// Replaces "config.dat" with the settings in the chosen form. The old file stays whole until
// the new one is complete on disk; a failure is reported in a message box. A folder that
// cannot take the file at all is passed over silently.
void WriteSettingsFile(SettingsFields fields);
