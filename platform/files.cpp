// What File and TempFile do the same way on every platform; the system calls
// behind them are each backend's own.
#include "platform/files.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "platform/internal.h"

namespace {

constexpr std::string_view unfinished_infix = ".kaz-unfinished-";
// 32 letters and digits, 16 of them: 80 bits.
constexpr std::string_view tag_letters = "0123456789abcdefghjkmnpqrstvwxyz";
constexpr std::size_t tag_length = 16;

// Where the system has no random source, a tag still differs from run to
// run and from file to file; the name is made with an exclusive create, so
// a tag met twice only means another try.
void fill_from_the_clock(std::span<unsigned char> bytes)
{
    static unsigned long long counter = 0;
    unsigned long long state =
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (++counter << 48) ^ reinterpret_cast<std::uintptr_t>(&counter);
    for (unsigned char& byte : bytes) {
        // splitmix64
        state += 0x9E3779B97F4A7C15ull;
        unsigned long long mixed = state;
        mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
        mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
        byte = static_cast<unsigned char>(mixed ^ (mixed >> 31));
    }
}

}  // namespace

std::string new_unfinished_name(std::string_view name, std::string& tag)
{
    std::array<unsigned char, tag_length> bytes;
    if (!random_bytes(bytes)) fill_from_the_clock(bytes);
    tag.clear();
    for (const unsigned char byte : bytes) tag += tag_letters[byte % tag_letters.size()];
    std::string unfinished = name.starts_with('.') ? "" : ".";
    return unfinished.append(name).append(unfinished_infix).append(tag);
}

std::optional<std::string_view> unfinished_tag(std::string_view name)
{
    if (name.size() < 1 + unfinished_infix.size() + tag_length || !name.starts_with('.')) return std::nullopt;
    const std::string_view tag = name.substr(name.size() - tag_length);
    if (!name.substr(0, name.size() - tag_length).ends_with(unfinished_infix)) return std::nullopt;
    if (tag.find_first_not_of(tag_letters) != std::string_view::npos) return std::nullopt;
    return tag;
}

std::string unfinished_mark(std::string_view tag)
{
    // Ctrl-Z first: a reader of lists stops there, should one ever read it.
    return std::string("\x1Akaz unfinished file ").append(tag).append("\n");
}

void remove_file(const std::string& host_path) { erase_file(host_path.c_str()); }

File::File(File&& other) noexcept : handle_(other.handle_), locked_(other.locked_)
{
    other.handle_ = no_handle;
    other.locked_ = false;
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        static_cast<void>(close());  // a file given up: nothing is left to tell
        handle_ = other.handle_;
        locked_ = other.locked_;
        other.handle_ = no_handle;
        other.locked_ = false;
    }
    return *this;
}

File::~File() { static_cast<void>(close()); }

std::optional<std::size_t> File::read_fully_at(long long offset, std::span<char> into)
{
    std::size_t filled = 0;
    while (filled < into.size()) {
        const std::optional<std::size_t> got = read_at(offset + static_cast<long long>(filled), into.subspan(filled));
        if (!got) return std::nullopt;
        if (*got == 0) break;
        filled += *got;
    }
    return filled;
}

std::optional<FileIdentity> File::identity() const { return identity_of_handle(handle_); }

bool File::truncate(long long size) { return resize_handle(handle_, size); }

TempFile::TempFile(TempFile&& other) noexcept
    : handle_(other.handle_),
      path_(std::move(other.path_)),
      mark_(std::move(other.mark_)),
      end_(other.end_),
      failed_(other.failed_)
{
    other.handle_ = no_handle;
    other.path_.clear();
}

TempFile::~TempFile() { discard(); }

void TempFile::discard()
{
    if (handle_ != no_handle) static_cast<void>(close_handle(handle_));
    handle_ = no_handle;
    if (!path_.empty()) {
        erase_file(path_.c_str());
        forget_temp_file(path_.c_str());
        path_.clear();
    }
}

bool TempFile::begin() { return write_to_handle_at(handle_, 0, mark_); }

bool TempFile::write(std::string_view bytes) { return write_at(end_, bytes); }

bool TempFile::write_at(long long offset, std::string_view bytes)
{
    if (failed_) return false;
    const long long end = std::max(end_, offset + static_cast<long long>(bytes.size()));
    // The mark goes to the new end first, and only then the bytes over the
    // old one: whenever the run is killed, the file still ends in its mark.
    if ((end > end_ && !write_to_handle_at(handle_, end, mark_)) || !write_to_handle_at(handle_, offset, bytes))
        failed_ = true;
    else
        end_ = end;
    return !failed_;
}

std::optional<FileIdentity> TempFile::identity() const
{
    if (handle_ == no_handle) return std::nullopt;
    std::optional<FileIdentity> identity = identity_of_handle(handle_);
    if (identity) identity->size = end_;  // without the mark, as it is published
    return identity;
}

bool TempFile::publish(const std::string& host_path)
{
    // The mark is cut off: the file published holds what was written.
    bool written_whole = !failed_ && handle_ != no_handle && resize_handle(handle_, end_);
    if (handle_ != no_handle && !close_handle(handle_)) written_whole = false;
    handle_ = no_handle;
    if (!written_whole || !rename_over(path_, host_path)) {
        discard();
        return false;
    }
    forget_temp_file(path_.c_str());
    path_.clear();
    return true;
}
