// What a run hands from handler to handler: the services it talks through,
// the sink its moves go to, and the few facts that earlier arguments leave
// for later ones.
#pragma once
#include "platform/console.h"
#include "platform/drives.h"
#include "platform/keyboard.h"
#include "session/moves.h"
#include "session/outcome.h"

struct Session {
    Console& console;
    KeyReader& keys;
    DriveMap& drives;  // the tool's own: a search proves its directory by entering it here
    MoveSink& moves;   // where the shell is to go
    bool yes_flag = false;       // "-y" seen: the recompile question is answered yes unasked
    bool compiled_flag = false;  // a directory list was compiled in this run
    bool failed = false;         // a step failed and said so, and the run went on (an unwritable list)
    bool told_list_not_hidden = false;  // that message is shown once a run
    unsigned unwritable_lists = 0;      // a bit for each drive whose list could not be written in this run
};
