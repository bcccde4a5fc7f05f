// libFuzzer entry over the caption reader: the input is one caption file. It is checked and
// converted in place as a load does, then searched for its own keys and for keys it lacks.
#include <app/common/sound/caption/CaptionStorage.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace caption = vireo::sound::caption;
    std::vector<std::uint8_t> file(data, data + size);
    const std::int64_t count = caption::convertCaptionFile(file.data(), file.size());
    if (count < 0) return 0;
    FixedName key{};
    caption::findCaptionEntry(file.data(), std::uint32_t(count), key);
    std::memset(key.chars, 0xFF, sizeof key.chars);
    caption::findCaptionEntry(file.data(), std::uint32_t(count), key);
    for (std::int64_t i = 0; i < count && i < 8; ++i) {
        // The converted words back to the key's bytes.
        const std::uint8_t* entry = file.data() + caption::kCaptionHeadSize + caption::kCaptionEntrySize * std::size_t(i);
        for (int w = 0; w < 4; ++w) {
            std::uint32_t word;
            std::memcpy(&word, entry + 4 * w, 4);
            for (int b = 0; b < 4; ++b) key.chars[4 * w + b] = char(word >> (24 - 8 * b));
        }
        caption::findCaptionEntry(file.data(), std::uint32_t(count), key);
    }
    return 0;
}
