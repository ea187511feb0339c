// Files on Windows, through the system's own handles and wide paths: bytes
// go to the disk as they are, so line breaks are whatever the caller wrote.
#include <windows.h>
#include <ntsecapi.h>  // RtlGenRandom

#include "platform/files.h"
#include "platform/internal.h"
#include "platform/limits.h"
#include "platform/process.h"
#include "win32.h"

namespace {

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t as_value(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

unsigned long long joined(DWORD high, DWORD low) { return static_cast<unsigned long long>(high) << 32 | low; }

// Where a read at an offset begins.
OVERLAPPED place_at(unsigned long long offset)
{
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    place.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return place;
}

bool write_all(HANDLE handle, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD done = 0;
        const DWORD part = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        if (!WriteFile(handle, bytes.data(), part, &done, nullptr) || done == 0) return false;
        bytes.remove_prefix(done);
    }
    return true;
}

std::wstring wide_path(const std::string& path) { return to_wide(path).value_or(std::wstring()); }

// The lock of a file being rewritten is one byte far past any content, so it
// keeps other rewriting runs off without stopping anyone who only reads
// (cmd.exe running the file, a run reading its first line).
OVERLAPPED lock_place()
{
    OVERLAPPED place{};
    place.Offset = 0;
    place.OffsetHigh = 0x40000000;
    return place;
}

}  // namespace

// Files are opened as handles here, which never take the place of a
// standard stream that is missing.
void open_missing_standard_streams() {}

void erase_file(const char* path)
{
    wchar_t wide[kaz_path_size];
    if (to_wide(path, wide, kaz_path_size)) DeleteFileW(wide);
}

void empty_file(std::intptr_t handle)
{
    HANDLE file = as_handle(handle);
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER) SetEndOfFile(file);
}

std::optional<std::string> absolute_host_path(std::string_view path)
{
    const std::optional<std::wstring> given = to_wide(path);
    if (!given || given->empty()) return std::nullopt;
    wchar_t full[MAX_PATH];
    const DWORD length = GetFullPathNameW(given->c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) return std::nullopt;
    return to_utf8(std::wstring_view(full, length));
}

std::optional<File> File::open(const std::string& host_path, Access access, FileIdentity* identity)
{
    const DWORD wanted = access == Access::read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    const std::wstring path = wide_path(host_path);
    if (path.empty()) return std::nullopt;
    HANDLE handle = CreateFileW(path.c_str(), wanted, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    // Only files on a disk: never a device, a pipe or the console.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return std::nullopt;
    }
    File file(as_value(handle));
    if (identity) {
        std::optional<FileIdentity> known = file.identity();
        if (!known) return std::nullopt;
        *identity = *known;
    }
    return file;
}

std::optional<std::size_t> File::read(std::span<char> into)
{
    DWORD got = 0;
    const DWORD part = into.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(into.size());
    if (!ReadFile(as_handle(handle_), into.data(), part, &got, nullptr)) return std::nullopt;
    return static_cast<std::size_t>(got);
}

std::optional<std::size_t> File::read_at(long long offset, std::span<char> into)
{
    OVERLAPPED place = place_at(static_cast<unsigned long long>(offset));
    DWORD got = 0;
    const DWORD part = into.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(into.size());
    if (!ReadFile(as_handle(handle_), into.data(), part, &got, &place))
        return GetLastError() == ERROR_HANDLE_EOF ? std::optional<std::size_t>(0) : std::nullopt;
    return static_cast<std::size_t>(got);
}

