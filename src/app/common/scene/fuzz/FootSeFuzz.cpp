// libFuzzer entry over the foot-sound data reader. Input: the payload, adopted as a movable
// block of exactly its size (so a read past it is caught); every entry the checked count
// admits is read (name, height, element), and one past it. No read may leave the payload.
#include <app/common/scene/action/FootSeResourceNode.h>
#include <util/lib_sys/FuzzStart.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

// A block holding exactly the input, never moving.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vireo::startFuzzTargetOnce();
    if (size > 0xFFFFFFFFu) return 0;
    InputBlock block(data, size);
    vireo::scene::FootSeResourceNode* node =
        vireo::scene::FootSeResourceNode::createByAdopting("fuzz", &block);
    if (!node) return 0;
    volatile std::uint32_t version = node->getVersion();
    (void)version;
    const std::uint32_t count = node->getEntryCount();
    for (std::uint32_t i = 0; i <= count && i < 64; ++i) {
        char name[32];
        (void)node->getEntryName(std::int32_t(i), name, sizeof name);
        volatile float height = node->getEntryHeight(std::int32_t(i));
        (void)height;
        (void)node->findEntryElement(nullptr, std::int32_t(i));
    }
    delete node;
    return 0;
}
