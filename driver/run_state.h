// The one run state that every part of the program shares. It lives for the
// whole run; all fields start at zero or empty.
#pragma once
#include "platform/platform.h"

struct RunState {
    int yes_flag;          // "-y" seen: the recompile question is answered yes unasked (driver)
    int failure_count;     // how often a search found nothing in this run (not-found recovery)
    int compiled_flag;     // a directory list was compiled in this run (list compiler)
    int anchor_flag;       // the current search text is anchored at the root (search text)
    int left_out_count;    // directories the current compile could not list (list compiler)
    TextStream* list_stream;            // the one stream open on a directory list (compiler, scan)
    char command_path[kaz_path_size];   // the command file, as an absolute host path (driver)
};

extern RunState run;
