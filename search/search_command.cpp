#include "search/search_command.h"

#include "listformat/list_format.h"
#include "platform/locale.h"

namespace {

// Enters the chosen directory on the list's drive; success proves it
// exists. A named drive is made current first, as the shell will be on it.
bool enter_chosen(DriveMap& drives, const SearchTarget& target, const std::string& chosen)
{
    const int drive = list_drive(drives, target);
    // The test is made on that drive even if it could not be made current.
    if (target.drive != 0) static_cast<void>(select_drive(drives, drive));
    return change_directory(drives, drive, chosen);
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

int list_drive(const DriveMap& drives, const SearchTarget& target)
{
    return target.drive != 0 ? drive_number(target.drive) : drives.current();
}

std::optional<std::string> list_host_path(const DriveMap& drives, const SearchTarget& target)
{
    std::optional<ResolvedPath> list = drives.resolve(list_drive(drives, target), list_drive_path);
    if (!list) return std::nullopt;
    return std::move(list->host);
}

ScanResult search_list(const DriveMap& drives, const ParsedSearch& search)
{
    const std::optional<std::string> list = list_host_path(drives, search.target);
    if (!list) return {ScanResult::Kind::missing, {}};
    return scan_list(*list, search.prepared);
}

std::optional<Outcome> jump_to_chosen(Session& session, const SearchTarget& target, const std::string& chosen)
{
    if (!enter_chosen(session.drives, target, chosen)) return std::nullopt;
    if (std::optional<Outcome> end = make_jump(session, target, chosen)) return end;
    return Outcome::moved();
}
