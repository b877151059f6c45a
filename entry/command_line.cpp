/*
 * Turns the program's arguments into a request and carries it out. runCommandLine has
 * parseCommandLine sort them into a CommandLine, then starts a backup or a listing, prints a text,
 * or returns no status so that the caller can open the window. Parsing prints nothing itself: a
 * fault travels as Request::Invalid with a sentence in problem, which is printed at the end. The
 * two usage texts share one block of options and exit statuses.
 */
#include "entry/command_line.h"

#include <algorithm>
#include <iostream>

#include "engine/backup_log.h"
#include "engine/program_settings.h"
#include "platform/path_rules.h"
#include "platform/process_setup.h"
#include "unattended/unattended_run.h"

namespace entry {

namespace {

// The program's own arguments, and any other that looks like one: a single
// dash is Qt's (-style, -platform, -display), which the window takes.
bool isProgramArgument(const std::string& argument) { return argument.rfind("--", 0) == 0; }

}  // namespace

// The first argument decides the form: --help, --version and --list-versions count only in that
// place, and anything else is read as backup options in any order. Thus "--backup --help" is
// refused as unknown.
CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    // One argument with two dashes claims the whole line for the program: "-style fusion" alone
    // goes to the window, while "-style fusion --backup" is refused at -style. none_of is also
    // true of an empty list, which makes front() below valid.
    if (std::none_of(arguments.begin(), arguments.end(), isProgramArgument)) return {};
    CommandLine line;
    const std::string& first = arguments.front();
    if (first == "--help" || first == "--version") {
        line.request = first == "--help" ? Request::Help : Request::Version;
        if (arguments.size() > 1) {
            line.request = Request::Invalid;
            line.problem = first + " takes no further argument: " + arguments[1];
        }
        return line;
    }
    if (first == "--list-versions") {
        line.request = Request::ListVersions;
        // Exactly the option and its file; the file is taken as it stands, even when it starts
        // with dashes.
        if (arguments.size() != 2) {
            line.request = Request::Invalid;
            line.problem = "--list-versions takes one source file";
        } else {
            line.listed = arguments[1];
        }
        return line;
    }
    // Taken for a backup until something below refutes it; the flag beneath records whether
    // --backup itself was given, which the request cannot tell.
    line.request = Request::Backup;
    bool backup = false;
    for (auto next = arguments.begin(); next != arguments.end(); ++next) {
        const std::string& argument = *next;
        // A repeat fails the second half of this test and falls through to the last branch. A
        // first value of 0 still counts as given, since the optional then holds a value.
        if (argument == "--keep-versions" && !line.keepVersions) {
            // The end test comes first, since a last --keep-versions has no element after it to
            // read. A missing value and a malformed one both give nullopt: "--keep-versions
            // --backup" fails too, because --backup is read as the value.
            line.keepVersions = next + 1 == arguments.end() ? std::nullopt : engine::versionsToKeep(*(next + 1));
            if (!line.keepVersions) {
                line.request = Request::Invalid;
                line.problem = "--keep-versions needs a number of versions from 0 to 9999";
                return line;
            }
            // Steps over the value, which the loop would otherwise meet as an unknown argument.
            ++next;
        } else if (argument == "--backup" && !backup) {
            backup = true;
        } else if (argument == "--all-file-types" && !line.allFileTypes) {
            line.allFileTypes = true;
        } else if (argument == "--quick" && !line.quick) {
            line.quick = true;
        } else {
            // A second --quick, a Qt option beside a program one and a stray file name all end
            // here, hence the wording for both cases.
            line.request = Request::Invalid;
            line.problem = "unknown or repeated argument: " + argument;
            return line;
        }
    }
    // Tested after the loop so that --backup may stand anywhere: "--quick --backup" passes, while
    // "--quick" alone gives "--quick goes with --backup". The first argument is a known option by
    // now, as a value is accepted only behind --keep-versions.
    if (!backup) {
        line.request = Request::Invalid;
        line.problem = arguments.front() + " goes with --backup";
    }
    return line;
}

