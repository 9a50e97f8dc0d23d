// Test files that hold still: the loader takes a file shorter than its headers say,
// changed within the last second, for one being written and stays silent about it.
#pragma once

#include <string>

// Dates the file at path seconds back.
void DateBack(const std::string& path, int seconds = 3600);