// The change time moves with every change of the file, its contents or its
// attributes, also one that puts the write time back: an edit in place that
// keeps the size and restores the write time still gives another identity.
// A volume that keeps no change time (FAT) reports 0 there.
std::optional<FileIdentity> identity_of_handle(std::intptr_t handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO times;
    if (!GetFileInformationByHandle(as_handle(handle), &info) ||
        !GetFileInformationByHandleEx(as_handle(handle), FileBasicInfo, &times, sizeof times))
        return std::nullopt;
    FileIdentity identity;
    identity.size = static_cast<long long>(joined(info.nFileSizeHigh, info.nFileSizeLow));
    identity.modified = static_cast<long long>(joined(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
    identity.changed = times.ChangeTime.QuadPart;
    identity.number = joined(info.nFileIndexHigh, info.nFileIndexLow);
    return identity;
}

bool File::write(std::string_view bytes) { return write_all(as_handle(handle_), bytes); }

std::optional<long long> File::seek_end()
{
    LARGE_INTEGER zero{}, end{};
    if (!SetFilePointerEx(as_handle(handle_), zero, &end, FILE_END)) return std::nullopt;
    return static_cast<long long>(end.QuadPart);
}

bool File::seek(long long offset)
{
    LARGE_INTEGER at{};
    at.QuadPart = offset;
    return SetFilePointerEx(as_handle(handle_), at, nullptr, FILE_BEGIN) != 0;
}

bool File::lock_for_rewrite()
{
    OVERLAPPED place = lock_place();
    locked_ = LockFileEx(as_handle(handle_), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &place) != 0;
    return locked_;
}

bool File::close()
{
    if (handle_ == no_handle) return true;
    // Released before the close: a lock left to the close may outlive the
    // handle for a while, and the next run would wait on it.
    if (locked_) {
        OVERLAPPED place = lock_place();
        UnlockFileEx(as_handle(handle_), 0, 1, 0, &place);
        locked_ = false;
    }
    const bool closed = CloseHandle(as_handle(handle_)) != 0;
    handle_ = no_handle;
    return closed;
}

namespace {

bool ends_in_mark(HANDLE file, unsigned long long size, std::string_view tag)
{
    const std::string mark = unfinished_mark(tag);
    if (size < mark.size()) return false;
    OVERLAPPED place = place_at(size - mark.size());
    std::string last(mark.size(), '\0');
    DWORD got = 0;
    return ReadFile(file, last.data(), static_cast<DWORD>(last.size()), &got, &place) && got == last.size() &&
           last == mark;
}

// Opened with no sharing at all, a file that any other handle holds (a run
// still writing it, a program reading it) is not opened; and the handle
// that found it abandoned is the one that deletes it.
void remove_if_abandoned(const std::wstring& path, std::string_view tag, unsigned long long now)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    BY_HANDLE_FILE_INFORMATION info;
    constexpr unsigned long long ticks_a_second = 10000000;  // FILETIME counts 100 ns
    const bool plain = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
                       (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
                       info.nNumberOfLinks == 1;
    const unsigned long long written =
        plain ? joined(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime) : now;
    if (plain && now > written && (now - written) / ticks_a_second > abandoned_after_seconds &&
        ends_in_mark(file, joined(info.nFileSizeHigh, info.nFileSizeLow), tag)) {
        FILE_DISPOSITION_INFO dispose{};
        dispose.DeleteFile = TRUE;
        SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose);
    }
    CloseHandle(file);
}

// The unfinished files that killed runs left in folder (a path ending in
// its separator), whose name and last bytes both say what they are.
void remove_abandoned(const std::string& folder)
{
    const std::wstring wide_folder = wide_path(folder);
    if (wide_folder.empty()) return;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((wide_folder + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        const std::optional<std::string> name = to_utf8(found.cFileName);
        const std::optional<std::string_view> tag = name ? unfinished_tag(*name) : std::nullopt;
        if (tag)
            remove_if_abandoned(wide_folder + found.cFileName, *tag, joined(now.dwHighDateTime, now.dwLowDateTime));
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

std::optional<TempFile> TempFile::create_beside(const std::string& host_path, int)
{
    const std::size_t slash = host_path.find_last_of("\\/");
    if (slash == std::string::npos) return std::nullopt;
    remove_abandoned(host_path.substr(0, slash + 1));
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string tag;
        std::string name = host_path.substr(0, slash + 1) + new_unfinished_name(host_path.substr(slash + 1), tag);
        HANDLE handle;
        {
            SignalHold hold;  // registered for removal before any console event can end the run
            // Hidden, so that walks and listings pass the unfinished file by.
            // FILE_SHARE_DELETE lets the console handler, on its own thread,
            // delete the file while this handle still writes it: Windows then
            // removes it when the process's handles close, at its end.
            // Without it the deletion fails and the file stays.
            // Its attributes are read for its identity.
            handle = CreateFileW(wide_path(name).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_DELETE,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
            if (handle != INVALID_HANDLE_VALUE) register_temp_file(name.c_str());
        }
        if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
        if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
        TempFile file(as_value(handle), std::move(name), unfinished_mark(tag));
        if (!file.begin()) return std::nullopt;
        return std::optional<TempFile>(std::move(file));
    }
    return std::nullopt;
}

bool close_handle(std::intptr_t handle) { return CloseHandle(as_handle(handle)) != 0; }

bool write_to_handle(std::intptr_t handle, std::string_view bytes) { return write_all(as_handle(handle), bytes); }

bool write_to_handle_at(std::intptr_t handle, long long offset, std::string_view bytes)
{
    LARGE_INTEGER at{};
    at.QuadPart = offset;
    return SetFilePointerEx(as_handle(handle), at, nullptr, FILE_BEGIN) && write_all(as_handle(handle), bytes);
}

bool resize_handle(std::intptr_t handle, long long size)
{
    LARGE_INTEGER at{};
    at.QuadPart = size;
    return SetFilePointerEx(as_handle(handle), at, nullptr, FILE_BEGIN) && SetEndOfFile(as_handle(handle));
}

bool random_bytes(std::span<unsigned char> bytes)
{
    return RtlGenRandom(bytes.data(), static_cast<ULONG>(bytes.size())) != FALSE;
}

namespace {

// Replacing a file needs every other handle of it to share deletion. An
// indexer, a virus scanner, an editor or another run setting the list's
// attributes holds it for a moment without: the replace is tried again for
// about a second before it fails.
constexpr DWORD replace_pause_ms = 20;
constexpr DWORD replace_patience_ms = 1000;

bool held_by_another(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

}  // namespace

bool rename_over(const std::string& from, const std::string& to)
{
    const std::wstring source = wide_path(from), target = wide_path(to);
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
        if (!held_by_another(GetLastError()) || GetTickCount64() - start >= replace_patience_ms) return false;
        Sleep(replace_pause_ms);
    }
}
