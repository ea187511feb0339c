// Writes the name index beside a list, the index kaz -m writes as it compiles, for
// the generated lists of search.sh (no tree was walked for them). Built by
// search.sh against the libraries of the kaz it measures.
//   index_list LIST
#include <cstdio>
#include <filesystem>

#include "dirlist/name_index.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: index_list LIST\n", stderr);
        return 2;
    }
    // kaz hands the index its lists by absolute host paths.
    const std::string list = std::filesystem::absolute(argv[1]).string();
    if (!index_list(list)) {
        std::fprintf(stderr, "index_list: no index was written beside %s\n", list.c_str());
        return 1;
    }
    return 0;
}
