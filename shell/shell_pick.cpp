// kaz-shell pick COMMAND_FILE [[DRIVE.]TEXT]: the candidates of one search
// argument, shown in fzf when it is on PATH and else as a numbered menu on
// the terminal; the directory picked is proved and its moves made exactly
// as a search that chose it would make them, so the jump itself goes the way
// of every other (within_jump_file). With one candidate there is nothing to
// pick: it is taken at once.
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/limits.h"
#include "platform/shell_services.h"
#include "search/argument.h"
#include "search/case_fold.h"
#include "search/search_command.h"
#include "search/list_scan.h"
#include "shell/shell.h"

namespace {

// A menu longer than a screen or two is no help: a longer text is.
constexpr std::size_t menu_limit = 99;

// The candidates seen so far, in rank order, in one block of text.
class CandidateStore {
public:
    void add(std::string_view line)
    {
        text_.append(line);
        ends_.push_back(text_.size());
    }
    std::size_t size() const { return ends_.size(); }
    std::string_view operator[](std::size_t i) const
    {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(begin, ends_[i] - begin);
    }

private:
    std::string text_;
    std::vector<std::size_t> ends_;
};

// The search the candidates come from.
struct Source {
    DriveMap drives;
    SearchTarget target;
    SearchedList where;  // the list read and its drive
};

struct Choice {
    enum class Kind { chosen, left, nothing } kind = Kind::nothing;
    std::size_t index = 0;
};

constexpr int left_status = 130;  // Esc or Ctrl-C in the picker, as fzf ends then

JumpWork ended_with(Console& console, const std::string& message, int status = 1)
{
    console.write(message);
    JumpWork work;
    work.status = status;
    return work;
}

std::string host_path_of(const Source& source, std::string_view line)
{
    return source.drives.host_path(source.where.drive, line);
}

// A text as the menu and fzf show it: as a message shows it, and with each
// byte that begins no valid UTF-8 character escaped too (\xff). A terminal
// and fzf drop such a byte or draw another character for it, and a name
// would look like another name.
std::string shown_in_picker(std::string_view text)
{
    std::string utf8;
    utf8.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::optional<DecodedChar> c = decode_utf8(text.substr(i))) {
            utf8.append(text.substr(i, c->length));
            i += c->length;
        } else {
            utf8 += formatted("\\x%02x", static_cast<unsigned char>(text[i++]));
        }
    }
    return controls_escaped(utf8);
}

// ---- fzf --------------------------------------------------------------------

// fzf is handed "INDEX<tab>PATH" and shows the path alone: the answer names
// the candidate by its index, whatever fzf makes of the path's characters.
std::string fzf_line(const Source& source, std::size_t index, std::string_view line)
{
    return std::to_string(index) + "\t" + shown_in_picker(host_path_of(source, line)) + "\n";
}

const std::vector<std::string> fzf_arguments = {
    "--no-sort",        "--tiebreak=index", "--layout=reverse",     "--height=40%",
    "--info=inline",    "--delimiter=\t",   "--with-nth=2..",       "--no-multi",
    "--bind=ctrl-z:ignore",
};

Choice fzf_answer(PickerProcess& fzf, const CandidateStore& store, Console& console)
{
    std::string answer;
    const int status = fzf.finish(&answer);
    if (status == 0) {
        std::size_t index = 0;
        std::size_t digits = 0;
        while (digits < answer.size() && std::isdigit(static_cast<unsigned char>(answer[digits])))
            index = index * 10 + static_cast<std::size_t>(answer[digits++] - '0');
        if (digits > 0 && index < store.size()) return {Choice::Kind::chosen, index};
    }
    if (status == left_status) return {Choice::Kind::left};
    if (status == 1) return console.write("KAZ: nothing picked\n"), Choice{};
    console.write(formatted("KAZ: fzf ended with status %d; nothing picked\n", status));
    return {};
}

// ---- The numbered menu ------------------------------------------------------

std::size_t number_of(const std::string& digits) { return digits.empty() ? 0 : std::stoul(digits); }

Choice read_menu_choice(KeyReader& keys, std::size_t count, Console& console)
{
    std::string typed;
    for (;;) {
        const KeyPress key = keys.read_key();
        if (key.kind == KeyPress::Kind::interrupted) return console.write("\n"), Choice{Choice::Kind::left};
        const int c = key.code;
        if (c == '\r' || c == '\n') {
            console.write("\n");
            return {Choice::Kind::chosen, typed.empty() ? 0 : number_of(typed) - 1};
        }
        // Esc (and the keys that send sequences), and no, as at the question.
        if (c == 0x1B || c == 'n' || c == 'N' || c == 'q' || c == 'Q') return console.write("\n"), Choice{Choice::Kind::left};
        if ((c == 0x7F || c == '\b') && !typed.empty()) {
            typed.pop_back();
            console.write("\b \b");
        } else if (c >= '0' && c <= '9' && typed.size() < 3) {
            const std::string longer = typed + static_cast<char>(c);
            if (number_of(longer) >= 1 && number_of(longer) <= count) {
                typed = longer;
                console.write(std::string(1, static_cast<char>(c)));
            }
        }
    }
}

