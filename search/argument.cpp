#include "search/argument.h"

#include "listformat/list_format.h"

SearchTarget parse_search_argument(std::string_view argument)
{
    if (argument.size() >= 2 && argument[1] == '.') return {argument[0], argument.substr(2)};
    return {0, argument};
}

std::string list_name(const SearchTarget& target)
{
    if (target.drive == 0) return std::string(list_drive_path);
    return std::string(1, target.drive) + ":" + std::string(list_drive_path);
}
