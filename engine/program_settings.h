#pragma once

#include <optional>
#include <string>
#include <string_view>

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
    // How many earlier versions of each backup are kept when a run replaces
    // it (see EarlierVersionKeeper); 0 keeps none. The line
    // "keep-versions=N" sets it.
    unsigned keepVersions = 0;
};

// The most earlier versions a setting may ask to keep of each file.
inline constexpr unsigned kMostVersionsKept = 9999;

// What a keep-versions value that is no number of versions is told as.
inline constexpr const char* kNotANumberOfVersions = "keep-versions needs a number of versions from 0 to 9999";

// The number of versions `text` asks to keep: digits alone, at most
// kMostVersionsKept; none for anything else. The command line's
// --keep-versions reads its value so too.
std::optional<unsigned> versionsToKeep(std::string_view text);

// The settings of the file in `programFolder`: one "name=value" per line,
// blanks around either part and letter case passed over; a line of another
// form or name, a blank line or one starting with "#" or ";" says nothing.
// A missing file gives the defaults. Throws Failure, told as a failure to
// load the settings from the file, when the file is there but cannot be
// read (a folder under its name, for one), or its keep-versions line has a
// value other than a number from 0 to kMostVersionsKept: a user who asked for
// versions is told so, never left without them.
ProgramSettings loadProgramSettings(const std::string& programFolder);

}  // namespace engine
