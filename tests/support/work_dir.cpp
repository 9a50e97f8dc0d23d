/*
 * Creates and enters a temporary directory, then leaves and deletes it.
 */
#include "support/work_dir.h"

#include <stdlib.h>

#include <filesystem>

ScopedWorkDir::ScopedWorkDir() {
    char tmpl[] = "/tmp/hallway-test-XXXXXX";
    path_ = mkdtemp(tmpl);
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

ScopedWorkDir::~ScopedWorkDir() {
    std::filesystem::current_path(previous_);
    // Takes the error so that a failed removal does not throw.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
