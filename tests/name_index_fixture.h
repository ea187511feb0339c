// What the tests of the name index share.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"
#include "search/list_scan.h"

// The list scan's own choice, without the index.
inline ScanResult scanned(const std::string& list, const PreparedSearch& search)
{
    ScanOptions whole;
    whole.use_index = false;
    return scan_list(list, search, whole);
}

struct NameIndex : testing::Test {
    TempDir drive;
    std::string list = host_path_of(drive.path, "dir.lst");
    std::string index = host_path_of(drive.path, "dir.idx");
};
