// The search handler's steps, each bounded: a missing list is compiled once,
// a stale list is compiled once more, and a search that found nothing is
// tried again at most once, after the recovery compiled the list.
#include "dirlist/dirlist.h"
#include "driver/driver.h"
#include "platform/limits.h"
#include "search/search_command.h"

namespace {

SearchStep ended(Outcome end)
{
    SearchStep step;
    step.kind = SearchStep::Kind::ended;
    step.end = std::move(end);
    return step;
}

// The list searched and, when it chose a line, the jump to that line.
SearchStep search_and_jump(Session& session, const SearchTarget& target)
{
    ListChoice choice = search_list(session.drives, target);
    if (choice.kind == ListChoice::Kind::chosen) return jump_to_chosen(session, target, std::move(choice.line));
    SearchStep step;
    step.kind =
        choice.kind == ListChoice::Kind::missing_list ? SearchStep::Kind::missing_list : SearchStep::Kind::nothing;
    return step;
}

// A list that cannot be opened is compiled first and then searched.
SearchStep search_compiling_a_missing_list(Session& session, const SearchTarget& target)
{
    SearchStep step = search_and_jump(session, target);
    if (step.kind != SearchStep::Kind::missing_list) return step;
    Outcome compiled = compile_list(session, target.drive);
    if (compiled.ends_run()) return ended(std::move(compiled));
    step = search_and_jump(session, target);
    if (step.kind != SearchStep::Kind::missing_list) return step;
    const std::optional<std::string> list = list_host_path(session.drives, target);
    return ended(Outcome::ended(formatted("KAZ: couldn't read directory list '%s'\n",
                                          controls_escaped(list ? *list : list_name(target)).c_str())));
}

// A chosen directory that cannot be entered means the list is out of date:
// it is compiled again and searched once more, and only once, so a
// directory that a fresh list still names is reported instead of looping.
SearchStep search_a_fresh_list(Session& session, const SearchTarget& target)
{
    SearchStep step = search_compiling_a_missing_list(session, target);
    if (step.kind != SearchStep::Kind::stale) return step;
    session.console.write("KAZ: directory list requires updating\n");
    Outcome compiled = compile_list(session, target.drive);
    if (compiled.ends_run()) return ended(std::move(compiled));
    step = search_compiling_a_missing_list(session, target);
    if (step.kind != SearchStep::Kind::stale) return step;
    session.console.write("KAZ: couldn't enter " + controls_escaped(step.chosen) + "\n");
    step.kind = SearchStep::Kind::nothing;
    return step;
}

Outcome outcome_of(SearchStep& step)
{
    return step.kind == SearchStep::Kind::moved ? Outcome::moved() : std::move(step.end);
}

}  // namespace

Outcome search_argument(Session& session, std::string_view argument)
{
    const SearchTarget target = parse_search_argument(argument);
    if (!fits_a_path(target.text)) return Outcome::ended("KAZ: search text is too long\n");
    if (target.bare_drive() && !select_drive(session.drives, drive_number(target.drive)))
        return Outcome::ended(formatted("KAZ: drive %s is unavailable", shown_letter(upper_letter(target.drive)).c_str()));

    SearchStep first = search_a_fresh_list(session, target);
    if (first.kind != SearchStep::Kind::nothing) return outcome_of(first);
    if (std::optional<Outcome> end = handle_not_found(session, argument)) return std::move(*end);
    SearchStep second = search_a_fresh_list(session, target);
    if (second.kind != SearchStep::Kind::nothing) return outcome_of(second);
    // The list has been compiled in this run now, so this ends the run.
    return handle_not_found(session, argument).value_or(Outcome::ended("KAZ: match not found\n"));
}
