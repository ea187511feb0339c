// What handling an argument came to. Only the entry point turns it into the
// final message and the exit status.
#pragma once
#include <string>
#include <utility>

struct Outcome {
    enum class Kind {
        done,         // handled; the run goes on
        moved,        // a search made the moves that take the shell there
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
