/*
 * Sets a test file's modification time into the past, leaving its content alone.
 */
#include "support/file_age.h"

#include <chrono>
#include <filesystem>

void DateBack(const std::string& path, int seconds) {
    namespace fs = std::filesystem;
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
}
