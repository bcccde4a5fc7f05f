// The development run's debug option file: the user's own debug options, read before the
// debug option words get their values. "DebugOptions.ini" in the user folder beside the
// setting files; one option a line, "NAME=VALUE" as "--setting" takes it (spaces around name
// and value dropped, "\r\n" ends too); blank lines and lines starting with '#' or ';' say
// nothing. The format: DebugOptionFileFormat.txt.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace vireo::io {

constexpr const char* kDebugOptionFileName = "Brisklane/Hollinfall/DebugOptions.ini";
// A longer file is refused whole.
constexpr std::size_t kDebugOptionFileLimit = 65536;
constexpr std::size_t kDebugOptionNameLimit = 63;

struct DebugOptionLine {
    std::string name;
    std::string value;
};

// The options of text, in its order. A line without '=', with an empty name or a name of more
// than 63 characters, or holding a NUL, is skipped with one reason in refused ("line 3: no '='").
// A text over the limit gives nothing and one reason.
std::vector<DebugOptionLine> parseDebugOptionFile(const char* text, std::size_t size, std::vector<std::string>* refused);

}  // namespace vireo::io
