// What a run hands from handler to handler: the services it talks through
// and the few facts that earlier arguments leave for later ones, and the
// outcome that each handler returns to the entry point.
#pragma once
#include <string>
#include <utility>

#include "platform/console.h"
#include "platform/drives.h"
#include "platform/keyboard.h"

// What handling an argument came to. Only the entry point turns it into the
// final message and the exit status.
struct Outcome {
    enum class Kind {
        done,         // handled; the run goes on
        moved,        // a search appended the lines that move the shell
        ended,        // the run ends now, after message, with status 0
        interrupted,  // the user pressed Ctrl-C at the question
    };
    Kind kind = Kind::done;
    std::string message;

    static Outcome done() { return {}; }
    static Outcome moved() { return {Kind::moved, {}}; }
    static Outcome ended(std::string message) { return {Kind::ended, std::move(message)}; }
    static Outcome interrupted() { return {Kind::interrupted, {}}; }
    bool ends_run() const { return kind == Kind::ended || kind == Kind::interrupted; }
};

// The command file that started the run, as an absolute host path.
struct CommandFile {
    std::string path;
};

struct Session {
    Console& console;
    KeyReader& keys;
    DriveMap& drives;
    CommandFile command_file;
    bool yes_flag = false;       // "-y" seen: the recompile question is answered yes unasked
    bool compiled_flag = false;  // a directory list was compiled in this run
    bool failed = false;         // a step failed and said so, and the run went on (an unwritable list)
    bool told_list_not_hidden = false;  // that message is shown once a run
    unsigned unwritable_lists = 0;      // a bit for each drive whose list could not be written in this run
};