Choice pick_in_menu(const Source& source, const CandidateStore& store, bool more, std::string_view argument,
                    Console& console)
{
    const std::size_t count = store.size();
    if (!terminal_available()) {
        console.write(formatted("KAZ: %zu%s directories match '%s'; picking one needs a terminal\n", count,
                                more ? " or more" : "", controls_escaped(argument).c_str()));
        return {};
    }
    // Keys typed before the menu is shown pick nothing, as at the question.
    TerminalKeys keys;
    keys.discard_waiting_keys();
    console.write(more ? formatted("KAZ: more than %zu directories match '%s'; the first %zu:\n", count,
                                   shown_in_picker(argument).c_str(), count)
                       : formatted("KAZ: %zu directories match '%s':\n", count, shown_in_picker(argument).c_str()));
    for (std::size_t i = 0; i < count; ++i)
        console.write(formatted("%3zu  %s\n", i + 1, shown_in_picker(host_path_of(source, store[i])).c_str()));
    console.write(formatted("KAZ: pick 1 to %zu (Enter: 1, Esc: stay): ", count));
    return read_menu_choice(keys, count, console);
}

// ---- The jump ---------------------------------------------------------------

// The jump a search makes once it has chosen, with the same proof that the
// directory exists and the same moves, applied to where the shell is (the
// proof moves the source's map, which is the tool's own).
JumpWork jump_to(Source& source, std::string_view chosen, Console& console)
{
    ShellPlace shell(source.drives);
    TerminalKeys keys;
    Session session{console, keys, source.drives, shell};
    const std::optional<Outcome> jumped = jump_to_chosen(session, source.target, std::string(chosen));
    if (!jumped) return ended_with(console, "KAZ: couldn't enter " + controls_escaped(chosen) + "\n");
    if (jumped->ends_run()) return ended_with(console, jumped->message);
    JumpWork work;
    work.destination = shell.destination();
    return work;
}

std::optional<Source> source_of(std::string_view argument, Console& console)
{
    std::variant<DriveMap, std::string> loaded = load_drive_map();
    if (auto* bad = std::get_if<std::string>(&loaded)) {
        console.write(invalid_drive_map(*bad).message);
        return std::nullopt;
    }
    Source source;
    source.drives = std::move(std::get<DriveMap>(loaded));
    source.target = parse_search_argument(argument);
    if (!fits_a_path(source.target.text)) {
        console.write("KAZ: search text is too long\n");
        return std::nullopt;
    }
    std::variant<SearchedList, char> searched = searched_list(source.drives, source.target);
    if (const char* letter = std::get_if<char>(&searched)) {
        console.write(formatted("KAZ: invalid drive specification (%c:)\n", *letter));
        return std::nullopt;
    }
    source.where = std::move(std::get<SearchedList>(searched));
    return source;
}

JumpWork pick_step(Console& console, std::string_view argument)
{
    std::optional<Source> source = source_of(argument, console);
    if (!source) return ended_with(console, "");
    const PreparedSearch search = prepare_typed_search(source->target.text);

    // The first two candidates decide: none, one (taken at once), or a
    // pick; fzf then gets them as they are found.
    // fzf draws on the terminal as the menu does: without one, neither can pick.
    const std::optional<std::string> fzf_program =
        terminal_available() ? program_on_path("fzf") : std::optional<std::string>();
    std::optional<PickerProcess> fzf;
    CandidateStore store;
    bool more = false;
    const CandidateScan read = for_each_candidate(source->where.list, search, [&](std::string_view line) {
        if (!fzf_program && store.size() == menu_limit) return more = true, false;
        store.add(line);
        if (fzf_program && store.size() == 2) {
            if (std::optional<PickerProcess> started = PickerProcess::start(*fzf_program, fzf_arguments))
                fzf.emplace(std::move(*started));
            if (!fzf) return more = true, false;
            return fzf->feed(fzf_line(*source, 0, store[0])) && fzf->feed(fzf_line(*source, 1, line));
        }
        return !fzf || fzf->feed(fzf_line(*source, store.size() - 1, line));
    });
    if (read == CandidateScan::missing)
        return ended_with(console, formatted("KAZ: couldn't read directory list '%s'\n",
                                             controls_escaped(source->where.list).c_str()));
    if (store.size() == 0) return ended_with(console, "KAZ: couldn't find '" + controls_escaped(argument) + "'\n");
    if (fzf_program && store.size() >= 2 && !fzf) console.write("KAZ: couldn't start fzf\n");

    Choice choice{Choice::Kind::chosen, 0};
    if (store.size() > 1)
        choice = fzf ? fzf_answer(*fzf, store, console) : pick_in_menu(*source, store, more, argument, console);
    if (choice.kind == Choice::Kind::left) return ended_with(console, "", left_status);
    if (choice.kind == Choice::Kind::nothing) return ended_with(console, "");
    return jump_to(*source, store[choice.index], console);
}

}  // namespace

int run_pick(const char* command_file, int argc, char** argv)
{
    // Checked inside the command file's steps, so that the file is removed
    // whatever the arguments.
    return within_jump_file(command_file, [argc, argv](Console& console) {
        const std::string_view argument = argc >= 1 ? argv[0] : "";
        JumpWork refused;
        refused.status = 2;
        if (argc > 1) return std::fputs("kaz-shell: pick takes one search argument\n", stderr), refused;
        if (!argument.empty() && classify_argument(argument) != ArgumentKind::search) {
            std::fprintf(stderr, "kaz-shell: '%s' is a switch or a move up for kaz, not a search to pick from\n",
                         controls_escaped(argument).c_str());
            return refused;
        }
        return pick_step(console, argument);
    });
}
