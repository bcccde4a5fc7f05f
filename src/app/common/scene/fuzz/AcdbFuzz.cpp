// libFuzzer entry over the additional collision data reader. Input: the payload. The node is
// made by copying it; every entry the count admits is read field by field and looked up by
// its own name and its partner's. No read may leave the payload.
#include <app/common/scene/action/AdditionalCollisionDataResourceNode.h>
#include <util/lib_sys/FuzzStart.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vireo::startFuzzTargetOnce();
    if (size > 0xFFFFFFFFu) return 0;
    using vireo::scene::AdditionalCollisionDataResourceNode;
    AdditionalCollisionDataResourceNode* node =
        AdditionalCollisionDataResourceNode::createByCopying("fuzz", data, std::uint32_t(size));
    if (!node) return 0;
    const std::uint32_t count = node->getEntryCount();
    for (std::uint32_t i = 0; i < count && i < 64; ++i) {
        const vireo::scene::AdditionalCollisionEntry e = node->getEntry(std::int32_t(i));
        char name[17], partner[17];
        e.name(name);
        e.partnerName(partner);
        volatile float base = e.baseSize();
        volatile std::uint32_t word = e.flags() + e.shapeGroup() + e.attribute();
        (void)base;
        (void)word;
        (void)node->findEntry(name);
        (void)node->findEntry(partner);
    }
    delete node;
    return 0;
}
