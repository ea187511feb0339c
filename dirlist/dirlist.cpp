#include "dirlist/dirlist.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "dirlist/name_index.h"
#include "listformat/list_format.h"
#include "platform/attributes.h"
#include "platform/directory.h"
#include "platform/limits.h"
#include "platform/process.h"
#include "platform/threads.h"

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

// At a terminal, a line below the heading that says how far a long walk
// has come: from about a second on, written over in place a few times a
// second, and cleared at the end. It is told of each directory the walk
// enters and reads the clock only at some; nothing at all is written where
// the output is not a terminal.
class ProgressLine final : public WalkProgress {
public:
    ProgressLine(Console& console, std::size_t columns, const DriveMap& drives, int drive)
        : console_(console),
          columns_(columns),
          drives_(drives),
          drive_(drive),
          next_(std::chrono::steady_clock::now() + first_after)
    {
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ~ProgressLine() override { clear(); }

    void entered(std::size_t lines, std::string_view path) override
    {
        if (--until_clock_ > 0) return;
        // The clock is read about every few tens of milliseconds, on a fast
        // drive every few thousand directories, on a slow one at each.
        const auto now = std::chrono::steady_clock::now();
        if (now - last_clock_ < clock_every / 2) stride_ = std::min(stride_ * 2, most_stride);
        if (now - last_clock_ > clock_every * 2) stride_ = std::max(stride_ / 2, 1);
        until_clock_ = stride_;
        last_clock_ = now;
        if (now < next_) return;
        next_ = now + between_updates;
        show(lines, path.substr(0, path.find('\\', 1)));
    }

    void clear()
    {
        if (shown_ == 0) return;
        std::string blank(shown_ + 2, ' ');
        blank.front() = blank.back() = '\r';
        console_.write(blank);
        shown_ = 0;
    }

private:
    static constexpr auto first_after = std::chrono::seconds(1);
    static constexpr auto between_updates = std::chrono::milliseconds(250);
    static constexpr auto clock_every = std::chrono::milliseconds(20);
    static constexpr int most_stride = 4096;

    void show(std::size_t lines, std::string_view top_level)
    {
        const std::string line =
            formatted("KAZ: %llu director%s so far, reading '%s'", static_cast<unsigned long long>(lines),
                      lines == 1 ? "y" : "ies",
                      controls_escaped(drives_.host_path(drive_, top_level)).c_str());
        // Never as wide as the terminal: a line that wraps cannot be written
        // over. A character beyond ASCII may take two columns.
        std::size_t width = 0, end = 0;
        while (end < line.size()) {
            const std::size_t next = next_character(line, end);
            const std::size_t more = static_cast<unsigned char>(line[end]) < 0x80 ? 1 : 2;
            if (width + more >= columns_) break;
            width += more;
            end = next;
        }
        std::string text(1, '\r');
        text.append(line, 0, end);
        if (width < shown_) text.append(shown_ - width, ' ');
        console_.write(text);
        shown_ = std::max(shown_, width);
    }

    static std::size_t next_character(std::string_view text, std::size_t at)
    {
        do ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
        return at;
    }

    Console& console_;
    std::size_t columns_;
    const DriveMap& drives_;
    int drive_;
    std::chrono::steady_clock::time_point next_;
    std::chrono::steady_clock::time_point last_clock_;
    int stride_ = 1;  // directories between two readings of the clock
    int until_clock_ = 1;
    std::size_t shown_ = 0;  // the columns the line on the screen takes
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

// Why a name cannot stand in a line of the list, as the message says it.
std::string why_the_name_is_left_out(std::string_view name)
{
    const std::size_t at = name.find_first_of(names_a_list_cannot_carry);
    if (at != std::string_view::npos) {
        switch (name[at]) {
            case '\n':
                return "its name holds a line feed";
            case '\r':
                return "its name holds a carriage return";
            case '\x1A':
                return "its name holds Ctrl-Z";
            case '\\':
                return "its name holds a backslash";
            case '"':
                return "its name holds a double quote";
            default:
                return formatted("its name holds %s", controls_escaped(name.substr(at, 1)).c_str());
        }
    }
    if (!name.empty() && name.back() == '.') return "Windows drops the period at its name's end";
    if (!name.empty() && name.back() == ' ') return "Windows drops the blank at its name's end";
    return "Windows cannot open a folder of that name";
}

// "1 directory left out" names the first one and why, and counts the rest,
// so that the user can find it.
void report_left_out(Session& session, const Compile& compile, int left_out, const FirstLeftOut& first)
{
    if (left_out <= 0) return;
    std::string folder = session.drives.host_path(compile.drive, first.folder);
    std::string what, why;
    if (first.why == FirstLeftOut::Why::hidden_names_unknown) {
        what = first.count == 1 ? "the one" : formatted("the %d", first.count);
        what += formatted(" in '%s'", controls_escaped(folder).c_str());
        why = "its .hidden cannot be read";
    } else {
        if (folder.back() != host_separator) folder += host_separator;
        what = formatted("'%s'", controls_escaped(folder + first.name).c_str());
        why = first.why == FirstLeftOut::Why::path_too_long ? "its path is too long"
                                                            : why_the_name_is_left_out(first.name);
    }
    const int rest = left_out - (first.why == FirstLeftOut::Why::hidden_names_unknown ? first.count : 1);
    session.console.write(formatted("KAZ: %d director%s left out: %s (%s)%s\n", left_out, left_out == 1 ? "y" : "ies",
                                    what.c_str(), why.c_str(),
                                    rest > 0 ? formatted(" and %d more", rest).c_str() : ""));
}

// Puts the name index beside the list just published, when the list that
// stands is still the file written (wrote: its identity, taken before it was
// published), at the same size; a compile that published another list since
// has another file there.
void publish_index(NameIndexWriter& index, const Compile& compile, const std::optional<FileIdentity>& wrote)
{
    FileIdentity now;
    const std::optional<File> list = File::open(compile.list, File::Access::read, &now);
    if (list && wrote && now.number == wrote->number && now.size == wrote->size) {
        static_cast<void>(index.publish(now));
        return;
    }
    index.withdraw();
}

// The walk goes to a private file beside the list, which replaces the list
// only when it is complete; an interrupted or failed compile leaves the old
// list as it was, and its index with it. True when the list was written.
bool write_list(Session& session, const Compile& compile)
{
    std::optional<TempFile> temp = TempFile::create_beside(compile.list);
    int left_out = 0;
    WalkReport report;
    bool written = false;
    AttributeChange hiding = AttributeChange::done;
    // The list's name index is made from the lines as they are written;
    // without one a search reads the whole list, as it would anyway.
    std::optional<NameIndexWriter> index;
    std::optional<FileIdentity> wrote;
    if (temp) {
        index.emplace(compile.list);
        ListWriter writer(*temp, &*index);
        std::optional<ProgressLine> progress;
        if (const std::size_t columns = session.console.terminal_columns(); columns > 0) {
            progress.emplace(session.console, columns, session.drives, compile.drive);
            report.progress = &*progress;
        }
        left_out = walk_drive(session.drives, compile.drive, writer, walk_threads(), &report);
        if (progress) progress->clear();
        written = writer.flush();
        // The index writes out what it holds while the list is put in place.
        writer.end_index();
        if (written) wrote = temp->identity();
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
        writer.finish_index();
    }
    if (written) publish_index(*index, compile, wrote);
    if (!written) {
        session.failed = true;
        session.console.write(
            formatted("KAZ: couldn't write directory list '%s'\n", controls_escaped(compile.list).c_str()));
    }
    report_left_out(session, compile, left_out, report.first_left_out);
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

// The lines the writer has written, handed to the name index one buffer at
// a time, on a thread of its own: the walk goes on filling the other buffer
// meanwhile, and waits only when the index has not taken the one before.
class IndexFeed {
public:
    explicit IndexFeed(NameIndexWriter& index) : index_(index)
    {
        thread_ = Thread::start([this] { run(); });
    }

    ~IndexFeed() { finish(); }

    // Lines of the list, each ended by its line break, from offset on. They stay
    // untouched until the next hand or finish returns.
    void hand(std::string_view lines, long long offset)
    {
        if (!thread_) return take(lines, offset);
        std::unique_lock lock(mutex_);
        while (handed_) changed_.wait(lock);
        lines_ = lines;
        offset_ = offset;
        handed_ = true;
        changed_.notify_all();
    }

    // No more lines come: the index writes out what it holds.
    void end()
    {
        if (!thread_) return index_.end_of_lines();
        const std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }

    // Waits until the index has done so.
    void finish()
    {
        end();
        thread_.reset();
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (!handed_ && !ended_) changed_.wait(lock);
            if (!handed_) break;
            lock.unlock();
            take(lines_, offset_);
            lock.lock();
            handed_ = false;
            changed_.notify_all();
        }
        lock.unlock();
        index_.end_of_lines();
    }

    void take(std::string_view lines, long long offset)
    {
        for (std::size_t from = 0; from < lines.size();) {
            const auto* newline = static_cast<const char*>(std::memchr(lines.data() + from, '\n', lines.size() - from));
            const auto end = static_cast<std::size_t>(newline - lines.data());
            index_.take_written(offset + static_cast<long long>(from),
                                without_carriage_return(lines.substr(from, end - from)));
            from = end + 1;
        }
    }

    NameIndexWriter& index_;
    Mutex mutex_;
    std::condition_variable_any changed_;
    bool handed_ = false;  // lines_ waits for the thread, or is being taken
    bool ended_ = false;
    std::string_view lines_;
    long long offset_ = 0;
    std::unique_ptr<Thread> thread_;  // last: it stops before the rest goes
};

ListWriter::ListWriter(TempFile& file, NameIndexWriter* index)
    : ListWriter([&file](std::string_view bytes) { return file.write(bytes); }, index)
{
}

ListWriter::ListWriter(Write write, NameIndexWriter* index)
    : write_(std::move(write)),
      feed_(index ? std::make_unique<IndexFeed>(*index) : nullptr),
      buffers_{CheckedBuffer(list_buffer_size), CheckedBuffer(index ? list_buffer_size : 0)}
{
}

ListWriter::~ListWriter() = default;

void ListWriter::write_line(std::string_view path)
{
    // A failed write stays failed: the last flush reports it.
    if (length_ + path.size() + list_line_break.size() > list_buffer_size) static_cast<void>(flush());
    char* const buffer = buffers_[current_].data();
    std::memcpy(buffer + length_, path.data(), path.size());
    length_ += path.size();
    std::memcpy(buffer + length_, list_line_break.data(), list_line_break.size());
    length_ += list_line_break.size();
}

bool ListWriter::flush()
{
    const std::string_view lines(buffers_[current_].data(), length_);
    if (!write_(lines)) failed_ = true;
    if (feed_ && length_ > 0) {
        feed_->hand(lines, written_);
        current_ = 1 - current_;
    }
    written_ += static_cast<long long>(length_);
    length_ = 0;
    return !failed_;
}

void ListWriter::end_index()
{
    if (feed_) feed_->end();
}

void ListWriter::finish_index()
{
    if (feed_) feed_->finish();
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
    if (!select_drive(drives, number))
        return Outcome::ended(formatted("KAZ: invalid drive specification (%s:)\n", shown_letter(letter).c_str()));
    compile_once(session, {number, drives.host_path(number, list_drive_path)},
                 formatted("KAZ: compiling directory list for %c:\n", letter));
    drives.set_current(remembered);
    return Outcome::done();
}
