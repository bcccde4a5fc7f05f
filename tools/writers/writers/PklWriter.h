// Writer of effect package lists ("*.pkl"): text with one line per resource file,
//   #file,"<16-character id>","<type>","<path>"
// the id padded with spaces to 16 characters, the type four characters ("veff", "vmdl",
// "vtex"), the path with ".*." where the platform name goes. The effect comes last.
#pragma once
#include <string>
#include <vector>

namespace fixtures {

struct PklEntry {
    std::string id;    // at most 16 characters
    std::string type;  // four characters
    std::string path;
};

inline std::string WritePkl(const std::vector<PklEntry>& entries, const std::string& heading = "# package\n") {
    std::string text = heading;
    for (const PklEntry& e : entries) {
        std::string id = e.id.substr(0, 16);
        id.resize(16, ' ');
        std::string type = e.type.substr(0, 4);
        type.resize(4, ' ');
        text += "#file,\"" + id + "\",\"" + type + "\",\"" + e.path + "\"\n";
    }
    return text;
}

}  // namespace fixtures
