/*
 * Splits the text of an option file into name and value pairs in one pass over its lines, trimming
 * with one helper and numbering lines from 1 for the reasons it reports. It opens no file itself:
 * the caller hands in the bytes and may pass null for the list of reasons.
 */
#include <app/common/io/DebugOptionFile.h>

namespace vireo::io {
namespace {

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<DebugOptionLine> parseDebugOptionFile(const char* text, std::size_t size, std::vector<std::string>* refused) {
    std::vector<DebugOptionLine> lines;
    auto refuse = [&](std::size_t number, const char* reason) {
        if (refused) refused->push_back("line " + std::to_string(number) + ": " + reason);
    };
    // Null text with size 0 is an ordinary empty file; null with a size gives nothing and leaves
    // no reason.
    if (!text && size) return lines;
    if (size > kDebugOptionFileLimit) {
        if (refused) refused->push_back("the file is over " + std::to_string(kDebugOptionFileLimit) + " bytes");
        return lines;
    }
    std::size_t number = 0;
    for (std::size_t at = 0; at < size;) {
        std::size_t end = at;
        while (end < size && text[end] != '\n') ++end;
        ++number;
        std::string line(text + at, end - at);
        // Steps over the '\n'. After a last line without one this is size + 1, which ends the loop
        // as well.
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find('\0') != std::string::npos) {
            refuse(number, "a NUL byte");
            continue;
        }
        const std::string whole = trimmed(line);
        if (whole.empty() || whole[0] == '#' || whole[0] == ';') continue;
        // The first '=' splits the line, so "A=B=C" gives the name "A" and the value "B=C".
        const std::size_t equals = whole.find('=');
        if (equals == std::string::npos) {
            refuse(number, "no '='");
            continue;
        }
        DebugOptionLine option{trimmed(whole.substr(0, equals)), trimmed(whole.substr(equals + 1))};
        if (option.name.empty()) {
            refuse(number, "no name before '='");
            continue;
        }
        if (option.name.size() > kDebugOptionNameLimit) {
            refuse(number, "a name of more than 63 characters");
            continue;
        }
        lines.push_back(std::move(option));
    }
    return lines;
}

}  // namespace vireo::io