namespace {

// The options and the exit status, alike on both hosts but for how a run is
// stopped, which `stoppedBy` tells.
std::string optionsAndStatus(const char* stoppedBy) {
    // The std::string makes the + below an append, as two char pointers cannot be added. stoppedBy
    // continues the list of statuses, so its lines must keep these columns and end in a newline.
    return std::string(
               "  --backup          back up the saved selection once, without a window or a\n"
               "                    display: the target folder and the source folders of the\n"
               "                    last backup started in the window. Each failure line of\n"
               "                    the log goes to standard error as it is written; the\n"
               "                    counts go to standard output at the end.\n"
               "  --all-file-types  back up every plain file of each folder, not only the\n"
               "                    drawings (*.dwg); for this run only, never saved.\n"
               "  --quick           take a backup of its source's size and modification\n"
               "                    time as holding it, without comparing their bytes (a\n"
               "                    change that keeps both is missed); by default every\n"
               "                    such backup is compared byte for byte, and only one\n"
               "                    that differs is written again. The line quick=on in\n"
               "                    velmora.ini beside the selection files asks the same\n"
               "                    of every run, the window's too.\n"
               "  --keep-versions N keep up to N earlier versions of each backup that this\n"
               "                    run replaces with other bytes, under \"Earlier versions\"\n"
               "                    at the target root, named after their modification\n"
               "                    time; 0 keeps none. The line keep-versions=N in\n"
               "                    velmora.ini asks the same of every run that does not\n"
               "                    say, the window's too.\n"
               "  --list-versions FILE\n"
               "                    print the earlier versions of the source file FILE\n"
               "                    under the saved target folder, newest first, one a\n"
               "                    line; copy one over FILE to put it back.\n"
               "\n"
               "Exit status of --backup:\n"
               "  0    every processed file was backed up\n"
               "  1    some were not, or a saved source folder does not exist (renamed, on\n"
               "       a share or drive not mounted); each such folder is named on standard\n"
               "       error\n"
               "  2    the run could not start or failed as a whole: nothing saved to back\n"
               "       up yet (open the window, add folders, Start Backup once), a selection\n"
               "       file that cannot be read, a log that cannot be written, another run\n"
               "       going in the program folder, a data folder that is not the user's\n"
               "       own, the target's drive not plugged in\n") +
           stoppedBy;
}

// SIGINT is 2 and SIGTERM 15, which gives 130 and 143 by the rule of 128 plus the signal. The
// statuses and the 30 seconds are plain text here, so a change to how a run stops must be carried
// over by hand.
std::string posixUsage() {
    return "Usage: drawing-backup [QT-OPTION...]  open the program's window (options of one\n"
           "                                      dash, such as -style fusion, go to Qt)\n"
           "       drawing-backup --backup [--all-file-types] [--quick] [--keep-versions N]\n"
           "       drawing-backup --list-versions FILE\n"
           "       drawing-backup --help | --version\n"
           "\n" +
           optionsAndStatus("  3    stopped by a signal, but copies under way had not ended 30 seconds\n"
                            "       later (a share or drive that no longer answers): they were abandoned,\n"
                            "       and standard error says how many\n"
                            "  130  stopped by SIGINT (Ctrl-C), 143 stopped by SIGTERM (128 + the\n"
                            "       signal): the copies under way end whole or not at all, every copy\n"
                            "       made is in the log, and standard error says how far the run got;\n"
                            "       a second signal ends the program at once\n") +
           "\n"
           "On a terminal --backup shows its progress on one line of standard error.\n"
           "\n"
           "The selection files and the log VelMora.log are kept beside the program when\n"
           "it runs from a folder its user can write (a build, a copy); an installed\n"
           "program keeps them in $XDG_DATA_HOME/brisquel-drawing-backup (by default\n"
           "~/.local/share/brisquel-drawing-backup), root's own included.\n";
}

// The schtasks line prints two layers of quotes: the outer pair makes the whole command one /tr
// value, and the backslashed pair inside keeps the path with its spaces together. Dropping either
// layer would split the command at a space.
std::string windowsUsage() {
    return "Usage: drawing-backup.exe                    open the program's window\n"
           "       drawing-backup-unattended.exe --backup [--all-file-types] [--quick]\n"
           "                                     [--keep-versions N]\n"
           "       drawing-backup-unattended.exe --list-versions FILE\n"
           "       drawing-backup-unattended.exe --help | --version\n"
           "\n"
           "drawing-backup.exe is the window program; drawing-backup-unattended.exe,\n"
           "beside it, is the console program for a command prompt and Task Scheduler:\n"
           "the prompt waits for it and takes its exit status. drawing-backup.exe takes\n"
           "the same arguments, but a prompt neither waits for it nor gets its status.\n"
           "\n" +
           optionsAndStatus("  3    stopped by Ctrl+C or Ctrl+Break, but copies under way had not ended\n"
                            "       30 seconds later (a share or drive that no longer answers): they\n"
                            "       were abandoned, and standard error says how many\n"
                            "  130  stopped by Ctrl+C or Ctrl+Break, or its console closed: the\n"
                            "       copies under way end whole or not at all, every copy made is in\n"
                            "       the log, and standard error says how far the run got; a second\n"
                            "       Ctrl+C or Ctrl+Break ends the program at once\n") +
           "\n"
           "In a console --backup shows its progress on one line of standard error.\n"
           "\n"
           "A daily backup at 18:00 with Task Scheduler, from a command prompt (the\n"
           "program's folder as installed by default):\n"
           "  schtasks /create /tn \"Brisquel Drawing Backup\" /sc daily /st 18:00 /tr\n"
           "    \"\\\"C:\\Program Files\\Brisquel Drawing Backup\\drawing-backup-unattended.exe\\\" --backup\"\n"
           "and its last exit status, \"Last Result\" (0, 1 or 2 as above):\n"
           "  schtasks /query /tn \"Brisquel Drawing Backup\" /v /fo list\n"
           "\n"
           "The selection files and the log VelMora.log are kept beside the program when\n"
           "it runs from a folder its user can write (a copy of it); an installed\n"
           "program keeps them in %LOCALAPPDATA%\\Brisquel Drawing Backup, wherever it\n"
           "is installed.\n";
}

}  // namespace

