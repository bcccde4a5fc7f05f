// libFuzzer entry over the movie container: the input is a whole movie file. A valid header
// and index lead to every frame record being decoded; nothing may read outside the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <plat/video/Container.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace plat::video;
    MovieInfo info;
    if (!parseHeader(data, size, &info)) return 0;
    std::size_t indexBytes = std::size_t(info.frameCount) * kIndexEntrySize;
    if (size - kHeaderSize < indexBytes) return 0;
    std::vector<IndexEntry> index;
    if (!parseIndex(info, data + kHeaderSize, indexBytes, &index)) return 0;
    Frame frame;
    for (const IndexEntry& e : index) {
        if (std::uint64_t(e.offset) + e.size > size) continue;  // the header's file size may lie
        decodeFrame(info, data + e.offset, e.size, &frame);
    }
    return 0;
}
