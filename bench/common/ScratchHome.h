#pragma once

// A benchmark that runs the game gives it a folder of its own, as a second user would have:
// the runtime folder (mode 0700: the game runs once per user) and HOME under a new scratch
// folder in /tmp. Returns the scratch folder, or "" (with a line on standard error) when
// none could be made. The caller removes it when done.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace bench {

inline std::string MakeScratchHome(const char* benchmark) {
    std::string pattern = std::string("/tmp/") + benchmark + "_XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "%s: no scratch folder\n", benchmark);
        return "";
    }
    const std::string runtime = pattern + "/run", home = pattern + "/home";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    return pattern;
}

}  // namespace bench
