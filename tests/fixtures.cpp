#include "fixtures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "driver/driver.h"
#include "platform/limits.h"

namespace fs = std::filesystem;

const char* const first_line = "kaz-start %0 %*\r\n";

namespace {

// A test may leave a folder that cannot be entered or a file that cannot be
// written (a read-only file cannot be removed on Windows): each is given
// back to its owner, from the top down, before anything is removed. Links
// are not followed.
void make_removable(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || fs::is_symlink(status)) return;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
    if (!fs::is_directory(status)) return;
    for (fs::directory_iterator entry(path, error), end; !error && entry != end; entry.increment(error))
        make_removable(entry->path());
}

}  // namespace

TempDir::TempDir()
{
    std::error_code error;
    fs::path folder = fs::temp_directory_path(error);  // TMPDIR, or TMP and TEMP on Windows
    if (error) folder = "/tmp";
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "kaz-test-%012llx",
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
        const fs::path candidate = folder / name;
        if (fs::create_directory(candidate, error)) {
            // The unprivileged runs must be able to reach the fixtures.
            fs::permissions(candidate, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec, error);
            path = candidate.string();
            return;
        }
    }
    throw std::runtime_error("no temporary folder could be made in " + folder.string());
}

TempDir::~TempDir()
{
    make_removable(path);
    std::error_code error;
    fs::remove_all(path, error);
}

void make_dirs(const std::string& root, const std::vector<std::string>& relative_paths)
{
    std::error_code error;
    for (const std::string& relative : relative_paths) fs::create_directories(fs::path(root) / relative, error);
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

std::vector<std::string> list_names(const std::string& directory)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end; entry.increment(error))
        names.push_back(entry->path().filename().string());
    return names;
}

std::string host_path_of(const std::string& root, std::string_view relative)
{
    std::string path = root;
    if (!relative.empty()) path += host_separator;
    for (const char c : relative) path += c == '/' ? host_separator : c;
    return path;
}

DriveFixture::DriveFixture()
{
    c = host_path_of(base.path, "c");
    d = host_path_of(base.path, "d");
    home = host_path_of(base.path, "home");
    cmd = host_path_of(base.path, "cmd.cmd");
    make_dirs(base.path, {"c", "d", "home"});
    write_file(cmd, first_line);
    std::error_code error;
    fs::permissions(cmd, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::group_write | fs::perms::others_read | fs::perms::others_write, error);
    env = {{"HOME", home}, {"KAZ_DRIVES", "C=" + c + ":D=" + d}, {"PATH", "/usr/bin:/bin"}};
}

std::string DriveFixture::appended() const
{
    std::string bytes = cmd_bytes();
    std::size_t at = bytes.find('\n');
    return at == std::string::npos ? std::string() : bytes.substr(at + 1);
}

namespace {

std::string canonical_or_same(const std::string& path)
{
    std::error_code error;
    const fs::path real = fs::canonical(path.empty() ? std::string(1, host_separator) : path, error);
    return error ? path : real.string();
}

}  // namespace

std::variant<DriveMap, std::string> drive_map_for(const std::string& map_text, const std::string& home,
                                                  const std::string& cwd, const std::string& pwd)
{
    auto parsed = parse_drive_map(map_text, home);
    if (auto* bad = std::get_if<std::string>(&parsed)) return *bad;
    DriveMap drives;
    for (const DriveMapEntry& entry : std::get<std::vector<DriveMapEntry>>(parsed)) {
        const std::string canonical = canonical_or_same(entry.root);
        drives.add(entry.drive, entry.root, canonical == "/" ? "" : canonical);
    }
    drives.start_at({pwd, canonical_or_same(cwd)});
    return drives;
}

InProcessResult run_in_process(const DriveFixture& f, const std::vector<std::string>& args, const std::string& cwd,
                               ScriptedKeys* keys)
{
    std::vector<std::string> argv = {"kaz", f.cmd};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    auto env = f.env;
    RecordingConsole console;
    ScriptedKeys no_keys;
    RunResult r = run_program(pointers, console, keys ? *keys : no_keys,
                              drive_map_for(env["KAZ_DRIVES"], env["HOME"], cwd.empty() ? f.c : cwd));
    InProcessResult result;
    result.out = console.text + r.last.message;
    result.status = r.status;
    result.failed = r.failed;
    result.interrupted = r.last.kind == Outcome::Kind::interrupted;
    return result;
}
