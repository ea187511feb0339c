// The files the program reads and writes. Only regular files are opened: a
// FIFO, a device or a directory is refused at once, without waiting on it.
// A new file is written beside its place and put there in one step.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Opens the null device on each standard stream (input, output, error) that
// the process was started without, before anything else is opened: a file
// opened later would take its free number, and what is meant for the
// console would be written into that file, or read from it.
void open_missing_standard_streams();

// A host path made absolute against the working directory; nullopt when the
// working directory cannot be named.
std::optional<std::string> absolute_host_path(std::string_view path);

// What tells one version of a file from another: a file that is written,
// or replaced by another under its name, has another identity. The times
// are in the system's own units; only equality means anything.
struct FileIdentity {
    long long size = 0;
    long long modified = 0;         // the last write
    long long changed = 0;          // the last change of its contents or attributes (0 where the system keeps none)
    unsigned long long number = 0;  // the file's number on its volume
    bool operator==(const FileIdentity&) const = default;
};

class File {
public:
    enum class Access { read, read_write };
    // An existing regular file, or nullopt. With identity given, the
    // identity of the file opened goes there.
    [[nodiscard]] static std::optional<File> open(const std::string& host_path, Access access, FileIdentity* identity = nullptr);

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // Up to into.size() bytes; 0 at the end of the file; nullopt on an error.
    [[nodiscard]] std::optional<std::size_t> read(std::span<char> into);
    // The same from offset. Where read() goes on afterwards is the system's
    // choice: a caller that reads on from its position seeks first.
    [[nodiscard]] std::optional<std::size_t> read_at(long long offset, std::span<char> into);
    // read_at until into is full: fewer bytes only at the end of the file.
    [[nodiscard]] std::optional<std::size_t> read_fully_at(long long offset, std::span<char> into);
    // The identity of the file open here, or nullopt.
    std::optional<FileIdentity> identity() const;
    // All of bytes at the current offset, or false.
    [[nodiscard]] bool write(std::string_view bytes);
    // Moves to the end and returns the file's size.
    [[nodiscard]] std::optional<long long> seek_end();
    [[nodiscard]] bool seek(long long offset);
    [[nodiscard]] bool truncate(long long size);
    // Waits until no other process holds this lock on the same file, then
    // holds it until the close: runs that rewrite one file take turns, and
    // readers are never stopped (an advisory whole-file lock: flock on
    // POSIX, LockFileEx on Windows). False when the lock cannot be taken.
    [[nodiscard]] bool lock_for_rewrite();
    // False when the close itself failed.
    [[nodiscard]] bool close();

private:
    explicit File(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_;
    bool locked_ = false;
};

// Removes a file, if it can; a missing one is no error.
void remove_file(const std::string& host_path);

// A private new file beside a path, under a name that begins with a period
// so that listings and walks pass it by. It is removed again when the
// process ends or is killed before publish, and when it goes out of scope
// unpublished. A run killed outright (SIGKILL, a crash, a power cut) leaves
// it behind: each new one removes those that runs left in its folder once
// they are clearly abandoned, and only files it can prove were such.
class TempFile {
public:
    // With posix_mode, the file's permission bits on POSIX (else those a new
    // file gets); Windows has none.
    [[nodiscard]] static std::optional<TempFile> create_beside(const std::string& host_path, int posix_mode = -1);

    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&&) = delete;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();

    // Appends bytes. Once a write has failed, every later one fails too and
    // publish refuses.
    [[nodiscard]] bool write(std::string_view bytes);
    // The same at offset, over what was written there (a header completed
    // last); later writes still append.
    [[nodiscard]] bool write_at(long long offset, std::string_view bytes);
    // The identity of the file as it is published: its number and the size
    // of what was written so far (its times move when it is published).
    std::optional<FileIdentity> identity() const;
    // Only when every write succeeded: renames the file over host_path in one
    // step (an atomic rename: rename on POSIX, MoveFileEx replacing the file
    // on Windows), so a reader sees the old file or the new one, never half
    // of one. The file holds exactly what was written. On failure host_path
    // is untouched and the file is removed.
    [[nodiscard]] bool publish(const std::string& host_path);

private:
    TempFile(std::intptr_t handle, std::string path, std::string mark)
        : handle_(handle), path_(std::move(path)), mark_(std::move(mark))
    {
    }
    // Puts the mark of an unfinished file in the new file: false when it
    // cannot be written.
    [[nodiscard]] bool begin();
    void discard();
    std::intptr_t handle_;
    std::string path_;
    // What the file ends in until it is published, past the end_ bytes written.
    std::string mark_;
    long long end_ = 0;
    bool failed_ = false;
};
