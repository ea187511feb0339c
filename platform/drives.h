// Drives: letters that name roots, each with a current directory of its own,
// and one of them current. The map is a value: it is made once at the start
// of a run and handed to whatever resolves a path on a drive, and nothing
// here moves the process.
//
// A path is resolved on a drive, named by its number: "\A\B" from the
// drive's root, or "A\B" below the drive's current directory. Its drive path
// is the absolute form without a trailing backslash: "\A\B", and "" for the
// root.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Drive numbers: 1 is A, 2 is B, ... 26 is Z. Any other number names no drive.
inline constexpr int drive_count = 26;

// A drive letter made upper case: only a to z change.
char upper_letter(char letter);

// The drive number of a letter: a to z are made upper case, then 64 is
// subtracted. Other characters keep their code, so they name no drive.
int drive_number(char letter);

// The letter of a drive number from 1 to 26.
char drive_letter(int drive);

// True when a drive path ("\A\B", either separator, "" for the root,
// separators at its end ignored) holds real names only: none empty, "." or
// "..", so that it names a place on its own drive and never leads off it.
bool stays_on_its_drive(std::string_view drive_path);

// True when a drive path stays on its drive and the host opens every name in
// it as written (host_opens_as_named), so that it leads to exactly the
// directory it names.
bool leads_where_it_names(std::string_view drive_path);

struct ResolvedPath {
    int drive = 0;
    std::string drive_path;  // "\A\B", "" for the root
    std::string host;        // the host path of the same place
};

// Where the process was started: the shell's own idea of it (PWD) when that
// still names the same place, else the physical path; empty when unknown.
struct StartingPoint {
    std::string logical;
    std::string physical;
};

class DriveMap {
public:
    // Adds a drive. root is a host path without a trailing separator ("" is
    // the POSIX file system's root, "C:" a Windows drive); canonical_root is
    // the same place with every link resolved, for comparing with physical
    // paths (the mount table's and the working directory's).
    void add(int drive, std::string root, std::string canonical_root);

    bool is_mapped(int drive) const;
    const std::string& root(int drive) const;
    const std::string& canonical_root(int drive) const;
    // The mapped drives in the order they were added.
    const std::vector<int>& drives() const { return order_; }

    int current() const { return current_; }
    // The caller has checked that the drive can be used (select_drive).
    void set_current(int drive) { current_ = drive; }
    const std::string& directory(int drive) const;
    void set_directory(int drive, std::string drive_path);

    // Makes current the drive whose root holds where the process started
    // (the deepest root, when roots are nested), with the rest as its
    // directory; outside every root, the first drive at its root.
    void start_at(const StartingPoint& here);
    bool started_on_a_drive() const { return started_on_a_drive_; }
    const StartingPoint& starting_point() const { return start_; }

    // Resolves a path on a drive. Fails for an unmapped drive, an empty, "."
    // or ".." name (a path never leaves its drive), or a result longer than
    // kaz_path_size allows.
    std::optional<ResolvedPath> resolve(int drive, std::string_view path) const;
    // The host path of a drive path ("" for the root) on a mapped drive.
    std::string host_path(int drive, std::string_view drive_path) const;

private:
    struct Drive {
        bool mapped = false;
        std::string root;
        std::string canonical_root;
        std::string directory;
    };
    Drive table_[drive_count + 1];
    std::vector<int> order_;
    int current_ = 0;
    bool started_on_a_drive_ = false;
    StartingPoint start_;
};

// The entries of a KAZ_DRIVES text: "C=/home/ann:D=/mnt/data". Empty entries
// are skipped; a map with none (unset, "", ":") is one drive C at home (at the
// file system's root when home is empty).
struct DriveMapEntry {
    int drive;
    std::string root;  // absolute, trailing slashes removed, "" for "/"
};
// The entries, or the text of the first malformed entry.
std::variant<std::vector<DriveMapEntry>, std::string> parse_drive_map(std::string_view text, std::string_view home);

// ---- What the backend provides ------------------------------------------

// The drive map of this process: on POSIX read from KAZ_DRIVES, HOME and the
// working directory; on Windows the system's own drives. Returns the text of
// the first malformed KAZ_DRIVES entry instead when there is one.
std::variant<DriveMap, std::string> load_drive_map();

// True when the host path is a directory the user may enter.
bool directory_can_be_entered(const std::string& host_path);

// True when the last name of host_pattern, a wildcard pattern (? for any one
// character), matches exactly one entry of its directory, as the system's
// own matching sees it (on Windows short names too). Only Windows' command
// lines use patterns; elsewhere it is always false.
bool pattern_matches_one_entry(const std::string& host_pattern);

// ---- Built on the two above ----------------------------------------------

// Makes the drive current if it can be used (its root is a directory that
// can be entered). A drive whose directory has gone is current at its root.
[[nodiscard]] bool select_drive(DriveMap& drives, int drive);

// Changes the current directory of the drive to path, resolved there, after
// proving the directory can be entered. Returns false when it cannot.
[[nodiscard]] bool change_directory(DriveMap& drives, int drive, std::string_view path);
