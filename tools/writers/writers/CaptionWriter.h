// Writer of caption files, following src/app/common/sound/caption/CaptionFormat.txt: the
// tests build their files with it and "vireo-pack caption" the demo's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace captionfile {

struct Entry {
    std::string key;  // at most 16 bytes
    std::int32_t value = 0;
};

// The file of the entries, sorted by key; false with why for a key over 16 bytes or a key
// given twice.
bool writeCaption(std::vector<Entry> entries, std::vector<std::uint8_t>* out, std::string* why);

}  // namespace captionfile
