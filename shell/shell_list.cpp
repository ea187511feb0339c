// kaz-shell list: the candidates of a search argument, one a line, best
// first, read from the list alone (it never compiles and never asks). The
// same reading serves the shells' completion (--complete).
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "driver/driver.h"
#include "platform/console.h"
#include "platform/limits.h"
#include "platform/shell_services.h"
#include "search/argument.h"
#include "search/search_command.h"
#include "search/list_scan.h"
#include "search/matcher.h"
#include "shell/shell.h"

namespace {

struct ListOptions {
    bool drive_form = false;  // D:\A\B instead of the host path
    bool show_drive = false;  // each line begins with the searched drive, "D:" and a tab
    bool complete = false;    // completion words instead of paths
    std::size_t limit = 0;    // at most this many candidates; 0 for all
    std::string_view argument;
};

int usage_error(const char* why)
{
    std::fprintf(stderr, "kaz-shell: %s\n%s", why, list_usage);
    return 2;
}

bool parse_limit(std::string_view text, std::size_t* limit)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *limit);
    return error == std::errc() && end == text.data() + text.size() && *limit > 0;
}

// Options first (each begins with --, "--" ends them), then exactly one argument.
std::optional<ListOptions> parse_list_options(int argc, char** argv, const char** why)
{
    ListOptions options;
    bool have_argument = false;
    bool options_ended = false;
    for (int i = 0; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (!options_ended && word.starts_with("--")) {
            if (word == "--") options_ended = true;
            else if (word == "--drive-form") options.drive_form = true;
            else if (word == "--show-drive") options.show_drive = true;
            else if (word == "--complete") options.complete = true;
            else if (word == "--limit" && i + 1 < argc && parse_limit(argv[i + 1], &options.limit)) ++i;
            else return *why = "unknown option or bad --limit", std::nullopt;
            continue;
        }
        if (have_argument) return *why = "list takes one search argument", std::nullopt;
        options.argument = word;
        have_argument = true;
    }
    if (!have_argument) return *why = "list needs a search argument", std::nullopt;
    return options;
}

// Turns the backslashes of size bytes at text into the host's separator,
// eight bytes at a time and without a branch at each (one would be guessed
// wrong at most backslashes): the bytes of a word that were a backslash
// are the zero bytes of its exclusive or with eight backslashes.
void to_host_separators(char* text, std::size_t size)
{
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t low_bits = 0x7F * ones;
    constexpr auto turn = static_cast<unsigned char>('\\' ^ host_separator);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + i, 8);
        const std::uint64_t apart = word ^ ('\\' * ones);
        const std::uint64_t zero_bytes = ~(((apart & low_bits) + low_bits) | apart | low_bits);  // 0x80 in each
        word ^= (zero_bytes >> 7) * turn;
        std::memcpy(text + i, &word, 8);
    }
    for (; i < size; ++i) text[i] = static_cast<char>(text[i] ^ (text[i] == '\\' ? turn : 0));
}

std::string as_host(std::string_view line)
{
    std::string path(line);
    to_host_separators(path.data(), path.size());
    return path;
}

// Writes the lines through one large buffer: a big list can be millions of them.
class Lines {
public:
    explicit Lines(bool to_terminal) : to_terminal_(to_terminal) { buffer_.reserve(flush_at + kaz_path_size * 2); }
    ~Lines() { flush(); }
    void add(std::string_view text)
    {
        if (to_terminal_)
            buffer_ += controls_escaped(text);
        else buffer_ += text;
    }
    // The host path of a list line below a root ("\A\B" under "/r" is
    // "/r/A/B"), made in place: a listing can be a million of them.
    void add_host_path(std::string_view root, std::string_view line)
    {
        if (to_terminal_) return add(std::string(root) + as_host(line));
        buffer_ += root;
        const std::size_t at = buffer_.size();
        buffer_ += line;
        to_host_separators(buffer_.data() + at, line.size());
    }
    void end_line()
    {
        buffer_ += '\n';
        if (buffer_.size() >= flush_at) flush();
    }
    bool flush()
    {
        const bool written = std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) == buffer_.size();
        buffer_.clear();
        return written && std::fflush(stdout) == 0;
    }

