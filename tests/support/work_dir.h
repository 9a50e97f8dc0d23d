// A fresh temporary directory that is the working directory for the object's lifetime:
// the viewer reads pic/ relative to it.
#pragma once

#include <string>

class ScopedWorkDir {
public:
    ScopedWorkDir();
    ~ScopedWorkDir();
    ScopedWorkDir(const ScopedWorkDir&) = delete;
    ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_, previous_;
};
