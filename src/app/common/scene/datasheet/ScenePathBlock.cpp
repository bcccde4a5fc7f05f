#include <app/common/scene/datasheet/ScenePathBlock.h>

#include <new>

namespace vireo::scene {

AttributeInfoToNodeId::AttributeInfoToNodeId(const std::uint8_t* data, const std::uint32_t words[7],
                                             std::uint32_t collisionVersion, std::int32_t blockNumber)
    : index(std::int16_t(words[0] & 0xffff)),
      pathData(data),
      values456{words[4], words[5], words[6]},
      values123{words[1], words[2], words[3]},
      version(collisionVersion),
      block(blockNumber) {
    // The arrays' sizes come from data: a size the target's 32-bit sizes cannot hold, or
    // memory that cannot be had, leaves the entry incomplete.
    const std::uint64_t bytes = std::uint64_t(words[2]) * 16;
    if (bytes > 0x7fffffffu) return;
    for (std::uint8_t*& array : arrays) {
        array = new (std::nothrow) std::uint8_t[bytes ? bytes : 1]();
        if (!array) return;
    }
}

AttributeInfoToNodeId::~AttributeInfoToNodeId() {
    for (std::uint8_t* array : arrays) delete[] array;
}

}  // namespace vireo::scene
