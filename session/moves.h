// The moves a run makes to the shell's place, as values, and the sink they
// go to. The program hands them to a sink that writes the command file's
// lines for the interpreter to run after it; kaz-shell hands them to one
// that applies each to a drive map as it is made. Either way the moves of
// every argument follow one another in argument order, and those made
// before a later argument ends the run stay made.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "session/outcome.h"

struct Move {
    enum class Kind {
        drive,      // make a drive current, at its own current directory
        directory,  // change the current drive's directory
        up,         // one level up from where the shell is; a drive's root stays
    };
    Kind kind = Kind::up;
    char letter = 0;   // drive: the letter, either case
    std::string path;  // directory: absolute on the drive, in the list's form ("\A\B")

    static Move to_drive(char letter) { return {Kind::drive, letter, {}}; }
    static Move to_directory(std::string path) { return {Kind::directory, 0, std::move(path)}; }
    static Move up() { return {}; }
};

class MoveSink {
public:
    virtual ~MoveSink() = default;
    // Makes the moves of one step (a jump is a drive and a directory) in
    // order. Returns the outcome that ends the run when they cannot be
    // recorded; a sink that applies them reports a move that cannot be made
    // and goes on, as an interpreter goes on after a failed CD.
    [[nodiscard]] virtual std::optional<Outcome> make(std::span<const Move> moves) = 0;
    [[nodiscard]] std::optional<Outcome> make(const Move& move) { return make(std::span<const Move>(&move, 1)); }
};
