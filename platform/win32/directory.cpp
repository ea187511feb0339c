// Reading a drive's directories on Windows with FindFirstFileW/FindNextFileW.
// Hidden and system entries are not returned; a reparse point (a junction
// or a symbolic link) is not taken for a directory, so a walk never loops.
// FindFirstFileExW takes a directory by its whole path, never from an open
// one, so no directory is kept open for those below it: the classic path
// limit keeps every path short.
#include <windows.h>

#include <algorithm>
#include <string_view>

#include "platform/directory.h"
#include "platform/drives.h"
#include "platform/limits.h"
#include "win32.h"

struct DirectoryReader::Shared {
    std::string root;  // "C:"
};

class DirectoryReader::Opened {};

struct DirectoryReader::State {
    std::shared_ptr<Shared> shared;
};

DirectoryReader::DirectoryReader(std::shared_ptr<Shared> shared) : state_(std::make_unique<State>())
{
    state_->shared = std::move(shared);
}

DirectoryReader::DirectoryReader(const DriveMap& drives, int drive, std::size_t)
    : DirectoryReader(std::make_shared<Shared>())
{
    state_->shared->root = drives.root(drive);
}

DirectoryReader::~DirectoryReader() = default;

std::unique_ptr<DirectoryReader> DirectoryReader::companion() const
{
    return std::unique_ptr<DirectoryReader>(new DirectoryReader(state_->shared));
}

std::size_t DirectoryReader::root_units() const { return path_units(state_->shared->root); }

// A find handle is the only thing a reader holds open.
std::size_t DirectoryReader::most_at_once() { return static_cast<std::size_t>(-1); }

namespace {

bool is_visible_directory(const WIN32_FIND_DATAW& data)
{
    const DWORD a = data.dwFileAttributes;
    if (a & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    if (!(a & FILE_ATTRIBUTE_DIRECTORY)) return false;
    return !is_dot_or_dot_dot(data.cFileName);
}

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_folded(std::string_view name, std::string_view upper)
{
    return name.size() == upper.size() &&
           std::equal(name.begin(), name.end(), upper.begin(), [](char a, char b) { return upper_ascii(a) == b; });
}

// A device's name: CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9 (with a
// superscript 1, 2 or 3 as the digit too) and the console's CONIN$ and
// CONOUT$, in any case. Windows takes the name before its first period,
// without the blanks at its end, so "con.txt" and "nul .d" are devices too.
bool names_a_device(std::string_view name)
{
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    for (const std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (equal_folded(base, device)) return true;
    if (base.size() < 4 || !(equal_folded(base.substr(0, 3), "COM") || equal_folded(base.substr(0, 3), "LPT")))
        return false;
    const std::string_view digit = base.substr(3);
    if (digit.size() == 1) return digit[0] >= '1' && digit[0] <= '9';
    return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";  // ¹ ² ³ in UTF-8
}

// What Windows' own names cannot hold: a control character or one of
// \ / : * ? " < > |. (Bytes below a blank are control characters in UTF-8 too.)
bool holds_a_forbidden_character(std::string_view name)
{
    return std::any_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < ' ' || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
    });
}

// A name that UTF-8 cannot carry (a lone surrogate, which Windows allows)
// is handed on as a line feed: no list line can hold that either, so the
// walk leaves the directory out and counts it, as it does a name the host
// does not open as written.
std::string list_name(const wchar_t* name) { return to_utf8(name).value_or("\n"); }

}  // namespace

bool host_opens_as_named(std::string_view name)
{
    const bool dropped_at_the_end = !name.empty() && (name.back() == '.' || name.back() == ' ');
    return !dropped_at_the_end && !names_a_device(name) && !holds_a_forbidden_character(name);
}

DirectoryReader::Result DirectoryReader::list(std::string_view drive_path, Subdirectories& names, const Kept&, Kept* keep)
{
    names.clear();
    if (keep) keep->reset();
    const std::optional<std::wstring> pattern = to_wide(state_->shared->root + std::string(drive_path) + "\\*");
    if (!pattern) return Result::unreadable;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW(pattern->c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return Result::unreadable;
    do
        if (is_visible_directory(data)) names.add(list_name(data.cFileName));
    while (FindNextFileW(find, &data));
    FindClose(find);
    return Result::listed;
}
