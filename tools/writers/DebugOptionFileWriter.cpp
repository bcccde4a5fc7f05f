/*
 * Writes name=value lines under a comment line, refusing any option whose text could not be read
 * back as the same pair. One refused option discards the whole text; since a good result holds at
 * least the heading, an empty string means failure.
 */
#include <writers/DebugOptionFileWriter.h>

namespace fixtures {

std::string WriteDebugOptionFile(const std::vector<std::pair<std::string, std::string>>& options, std::string* error) {
    std::string text = "# The debug options of a development run (hollinfall --development).\n";
    for (const auto& [name, value] : options) {
        // What the reader would cut or read otherwise: a comment's mark first, spaces around.
        auto spaced = [](const std::string& t) {
            return !t.empty() && (t.front() == ' ' || t.front() == '\t' || t.back() == ' ' || t.back() == '\t');
        };
        // The explicit lengths keep the zero byte in each search set. A value may be empty or hold
        // '='; a name may not.
        const bool badName = name.empty() || name.size() > 63 || name[0] == '#' || name[0] == ';' || spaced(name) ||
                             name.find_first_of(std::string("=\r\n\0", 4)) != std::string::npos;
        const bool badValue = spaced(value) || value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
        if (badName || badValue) {
            if (error) *error = "the option \"" + name + "\" cannot be written as a line";
            return std::string();
        }
        text += name + "=" + value + "\n";
    }
    return text;
}

}  // namespace fixtures