private:
    static constexpr std::size_t flush_at = 64 * 1024;
    bool to_terminal_;
    std::string buffer_;
};

std::string last_name(std::string_view path) { return std::string(path.substr(path.rfind('\\') + 1)); }

std::string folded(std::string text)
{
    for (char& c : text) c = static_cast<char>(fold_case(static_cast<unsigned char>(c)));
    return text;
}

// A last name that typed alone would search for something else: a period
// makes a wildcard text (or names a drive), a leading dash a switch.
bool name_needs_its_path(std::string_view name)
{
    return name.find('.') != std::string_view::npos || name.starts_with('-');
}

// The shells read a completion as a line and take the word up to its first
// tab: a word holding a tab would be cut there, and no other control (those
// a terminal is shown escaped) can stand on a command line as typed. Such a
// candidate is offered by plain list only.
bool word_fits_a_line(std::string_view word) { return controls_escaped(word) == word; }

struct Completion {
    std::string word;
    std::string path;  // the candidate it stands for, in the list's form
};

// The completion words for the candidates: each one's last name, or its
// whole path ("/A/B", the anchored form) where last names repeat, where the
// name alone would mean something else, or where the text itself was a
// path; each after the drive prefix as typed. A word given once is not
// given again, and a word a line cannot carry is not given.
// Whether typing the word's text takes kaz to path: the first candidate,
// best first, that the text's own search accepts. For plain texts the
// candidates of what was typed hold every line the word can accept (a line
// whose last name holds the word holds the typed text too), in the same
// order; a wildcard ranks another way, and is not checked. Under the
// preference for an exact name the first named paths are those whose last
// name is the typed text, and the rest follow: each kind is in the list's
// order from the last, so a line whose last name is the word's text is the
// latest of those where it comes first, but where the word accepts lines of
// both kinds and none by its name, which of them is the latest cannot be
// told, and the word is taken to lead elsewhere.
bool word_reaches(std::string_view text, const std::string& path, const std::vector<std::string>& paths,
                  std::size_t named)
{
    if (text.find('.') != std::string_view::npos) return true;
    const PreparedSearch own = prepare_typed_search(text);
    std::string scratch;
    if (own.prefer_exact)
        for (const std::string& candidate : paths)
            if (line_matches(candidate, own, scratch) && last_name_is_text(candidate, own, scratch))
                return candidate == path;
    // The first accepted path of each kind.
    const auto first_accepted = [&](std::size_t from, std::size_t to) -> const std::string* {
        for (std::size_t i = from; i < to; ++i)
            if (line_matches(paths[i], own, scratch)) return &paths[i];
        return nullptr;
    };
    const std::string* const first_named = first_accepted(0, named);
    const std::string* const first_other = first_accepted(named, paths.size());
    if (first_named && first_other) return false;
    const std::string* const first = first_named ? first_named : first_other;
    return first && *first == path;
}

std::string path_word(std::string_view path)
{
    std::string word;
    for (char c : path) word += c == '\\' ? '/' : c;
    return word;
}

std::vector<Completion> completion_words(const std::vector<std::string>& paths, std::string_view prefix,
                                         const PreparedSearch& search)
{
    std::unordered_map<std::string, int> seen;
    for (const std::string& path : paths) ++seen[folded(last_name(path))];
    const bool paths_only = search.anchored || search.spans_names;
    const bool checked = !search.wildcard;
    // The candidates whose last name is the text come first (with the
    // preference for an exact name).
    std::size_t named = 0;
    std::string scratch;
    while (search.prefer_exact && named < paths.size() && last_name_is_text(paths[named], search, scratch)) ++named;
    std::vector<Completion> words;
    std::unordered_set<std::string> given;
    for (const std::string& path : paths) {
        const std::string name = last_name(path);
        const std::string whole = path_word(path);
        std::string text = paths_only || seen[folded(name)] > 1 || name_needs_its_path(name) ? whole : name;
        // A name that another candidate's would win for is offered as its
        // whole path; one that even so leads elsewhere is not offered.
        if (checked && !word_reaches(text, path, paths, named)) {
            if (text == whole || !word_reaches(whole, path, paths, named)) continue;
            text = whole;
        }
        std::string word = std::string(prefix) + text;
        if (word_fits_a_line(word) && given.insert(word).second) words.push_back({std::move(word), path});
    }
    return words;
}

