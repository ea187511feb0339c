#include "search/argument.h"

SearchTarget parse_search_argument(std::string_view argument)
{
    if (argument.size() >= 2 && argument[1] == '.') return {argument[0], argument.substr(2)};
    return {0, argument};
}

std::string list_name(const SearchTarget& target)
{
    if (target.drive == 0) return "\\dir.lst";
    return std::string(1, target.drive) + ":\\dir.lst";
}
