#include "dirlist/name_index.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "listformat/list_format.h"
#include "platform/attributes.h"
#include "platform/fatal.h"
#include "platform/limits.h"
#include "platform/byte_search.h"

namespace {

// The longest line handed out whole: a longer one is never chosen.
constexpr std::size_t longest_line = kaz_path_size + 1;
// Bounds on what a compile holds while it writes the index.
constexpr std::size_t name_set_bytes = 1024 * 1024;
constexpr std::size_t name_set_slots = 128 * 1024;
constexpr std::size_t top_section_limit = 1024 * 1024;
constexpr std::size_t write_buffer_size = 64 * 1024;

// The last names written so far, so that each is written once, for its
// latest line. Its memory is bounded: full, it forgets them all, and a name
// met again after that is written again, for an earlier line, which a
// search reading from the latest never reaches before the later one.
class NameSet {
public:
    NameSet() : slots_(name_set_slots, 0) { names_.reserve(name_set_bytes); }

    // True when the name was not in the set (it is now).
    bool insert(std::string_view name)
    {
        if (names_.size() + name.size() + 2 > name_set_bytes || count_ >= name_set_slots / 2) forget();
        const std::size_t mask = name_set_slots - 1;
        for (std::size_t slot = std::hash<std::string_view>{}(name) & mask;; slot = (slot + 1) & mask) {
            if (slots_[slot] == 0) {
                slots_[slot] = static_cast<std::uint32_t>(names_.size() + 1);
                names_ += static_cast<char>(name.size() & 0xFF);
                names_ += static_cast<char>(name.size() >> 8);
                names_.append(name);
                ++count_;
                return true;
            }
            if (stored(slots_[slot] - 1) == name) return false;
        }
    }

private:
    std::string_view stored(std::size_t at) const
    {
        const std::size_t length =
            static_cast<unsigned char>(names_[at]) | static_cast<std::size_t>(static_cast<unsigned char>(names_[at + 1])) << 8;
        return std::string_view(names_).substr(at + 2, length);
    }

    void forget()
    {
        std::fill(slots_.begin(), slots_.end(), 0);
        names_.clear();
        count_ = 0;
    }

    std::vector<std::uint32_t> slots_;  // 0: empty; else 1 + where the name lies in names_
    std::string names_;                 // each name after its length in two bytes
    std::size_t count_ = 0;
};

// The lines of a list from its last to its first, split as the scan splits
// them: a line feed ends a line (a last line may lack one). A line longer
// than longest_line, which no search chooses, is handed out empty.
class LinesFromTheEnd {
public:
    LinesFromTheEnd(File& file, long long size, std::size_t block_size)
        : file_(file), size_(size), block_size_(block_size), buffer_(block_size + longest_line)
    {
    }

    // Hands each line with its offset to take(offset, line), the line with
    // its CR if it has one, until take returns false. False then, and when
    // the list could not be read, or holds a Ctrl-Z (the scan ends the list
    // there; a compiled list has none).
    template <typename Take>
    bool each(Take take)
    {
        char* const data = buffer_.data();
        long long at = size_;      // the file is read from here on
        std::size_t tail = 0;      // bytes at data: the end of a line that begins before at
        bool tail_too_long = false;
        while (at > 0) {
            const auto count = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(block_size_), at));
            at -= static_cast<long long>(count);
            if (tail > 0) std::memmove(data + count, data, tail);
            const std::optional<std::size_t> got = file_.read_fully_at(at, std::span<char>(data, count));
            if (!got || *got != count || std::memchr(data, list_end_mark, count)) return false;
            std::size_t end = count + tail;  // where the line being split ends
            bool too_long = tail_too_long;
            while (const char* newline = find_last_char(data, end, '\n')) {
                const auto begin = static_cast<std::size_t>(newline - data) + 1;
                if (!take(at + static_cast<long long>(begin),
                          too_long ? std::string_view() : std::string_view(data + begin, end - begin)))
                    return false;
                too_long = false;
                end = begin - 1;
            }
            tail_too_long = too_long || end > longest_line;
            tail = tail_too_long ? 0 : end;
        }
        return take(0, tail_too_long ? std::string_view() : std::string_view(data, tail));
    }

private:
    File& file_;
    long long size_;
    std::size_t block_size_;
    CheckedBuffer buffer_;
};

// The records of one list, written to file as they are made.
class IndexWriter {
public:
    IndexWriter(TempFile& file, long long limit) : file_(file), limit_(limit)
    {
        buffer_.reserve(write_buffer_size + longest_line + name_index_most_digits + 2);
    }