void missing_list_message(const std::string& list)
{
    std::fprintf(stderr, "kaz-shell: couldn't read directory list '%s' (kaz -m compiles it)\n",
                 controls_escaped(list).c_str());
}

// Each word, a tab and the host path it stands for (the shells that show a
// description show the path).
int print_completions(const ListOptions& options, const DriveMap& drives, const SearchedList& where,
                      const SearchTarget& target, const PreparedSearch& search, Lines& out)
{
    std::vector<std::string> paths;
    const CandidateScan read = for_each_candidate(where.list, search, [&](std::string_view line) {
        paths.emplace_back(line);
        return options.limit == 0 || paths.size() < options.limit;
    });
    if (read == CandidateScan::missing) return missing_list_message(where.list), 1;
    const std::string_view prefix = options.argument.substr(0, options.argument.size() - target.text.size());
    const std::vector<Completion> words = completion_words(paths, prefix, search);
    for (const Completion& completion : words) {
        out.add(completion.word);
        out.add("\t");
        out.add(drives.host_path(where.drive, completion.path));
        out.end_line();
    }
    return words.empty() ? 1 : 0;
}

int print_paths(const ListOptions& options, const DriveMap& drives, const SearchedList& where,
                const PreparedSearch& search, Lines& out)
{
    std::size_t count = 0;
    const std::string letter = std::string(1, drive_letter(where.drive)) + ":";
    const std::string& root = drives.root(where.drive);
    const CandidateScan read = for_each_candidate(where.list, search, [&](std::string_view line) {
        if (options.show_drive) out.add(letter + "\t");
        if (options.drive_form) {
            out.add(letter);
            out.add(line);
        } else {
            out.add_host_path(root, line);
        }
        out.end_line();
        ++count;
        return options.limit == 0 || count < options.limit;
    });
    if (read == CandidateScan::missing) return missing_list_message(where.list), 1;
    return count == 0 ? 1 : 0;
}

}  // namespace

std::variant<SearchedList, char> searched_list(const DriveMap& drives, const SearchTarget& target)
{
    const std::optional<std::string> list = list_host_path(drives, target);
    const int drive = target.drive ? drive_number(target.drive) : drives.current();
    // A drive whose root cannot be entered has no list to read, nor one that
    // kaz -m could compile.
    if (!list || !drives.is_mapped(drive) || !directory_can_be_entered(drives.host_path(drive, "")))
        return target.drive ? upper_letter(target.drive) : drive_letter(drive);
    return SearchedList{drive, *list};
}

const char* const list_usage =
    "usage: kaz-shell list [--drive-form] [--show-drive] [--limit N] [--complete] [--] [DRIVE.]TEXT\n";

int run_list(int argc, char** argv)
{
    const char* why = nullptr;
    const std::optional<ListOptions> options = parse_list_options(argc, argv, &why);
    if (!options) return usage_error(why);
    if (classify_argument(options->argument) != ArgumentKind::search)
        return usage_error("that argument is a switch or a move up for kaz, not a search");
    const SearchTarget target = parse_search_argument(options->argument);
    if (!fits_a_path(target.text)) return usage_error("search text is too long");

    const std::optional<DriveMap> drives = drive_map_or_say_why();
    if (!drives) return 1;
    const std::variant<SearchedList, char> searched = searched_list(*drives, target);
    if (const char* letter = std::get_if<char>(&searched)) {
        std::fprintf(stderr, "kaz-shell: drive %s is unavailable\n", shown_letter(*letter).c_str());
        return 1;
    }
    const SearchedList& where = std::get<SearchedList>(searched);
    const PreparedSearch search = prepare_typed_search(target.text);
    Lines out(standard_output_is_terminal());

    const int status = options->complete ? print_completions(*options, *drives, where, target, search, out)
                                         : print_paths(*options, *drives, where, search, out);
    if (!out.flush()) {
        std::fputs("kaz-shell: couldn't write the candidates\n", stderr);
        return 1;
    }
    return status;
}
