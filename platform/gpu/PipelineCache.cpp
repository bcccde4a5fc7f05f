// The pipeline cache file: the device's own cache data behind a header of ours (a mark, the
// data's length and its CRC-32), so that a file cut short or changed on disk never reaches
// the driver, which trusts what it is given beyond its own header.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include <plat/gpu/VulkanCore.h>

namespace plat::gpu::vulkan {

namespace {

// Wraps the driver's pipeline cache data for storage and checks such a file before its data is
// used again. pipelineCacheFile puts the 16-byte header in front; pipelineCacheData tests the
// mark, the length, the CRC and then the driver's own header, in an order where each test makes
// the next one's reads stay in bounds. The last test compares the ids in that header with a
// PipelineCacheOwner, which pipelineCacheOwner fills from the device's properties.
constexpr char kMark[8] = {'V', 'I', 'R', 'E', 'O', 'P', 'C', '1'};
constexpr std::size_t kOurHeader = 16;     // mark, data bytes, CRC-32
constexpr std::size_t kDeviceHeader = 32;  // VkPipelineCacheHeaderVersionOne

std::uint32_t readWord(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
void putWord(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
std::uint32_t crcOf(const std::uint8_t* data, std::size_t size) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (size > 0) {
        // zlib takes the length as uInt, which can be narrower than size_t, so long data goes in
        // pieces of at most 1 GiB, each continuing the CRC of the one before.
        const uInt n = uInt(size > (1u << 30) ? (1u << 30) : size);
        crc = crc32(crc, data, n);
        data += n;
        size -= n;
    }
    return std::uint32_t(crc);
}

}  // namespace

std::vector<std::uint8_t> pipelineCacheFile(const void* data, std::size_t size) {
    std::vector<std::uint8_t> file(kOurHeader + size);
    std::memcpy(file.data(), kMark, sizeof kMark);
    putWord(file.data() + 8, std::uint32_t(size));
    putWord(file.data() + 12, size ? crcOf(static_cast<const std::uint8_t*>(data), size) : 0);
    if (size) std::memcpy(file.data() + kOurHeader, data, size);
    return file;
}

bool pipelineCacheData(const std::uint8_t* file, std::size_t size, const PipelineCacheOwner& owner,
                       std::size_t* offset, std::size_t* bytes, std::string* why) {
    auto fail = [why](const char* text) {
        if (why) *why = text;
        return false;
    };
    if (!file || size < kOurHeader || std::memcmp(file, kMark, sizeof kMark) != 0)
        return fail("it is not a pipeline cache file");
    const std::uint32_t length = readWord(file + 8);
    // The subtraction cannot wrap, since a size under 16 was refused above. With the length proved
    // equal to what is there, the CRC below reads inside the buffer.
    if (length != size - kOurHeader) return fail("it is cut short or has bytes after its data");
    if (crcOf(file + kOurHeader, length) != readWord(file + 12)) return fail("its data is damaged");
    const std::uint8_t* d = file + kOurHeader;
    // The device header starts with its own length, a word read only once the data is known to
    // hold 32 bytes.
    if (length < kDeviceHeader || readWord(d) < kDeviceHeader || readWord(d) > length)
        return fail("its device header is damaged");
    if (readWord(d + 4) != VK_PIPELINE_CACHE_HEADER_VERSION_ONE) return fail("its device header is of another version");
    if (readWord(d + 8) != owner.vendor || readWord(d + 12) != owner.device ||
        std::memcmp(d + 16, owner.uuid, VK_UUID_SIZE) != 0)
        return fail("it was made by another device or driver");
    // Set on success alone. The caller finds the data inside its own buffer at this offset, with
    // no copy made.
    if (offset) *offset = kOurHeader;
    if (bytes) *bytes = length;
    return true;
}

PipelineCacheOwner pipelineCacheOwner(const VkPhysicalDeviceProperties& properties) {
    PipelineCacheOwner owner;
    owner.vendor = properties.vendorID;
    owner.device = properties.deviceID;
    std::memcpy(owner.uuid, properties.pipelineCacheUUID, VK_UUID_SIZE);
    return owner;
}

}  // namespace plat::gpu::vulkan
