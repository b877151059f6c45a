#pragma once

#include <string>

namespace engine {

// The program's own settings beyond the selection, kept beside the
// selection files in a file of their own. The program never writes it: it
// is absent until the user makes it, and each setting it lacks has the
// behaviour of a program with none.
inline constexpr const char* kSettingsFile = "velmora.ini";

struct ProgramSettings {
    // Whether a backup of the source's size and modification time (as the
    // target keeps a time) is taken to hold the source without its bytes
    // being compared. The line "quick=on" sets it, "quick=off" clears it.
    bool quick = false;
};

// The settings of the file in `programFolder`: one "name=value" per line,
// blanks around either part and letter case passed over; a line of another
// form or name, a blank line or one starting with "#" or ";" says nothing.
// A missing file gives the defaults. Throws Failure, told as a failure to
// load the settings from the file, when the file is there but cannot be
// read (a folder under its name, for one).
ProgramSettings loadProgramSettings(const std::string& programFolder);

}  // namespace engine
