// The command driver: the dispatch of each user argument to its handler and
// the recovery after a search that found nothing.
#pragma once

// Handles one user argument, which no handler changes: "-m..." compiles a
// list, "-y..." answers the recompile question in advance, a leading period
// moves up one level per character, anything else is a search. Returns 1
// when a search will move the shell, else 0; may end the process.
int process_argument(const char* argument);

void show_usage();

// Called with the whole argument, as typed, when its search found nothing.
// Ends the run or returns the result of handling the argument again.
int handle_not_found(const char* argument);

// Runs the program on argc/argv as main receives them; returns the status.
int run_program(int argc, char** argv);
