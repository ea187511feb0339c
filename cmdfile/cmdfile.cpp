#include "cmdfile/cmdfile.h"

#include <string>
#include <vector>

#include "cmdfile/lines.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/limits.h"
#include "platform/text.h"

namespace {

Outcome refused(const char* format, const CommandFile& file)
{
    return Outcome::ended(formatted(format, controls_escaped(file.path).c_str()));
}

Outcome unwritable(const CommandFile& file) { return refused("KAZ: couldn't write .CMD file '%s'\n", file); }

struct FirstLine {
    long long length = 0;  // bytes kept, its line break included
    bool has_break = false;
};

// The first line as raw bytes: whatever it holds (a Ctrl-Z, a lone CR) is
// kept, up to the line feed that ends it.
std::optional<FirstLine> read_first_line(File& file)
{
    std::string head(kaz_path_size, '\0');
    const std::optional<std::size_t> filled = file.read_fully_at(0, head);
    if (!filled) return std::nullopt;
    const std::size_t newline = std::string_view(head.data(), *filled).find('\n');
    if (newline != std::string_view::npos) return FirstLine{static_cast<long long>(newline) + 1, true};
    return FirstLine{static_cast<long long>(*filled), false};
}

}  // namespace

std::optional<Outcome> reset_command_file(const CommandFile& file)
{
    std::optional<FirstLine> first;
    {
        std::optional<File> reading = File::open(file.path, File::Access::read);
        if (!reading || !(first = read_first_line(*reading))) return refused("KAZ: couldn't open .CMD file '%s'\n", file);
    }
    if (first->length == 0) return refused("KAZ: .CMD file '%s' is empty\n", file);
    if (!first->has_break && first->length >= static_cast<long long>(kaz_path_size) - 1)
        return refused("KAZ: first line of .CMD file '%s' is too long\n", file);

    // Cut in place just after the first line, rather than emptied and
    // written again: at no moment is the line off the disk.
    std::optional<File> writing = File::open(file.path, File::Access::read_write);
    if (!writing) return unwritable(file);
    // A file system without locks still gets the cut a run always made.
    static_cast<void>(writing->lock_for_rewrite());
    bool written = writing->truncate(first->length);
    // A first line without its break would swallow the first appended line.
    if (written && !first->has_break) written = writing->seek_end().has_value() && writing->write("\r\n");
    if (!writing->close() || !written) return unwritable(file);
    return std::nullopt;
}

std::optional<Outcome> append_command(const CommandFile& file, std::string_view text)
{
    std::optional<File> writing = File::open(file.path, File::Access::read_write);
    if (!writing) return unwritable(file);
    static_cast<void>(writing->lock_for_rewrite());  // as when cutting: without locks, appended all the same
    const std::optional<long long> end = writing->seek_end();
    std::string line(text);
    line += "\r\n";
    const bool written = end && writing->write(line);
    if (written && writing->close()) return std::nullopt;
    // Never leave half a command for the shell to run. The run reports the
    // file unwritable whether or not the cut back succeeds.
    if (end && (writing = File::open(file.path, File::Access::read_write))) static_cast<void>(writing->truncate(*end));
    return unwritable(file);
}

std::variant<std::string, Outcome> directory_change(const DriveMap& drives, int drive, std::string_view path)
{
    const auto is_unique = [&](std::string_view pattern) {
        return pattern_matches_one_entry(drives.host_path(drive, pattern));
    };
    const std::string line = command_file_is_a_batch_file ? cmd_directory_line(path, is_unique) : directory_line(path);
    if (std::optional<std::string> bytes = command_file_bytes(line)) return std::move(*bytes);
    return Outcome::ended(formatted("KAZ: couldn't enter %s: code page %s cannot carry its name\n",
                                    controls_escaped(path).c_str(), command_file_code_page().c_str()));
}

std::optional<Outcome> CommandFileLines::make(std::span<const Move> moves)
{
    std::vector<std::string> lines;
    int drive = drives_.current();
    for (const Move& move : moves) {
        switch (move.kind) {
        case Move::Kind::drive:
            drive = drive_number(move.letter);
            lines.push_back(drive_line(move.letter));
            break;
        case Move::Kind::directory: {
            std::variant<std::string, Outcome> line = directory_change(drives_, drive, move.path);
            if (auto* end = std::get_if<Outcome>(&line)) return std::move(*end);
            lines.push_back(std::move(std::get<std::string>(line)));
            break;
        }
        case Move::Kind::up:
            lines.emplace_back(up_line);
            break;
        }
    }
    for (const std::string& line : lines)
        if (auto end = append_command(file_, line)) return end;
    return std::nullopt;
}
