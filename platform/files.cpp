// What File and TempFile do the same way on every platform; the system calls
// behind them are each backend's own.
#include "platform/files.h"

#include "platform/internal.h"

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

TempFile::TempFile(TempFile&& other) noexcept
    : handle_(other.handle_), path_(std::move(other.path_)), failed_(other.failed_)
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

bool TempFile::write(std::string_view bytes)
{
    if (!failed_ && !write_to_handle(handle_, bytes)) failed_ = true;
    return !failed_;
}

bool TempFile::write_at(long long offset, std::string_view bytes)
{
    if (!failed_ && !write_to_handle_at(handle_, offset, bytes)) failed_ = true;
    return !failed_;
}

std::optional<FileIdentity> TempFile::identity() const
{
    if (handle_ == no_handle) return std::nullopt;
    return identity_of_handle(handle_);
}

bool TempFile::publish(const std::string& host_path)
{
    bool written_whole = !failed_ && handle_ != no_handle;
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
