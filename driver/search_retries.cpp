// The search handler's steps, each bounded: a missing list is compiled once,
// a stale list is compiled once more, and a search that found nothing is
// tried again at most once, after the recovery compiled the list.
#include <variant>

#include "dirlist/dirlist.h"
#include "driver/driver.h"
#include "platform/limits.h"
#include "search/search_command.h"

namespace {

// Where a search stands after a step: decided, with the argument's outcome
// (moved, or the end of the run), or still the scan's answer to act on: no
// line matched, no list to read, or a chosen line that came back because
// its directory could not be entered (the list is out of date).
using SearchStep = std::variant<Outcome, ScanResult>;

bool still(const SearchStep& step, ScanResult::Kind kind)
{
    const ScanResult* scan = std::get_if<ScanResult>(&step);
    return scan && scan->kind == kind;
}

// The list searched and, when it chose a line, the jump to that line.
SearchStep search_and_jump(Session& session, const ParsedSearch& search)
{
    ScanResult scan = search_list(session.drives, search);
    if (scan.kind == ScanResult::Kind::chosen)
        if (std::optional<Outcome> jumped = jump_to_chosen(session, search.target, scan.line)) return *jumped;
    return scan;
}

// A list that cannot be opened is compiled first and then searched.
SearchStep search_compiling_a_missing_list(Session& session, const ParsedSearch& search)
{
    SearchStep step = search_and_jump(session, search);
    if (!still(step, ScanResult::Kind::missing)) return step;
    Outcome compiled = compile_list(session, search.target.drive);
    if (compiled.ends_run()) return compiled;
    step = search_and_jump(session, search);
    if (!still(step, ScanResult::Kind::missing)) return step;
    const std::optional<std::string> list = list_host_path(session.drives, search.target);
    return Outcome::ended(formatted("KAZ: couldn't read directory list '%s'\n",
                                    controls_escaped(list ? *list : list_name(search.target)).c_str()));
}

// A chosen directory that cannot be entered means the list is out of date:
// it is compiled again and searched once more, and only once, so a
// directory that a fresh list still names is reported instead of looping.
// Returns the argument's outcome, or nothing when no line led anywhere.
std::optional<Outcome> search_a_fresh_list(Session& session, const ParsedSearch& search)
{
    SearchStep step = search_compiling_a_missing_list(session, search);
    if (still(step, ScanResult::Kind::chosen)) {
        session.console.write("KAZ: directory list requires updating\n");
        Outcome compiled = compile_list(session, search.target.drive);
        if (compiled.ends_run()) return compiled;
        step = search_compiling_a_missing_list(session, search);
        if (still(step, ScanResult::Kind::chosen))
            session.console.write("KAZ: couldn't enter " + controls_escaped(std::get<ScanResult>(step).line) + "\n");
    }
    if (Outcome* decided = std::get_if<Outcome>(&step)) return std::move(*decided);
    return std::nullopt;
}

}  // namespace

Outcome search_argument(Session& session, std::string_view argument)
{
    const SearchTarget target = parse_search_argument(argument);
    if (!fits_a_path(target.text)) return Outcome::ended("KAZ: search text is too long\n");
    if (target.bare_drive() && !select_drive(session.drives, drive_number(target.drive)))
        return Outcome::ended(formatted("KAZ: drive %c is unavailable", upper_letter(target.drive)));

    const ParsedSearch search{target, prepare_typed_search(target.text)};
    if (std::optional<Outcome> first = search_a_fresh_list(session, search)) return std::move(*first);
    if (std::optional<Outcome> end = handle_not_found(session, target)) return std::move(*end);
    if (std::optional<Outcome> second = search_a_fresh_list(session, search)) return std::move(*second);
    // The list has been compiled in this run now, so this ends the run.
    return handle_not_found(session, target).value_or(Outcome::ended("KAZ: match not found\n"));
}
