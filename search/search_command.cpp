#include "search/search_command.h"

#include "platform/locale.h"
#include "search/list_scan.h"

namespace {

// Enters the chosen directory on the list's drive; success proves it
// exists. A named drive is made current first, as the shell will be on it.
bool enter_chosen(DriveMap& drives, const SearchTarget& target, const std::string& chosen)
{
    if (target.drive == 0) return change_directory(drives, chosen);
    static_cast<void>(select_drive(drives, drive_number(target.drive)));
    // With the letter in the path the test is made on that drive even if it
    // could not be made current.
    return change_directory(drives, std::string(1, target.drive) + ":" + chosen);
}

// The moves that take the shell to the chosen directory, in one step: the
// list's drive first when the argument named one.
std::optional<Outcome> make_jump(Session& session, const SearchTarget& target, const std::string& chosen)
{
    if (target.drive == 0) return session.moves.make(Move::to_directory(chosen));
    const Move jump[] = {Move::to_drive(target.drive), Move::to_directory(chosen)};
    return session.moves.make(jump);
}

}  // namespace

PreparedSearch prepare_typed_search(std::string_view text)
{
    PreparedSearch search = prepare_search(text, names_are_utf8() ? NameEncoding::utf8 : NameEncoding::single_byte);
    search.prefer_exact = exact_names_preferred();
    return search;
}

std::optional<std::string> list_host_path(const DriveMap& drives, const SearchTarget& target)
{
    std::optional<ResolvedPath> list = drives.resolve(list_name(target));
    if (!list) return std::nullopt;
    return list->host;
}

ListChoice search_list(const DriveMap& drives, const SearchTarget& target)
{
    ListChoice choice;
    const std::optional<std::string> list = list_host_path(drives, target);
    if (!list) {
        choice.kind = ListChoice::Kind::missing_list;
        return choice;
    }
    ScanResult scan = scan_list(*list, prepare_typed_search(target.text));
    if (scan.kind == ScanResult::Kind::missing) choice.kind = ListChoice::Kind::missing_list;
    if (scan.kind == ScanResult::Kind::chosen) {
        choice.kind = ListChoice::Kind::chosen;
        choice.line = std::move(scan.line);
    }
    return choice;
}

SearchStep jump_to_chosen(Session& session, const SearchTarget& target, std::string chosen)
{
    SearchStep step;
    step.chosen = std::move(chosen);
    if (!enter_chosen(session.drives, target, step.chosen)) {
        step.kind = SearchStep::Kind::stale;
    } else if (auto end = make_jump(session, target, step.chosen)) {
        step.kind = SearchStep::Kind::ended;
        step.end = std::move(*end);
    } else {
        step.kind = SearchStep::Kind::moved;
    }
    return step;
}
