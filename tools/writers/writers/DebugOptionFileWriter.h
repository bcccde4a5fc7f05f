// The development run's debug option file (src/app/common/io/DebugOptionFileFormat.txt): one
// "NAME=VALUE" line per option, after a comment line naming the file's use.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

// Empty with the reason in *error for what no line holds as given: a name of 0 or more than
// 63 characters, starting with '#' or ';' or holding '='; a name or value with spaces around
// it, a line end or a NUL.
std::string WriteDebugOptionFile(const std::vector<std::pair<std::string, std::string>>& options, std::string* error);

}  // namespace fixtures
