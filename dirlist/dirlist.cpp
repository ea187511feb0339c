#include "dirlist/dirlist.h"

#include <cstring>
#include <string>

#include "dirlist/name_index.h"
#include "listformat/list_format.h"
#include "platform/attributes.h"
#include "platform/directory.h"
#include "platform/limits.h"
#include "platform/process.h"

namespace {

// Larger than the 4096 bytes a list needs at least: fewer writes on big drives.
constexpr std::size_t list_buffer_size = 64 * 1024;
// A directory's own walk once appended "\*.*" to its path; a path keeps
// room for it, so lists stay readable where that limit holds.
constexpr std::size_t pattern_length = 4;

struct Compile {
    int drive;
    std::string list;  // host path of the list
};

// A .hidden that keeps the list from being hidden is told once a run.
void tell_not_hidden(Session& session, const Compile& compile, AttributeChange hiding)
{
    const bool unreadable = hiding == AttributeChange::hidden_list_unreadable;
    if (session.told_list_not_hidden || (!unreadable && hiding != AttributeChange::hidden_list_unwritable)) return;
    session.told_list_not_hidden = true;
    const std::string folder = compile.list.substr(0, compile.list.find_last_of("/\\") + 1);
    session.console.write(formatted("KAZ: couldn't hide directory list '%s': '%s.hidden' %s\n",
                                    controls_escaped(compile.list).c_str(), controls_escaped(folder).c_str(),
                                    unreadable ? "is not a file that can be read" : "could not be written"));
}

void report_left_out(Session& session, int left_out)
{
    if (left_out == 1) session.console.write("KAZ: 1 directory left out\n");
    if (left_out > 1) session.console.write(formatted("KAZ: %d directories left out\n", left_out));
}

// The walk goes to a private file beside the list, which replaces the list
// only when it is complete; an interrupted or failed compile leaves the old
// list as it was. True when the list was written.
bool write_list(Session& session, const Compile& compile)
{
    std::optional<TempFile> temp = TempFile::create_beside(compile.list);
    int left_out = 0;
    bool written = false;
    AttributeChange hiding = AttributeChange::done;
    if (temp) {
        ListWriter writer(*temp);
        left_out = walk_drive(session.drives, compile.drive, writer, walk_threads());
        written = writer.flush();
        SignalHold hold;
        if (written) {
            const int before = get_file_attributes(compile.list);
            const bool was_hidden = before != -1 && (before & static_cast<int>(file_hidden)) != 0;
            // Where this fails, the replace that needs it fails and says so.
            if constexpr (replacing_needs_normal_attributes)
                static_cast<void>(set_file_attributes(compile.list, file_normal));
            written = temp->publish(compile.list);
            // The list that stands now is hidden: the new one, or the old one
            // as it was when it could not be replaced.
            if (written || was_hidden) hiding = set_file_attributes(compile.list, file_hidden);
        }
    }
    // The list's name index is made from the list as it now stands; without
    // one a search reads the whole list, as it would anyway.
    if (written) static_cast<void>(index_list(compile.list));
    if (!written) {
        session.failed = true;
        session.console.write(
            formatted("KAZ: couldn't write directory list '%s'\n", controls_escaped(compile.list).c_str()));
    }
    report_left_out(session, left_out);
    if (written) tell_not_hidden(session, compile, hiding);
    return written;
}

// A list that could not be written is not compiled again in the same run:
// a later search of the drive would walk it all once more to the same end,
// and its own message says what is missing.
void compile_once(Session& session, const Compile& compile, const std::string& heading)
{
    const unsigned drive_bit = 1u << compile.drive;
    session.compiled_flag = true;
    if (session.unwritable_lists & drive_bit) {
        session.failed = true;
        return;
    }
    session.console.write(heading);
    if (!write_list(session, compile)) session.unwritable_lists |= drive_bit;
}

}  // namespace

ListWriter::ListWriter(TempFile& file) : ListWriter([&file](std::string_view bytes) { return file.write(bytes); }) {}

ListWriter::ListWriter(Write write) : write_(std::move(write)), buffer_(list_buffer_size) {}

void ListWriter::write_line(std::string_view path)
{
    // A failed write stays failed: the last flush reports it.
    if (length_ + path.size() + list_line_break.size() > buffer_.size()) static_cast<void>(flush());
    std::memcpy(buffer_.data() + length_, path.data(), path.size());
    length_ += path.size();
    std::memcpy(buffer_.data() + length_, list_line_break.data(), list_line_break.size());
    length_ += list_line_break.size();
}

bool ListWriter::flush()
{
    if (!write_(std::string_view(buffer_.data(), length_))) failed_ = true;
    length_ = 0;
    return !failed_;
}

PathBuffer::PathBuffer() : buffer_(kaz_path_size) {}

bool PathBuffer::fits(std::string_view path, std::string_view name, std::size_t root_units)
{
    // The path must leave room for what a directory's own walk appends.
    if (path.size() + 1 + name.size() + pattern_length >= kaz_path_size) return false;
    const std::size_t units = path_units(path) + 1 + path_units(name);
    return units + pattern_length < kaz_path_units && root_units + units < kaz_path_units;
}

bool PathBuffer::push(std::string_view name)
{
    if (!fits(view(), name)) return false;
    buffer_.data()[length_] = '\\';
    std::memcpy(buffer_.data() + length_ + 1, name.data(), name.size());
    length_ += 1 + name.size();
    return true;
}

bool name_fits_list(std::string_view name)
{
    return name.find_first_of(names_a_list_cannot_carry) == std::string_view::npos && host_opens_as_named(name);
}

Outcome compile_list(Session& session, char drive)
{
    DriveMap& drives = session.drives;
    if (drive == 0) {
        // A current drive whose root cannot be entered (gone, a file, locked)
        // is refused as a named one is, not reported as a list that could not
        // be written inside it.
        const int current = drives.current();
        if (!directory_can_be_entered(drives.host_path(current, "")))
            return Outcome::ended(formatted("KAZ: invalid drive specification (%c:)\n", drive_letter(current)));
        compile_once(session, {current, drives.host_path(current, list_drive_path)}, "KAZ: compiling directory list\n");
        return Outcome::done();
    }
    const int remembered = drives.current();
    const char letter = upper_letter(drive);
    const int number = drive_number(letter);
    if (!select_drive(drives, number)) return Outcome::ended(formatted("KAZ: invalid drive specification (%c:)\n", letter));
    compile_once(session, {number, drives.host_path(number, list_drive_path)},
                 formatted("KAZ: compiling directory list for %c:\n", letter));
    drives.set_current(remembered);
    return Outcome::done();
}
