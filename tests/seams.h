// What the in-process suites hand the logic in place of the real services:
// a console that records, keys that play, a move sink that records the
// moves as values; and scratch folders made with the standard library. Nothing
// here needs a POSIX call or shell, so the suites built on this alone build
// for Windows too.
#pragma once
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "session/moves.h"

class RecordingConsole final : public Console {
public:
    std::string text;
    void write(std::string_view more) override { text.append(more); }
};

// Plays the keys it was given; with none left it answers as a run without a
// terminal does ('N'). Counts how often waiting keys were discarded.
class ScriptedKeys final : public KeyReader {
public:
    std::deque<KeyPress> keys;
    int discarded = 0;
    void discard_waiting_keys() override { ++discarded; }
    KeyPress read_key() override
    {
        if (keys.empty()) return {KeyPress::Kind::key, 'N'};
        const KeyPress key = keys.front();
        keys.pop_front();
        return key;
    }
};

// Records each step of moves as it is made; with refusal set, refuses every
// step with it, as a command file that cannot be written does.
class RecordingMoves final : public MoveSink {
public:
    std::vector<std::vector<Move>> steps;
    std::optional<Outcome> refusal;
    using MoveSink::make;
    std::optional<Outcome> make(std::span<const Move> moves) override
    {
        if (refusal) return refusal;
        steps.emplace_back(moves.begin(), moves.end());
        return std::nullopt;
    }
    // The steps as text: a drive move as its letter and a colon, a directory
    // move as its path, up as "..", a step's moves joined by blanks and the
    // steps by " ; ".
    std::string shown() const
    {
        std::string text;
        for (const std::vector<Move>& step : steps) {
            if (!text.empty()) text += " ; ";
            for (std::size_t i = 0; i < step.size(); ++i) {
                if (i > 0) text += ' ';
                const Move& move = step[i];
                if (move.kind == Move::Kind::drive) text += std::string(1, move.letter) + ":";
                if (move.kind == Move::Kind::directory) text += move.path;
                if (move.kind == Move::Kind::up) text += "..";
            }
        }
        return text;
    }
};

// A new folder in the system's temporary folder ($TMPDIR on POSIX, %TEMP% on
// Windows), removed with everything in it at the end of the test.
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder()
    {
        std::random_device seed;
        std::minstd_rand random(seed());
        for (int attempt = 0; attempt < 100; ++attempt) {
            path = std::filesystem::temp_directory_path() / ("kaz-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(path)) return;
        }
        throw std::runtime_error("no scratch folder could be made in " +
                                 std::filesystem::temp_directory_path().string());
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The host path of a place inside, "" for the folder itself; relative
    // uses slashes.
    std::string host(std::string_view relative = "") const
    {
        return relative.empty() ? path.string() : (path / std::filesystem::path(relative).make_preferred()).string();
    }
    // Makes each folder, with those above it.
    void make_dirs(const std::vector<std::string>& relative_paths) const
    {
        for (const std::string& relative : relative_paths) std::filesystem::create_directories(host(relative));
    }
    void write_file(std::string_view relative, std::string_view bytes) const
    {
        std::ofstream(host(relative), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
};