std::string usageText(platform::PathStyle host) {
    return host == platform::PathStyle::Windows ? windowsUsage() : posixUsage();
}

// BACKUP_VERSION has to expand to text, as it is appended to a std::string.
std::string versionText() { return std::string("drawing-backup (Brisquel Drawing Backup) ") + BACKUP_VERSION + "\n"; }

// Drops argv[0], the program's name: with argc 3 the range runs from argv + 1 to argv + 3 and
// gives two strings. With argc 0 there is no name to drop, and argv + 1 would lie past the end of
// the range.
std::vector<std::string> argumentsOf(int argc, char* argv[]) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

const char* windowProgramInConsoleNote() {
    return "drawing-backup.exe: a console neither waits for this window program nor takes\n"
           "its exit status; drawing-backup-unattended.exe, beside it, runs the same backup\n"
           "for a console and for Task Scheduler.\n";
}

// No value means that the window is to open; a number is the exit status of a request already
// dealt with.
std::optional<int> runCommandLine(int argc, char* argv[]) {
    const CommandLine line = parseCommandLine(argumentsOf(argc, argv));
    switch (line.request) {
        case Request::OpenWindow:
            return std::nullopt;
        case Request::Backup:
            // Comes before the run, so that a stop signal during it finds the catching in place;
            // the other requests here do not set it up.
            platform::catchStopSignals();
            return unattended::backUpSavedSelection(line.allFileTypes, unattended::thisHost(), std::cout, std::cerr,
                                                    line.quick, line.keepVersions);
        case Request::ListVersions:
            return unattended::listEarlierVersions(line.listed, unattended::thisHost(), std::cout, std::cerr);
        case Request::Help:
            std::cout << usageText(platform::hostStyle());
            return unattended::kAllBackedUp;
        case Request::Version:
            std::cout << versionText();
            return unattended::kAllBackedUp;
        case Request::Invalid:
            break;
    }
    // Request::Invalid arrives here from its break. The problem may quote an argument as typed, so
    // it passes through shownOnOneLine, and it goes to standard error to keep standard output for
    // results.
    std::cerr << "drawing-backup: " << engine::shownOnOneLine(line.problem) << "\nTry 'drawing-backup --help'.\n";
    return unattended::kRunFailed;
}

}  // namespace entry
