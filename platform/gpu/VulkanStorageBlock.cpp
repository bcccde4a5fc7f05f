// A vertex program's constant block read as a storage buffer. lavapipe keeps memory for every
// draw that binds a vertex program's uniform block again, until the device goes: a field
// frame's draws grew the process by a megabyte a frame. Binding a storage buffer keeps nothing.
// (A pixel program's block stays a uniform buffer: read as a storage buffer, its loads took
// three times the frame, and binding it keeps nothing.) The block keeps its layout (its offsets
// and strides are explicit); only its storage class changes: the variable's and every uniform
// pointer's (a program has one uniform block).
#include <cstring>
#include <string>
#include <vector>

#include <plat/gpu/VulkanCore.h>

namespace plat::gpu::vulkan {

namespace {

constexpr std::uint32_t kOpExtension = 10, kOpCapability = 17, kOpTypePointer = 32, kOpTypeForwardPointer = 39,
                        kOpVariable = 59;
constexpr std::uint32_t kUniform = 2, kStorageBuffer = 12;
// Storage buffers' class is core from SPIR-V 1.3; before, this extension names it.
constexpr char kExtension[] = "SPV_KHR_storage_buffer_storage_class";

bool namesExtension(const std::vector<std::uint32_t>& w, std::size_t at, std::size_t count) {
    const std::size_t bytes = (count - 1) * 4;
    if (bytes < sizeof kExtension) return false;
    return std::memcmp(w.data() + at + 1, kExtension, sizeof kExtension) == 0;
}

}  // namespace

bool storageBlockModule(std::vector<std::uint32_t>& w, std::uint32_t block, std::string* why) {
    if (w.size() < 5) return *why = "the module has no header", false;
    std::size_t capabilitiesEnd = 5;
    bool extension = false, found = false;
    for (std::size_t at = 5; at < w.size();) {
        const std::uint32_t op = w[at] & 0xFFFF, count = w[at] >> 16;
        if (count == 0 || count > w.size() - at) return *why = "damaged SPIR-V module", false;
        if (op == kOpCapability) capabilitiesEnd = at + count;
        if (op == kOpExtension && namesExtension(w, at, count)) extension = true;
        if (op == kOpVariable && count >= 4 && w[at + 3] == kUniform) {
            if (w[at + 2] != block) return *why = "it declares a second uniform block", false;
            found = true;
        }
        if ((op == kOpTypePointer || op == kOpTypeForwardPointer) && count >= 3 && w[at + 2] == kStorageBuffer)
            return *why = "it declares storage buffers of its own", false;
        if (op == kOpTypeForwardPointer && count >= 3 && w[at + 2] == kUniform)
            return *why = "it declares a uniform pointer ahead of its type", false;
        at += count;
    }
    if (!found) return *why = "the block is not a uniform variable of the module", false;
    for (std::size_t at = 5; at < w.size(); at += w[at] >> 16) {
        const std::uint32_t op = w[at] & 0xFFFF, count = w[at] >> 16;
        if (op == kOpTypePointer && count >= 4 && w[at + 2] == kUniform) w[at + 2] = kStorageBuffer;
        if (op == kOpVariable && count >= 4 && w[at + 2] == block) w[at + 3] = kStorageBuffer;
    }
    if (w[1] < 0x00010300 && !extension) {
        const std::uint32_t stringWords = std::uint32_t((sizeof kExtension + 3) / 4);
        std::vector<std::uint32_t> instruction(1 + stringWords, 0);
        instruction[0] = ((1 + stringWords) << 16) | kOpExtension;
        std::memcpy(instruction.data() + 1, kExtension, sizeof kExtension);
        w.insert(w.begin() + std::ptrdiff_t(capabilitiesEnd), instruction.begin(), instruction.end());
    }
    return true;
}

}  // namespace plat::gpu::vulkan