    // Takes one line of the list, read from the end: false once the index
    // has grown past its limit.
    bool take(long long offset, std::string_view line)
    {
        line = without_carriage_return(line);
        if (!may_be_chosen(line)) return true;
        const std::size_t last = line.rfind('\\');
        if (names_.insert(line.substr(last + 1))) {
            append_name_index_record(buffer_, offset, line.substr(last));
            if (buffer_.size() >= write_buffer_size) flush();
        }
        if (last == 0 && has_top_) {
            append_name_index_record(top_, offset, line);
            if (top_.size() > top_section_limit) {
                has_top_ = false;
                top_.clear();
                top_.shrink_to_fit();
            }
        }
        return written_ + static_cast<long long>(buffer_.size() + top_.size()) <= limit_;
    }

    // Writes the top-level records after the names and completes the
    // header; false when the index is too large or a write failed.
    bool finish(const FileIdentity& list)
    {
        NameIndexLayout layout;
        layout.list = list;
        flush();
        layout.names_end = written_;
        layout.has_top = has_top_;
        if (has_top_) buffer_.swap(top_);
        flush();
        layout.top_end = written_;
        return layout.top_end <= limit_ && file_.write_at(0, name_index_header(layout));
    }

private:
    // A failed write stays failed in the file: finish reports it.
    void flush()
    {
        static_cast<void>(file_.write(buffer_));
        written_ += static_cast<long long>(buffer_.size());
        buffer_.clear();
    }

    TempFile& file_;
    long long limit_;
    long long written_ = static_cast<long long>(name_index_header_size);  // the header's room comes first
    std::string buffer_;
    std::string top_;
    bool has_top_ = true;
    NameSet names_;
};

// A file of the index's name may be replaced or removed: it is missing, or
// an index.
bool ours_or_missing(const std::string& index_path)
{
    if (get_file_attributes(index_path) == -1) return true;
    std::optional<File> file = File::open(index_path, File::Access::read);
    if (!file) return false;
    std::array<char, name_index_mark.size()> start{};
    const std::optional<std::size_t> got = file->read_fully_at(0, start);
    return got && *got == start.size() && std::string_view(start.data(), start.size()) == name_index_mark;
}

// A list written again in place, to the same size, within the same tick of
// the file system's clock as the list the index was made from, would have
// the same identity: an index is only used when it was written after the
// list last changed (name_index_search.cpp). Its first byte is written
// again, the same, until its time says so; a clock that does not move in a
// tenth of a second leaves no index.
bool written_after(const std::string& index_path, const FileIdentity& list)
{
    std::optional<File> index = File::open(index_path, File::Access::read_write);
    for (int attempt = 0; index && attempt < 100; ++attempt) {
        const std::optional<FileIdentity> own = index->identity();
        if (!own) return false;
        if (own->modified > last_change(list)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!index->seek(0) || !index->write(name_index_mark.substr(0, 1))) return false;
    }
    return false;
}

bool write_index(const std::string& list_path, const std::string& index_path, std::size_t block_size)
{
    FileIdentity before;
    std::optional<File> list = File::open(list_path, File::Access::read, &before);
    if (!list) return false;
    std::optional<TempFile> temp = TempFile::create_beside(index_path);
    if (!temp || !temp->write(std::string(name_index_header_size, '\n'))) return false;
    IndexWriter writer(*temp, before.size / 2);
    LinesFromTheEnd lines(*list, before.size, std::max(block_size, longest_line));
    const bool read_whole = lines.each([&](long long offset, std::string_view line) { return writer.take(offset, line); });
    // A list written to while it was read is indexed by the next compile.
    if (!read_whole || list->identity() != before || !writer.finish(before)) return false;
    // Hidden as the list is; whether the drive's .hidden can be written the
    // list's own hiding has just said.
    if constexpr (replacing_needs_normal_attributes) static_cast<void>(set_file_attributes(index_path, file_normal));
    if (!temp->publish(index_path) || !written_after(index_path, before)) return false;
    static_cast<void>(set_file_attributes(index_path, file_hidden));
    return true;
}

}  // namespace

bool index_list(const std::string& list_host_path, std::size_t block_size)
{
    const std::string index_path = name_index_path(list_host_path);
    if (!ours_or_missing(index_path)) return false;
    if (write_index(list_host_path, index_path, block_size)) return true;
    // Whatever index stands there now was made from another list.
    remove_file(index_path);
    return false;
}
