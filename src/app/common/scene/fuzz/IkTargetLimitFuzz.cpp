// libFuzzer entry over the IK target limit reader. Input: the payload, adopted as a movable
// block of exactly its size (so a read past it is caught). Every group id is applied to an
// object of five limited joints, and the first group's sets, items and limits are walked one
// past their counts. No read may leave the payload.
#include <app/common/scene/action/IKTargetLimitResourceNode.h>
#include <util/lib_sys/FuzzStart.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
using vireo::scene::IkLimitRef;

class InputBlock final : public Alt::IHandle {
public:
    InputBlock(const std::uint8_t* data, std::size_t size)
        : bytes_(new std::uint8_t[size ? size : 1]), size_(size) {
        if (size) std::memcpy(bytes_.get(), data, size);
    }
    void* GetAddress() override { return bytes_.get(); }
    std::uint32_t GetSize() override { return std::uint32_t(size_); }
    std::uint32_t GetAlignment() override { return 1; }
    const char* GetLabel() override { return "fuzz"; }
    Alt::IBlock* GetBlock() override { return nullptr; }
    Alt::ISpace* GetSpace() override { return nullptr; }
    void* Lock() override { return bytes_.get(); }
    void Unlock() override {}
    IHandle* CreateSubHandle(std::uint32_t, std::uint32_t, std::uint32_t, const char*) override {
        return nullptr;
    }
    void ReleaseSubHandle(IHandle*) override {}
    Alt::HandleListenerElement* AddListener(Alt::IHandleListener*, std::uint32_t) override { return nullptr; }
    void RemoveListener(Alt::HandleListenerElement*) override {}

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_;
};

struct Joints final : vireo::scene::IIkLimitJoints {
    std::int32_t jointCount() override { return 5; }
    std::int32_t jointKind(std::int32_t j) override { return j == 2 ? 1 : 2; }
    void setJointHeader(std::int32_t, const float h[4]) override { sum = sum + h[0] + h[3]; }
    void setJointLimit(std::int32_t, std::int32_t, const vireo::scene::IKTargetLimitResourceNode::Vector v[8],
                       float) override {
        sum = sum + v[0].x + v[7].z;
    }
    volatile float sum = 0.0f;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vireo::startFuzzTargetOnce();
    if (size > 0xFFFFFFFFu) return 0;
    InputBlock block(data, size);
    auto* node = vireo::scene::IKTargetLimitResourceNode::createByAdopting("fuzz", &block);
    if (!node) return 0;
    Joints joints;
    for (std::int32_t id = -1; id < 128; ++id) (void)node->applyGroup(joints, id);
    const IkLimitRef group = size > 8 ? node->findGroup(data[8] & 0x7F) : IkLimitRef{};
    for (std::int32_t s = 0; s < 4; ++s) {
        const IkLimitRef set = node->getSet(group, s);
        for (std::int32_t i = 0; i < 4; ++i) {
            const IkLimitRef item = node->getItem(set, i);
            float header[4];
            (void)node->readHeader(item, header);
            for (std::int32_t k = 0; k < 3; ++k) {
                vireo::scene::IKTargetLimitResourceNode::Vector v[8];
                (void)node->readLimit(node->getLimit(item, k), v);
            }
        }
    }
    // A made-up reference is checked like any other.
    vireo::scene::IKTargetLimitResourceNode::Vector v[8];
    (void)node->readLimit(IkLimitRef{std::uint32_t(size ? size - 1 : 0)}, v);
    delete node;
    return 0;
}
