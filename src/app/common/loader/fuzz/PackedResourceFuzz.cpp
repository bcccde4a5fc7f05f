// libFuzzer entry over buildPackedResourceFromEntry. Input: one XKQ package. It is relocated
// (or refused) with its bounds checks, every entry is built over a fixed-memory data block
// with an in-place "mtb" factory and a copying "txb" factory, and the container is released
// again: no read outside the package, every record back in its pool.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <app/common/ds/Xkq.h>
#include <app/common/loader/PackedResource.h>

namespace {

namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
namespace SGR = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
const Varn::Kiva::Engine::Memory::AllocTag kTag = Varn::Kiva::Engine::Memory::MakeTag("Fuzz.PackNode");

// Takes the handle route: TakesHandle answers true and CreateNode reads the block where it lies,
// while the memory route stays empty. The node it returns holds no copy of the bytes.
class InPlace : public SGR::IResourceNodeFactory {
public:
    void CreateNodeFromMemory(SG::ReferencePtr<SGR::ResourceNode>&, const std::uint32_t*, const char*, const void*,
                              std::uint32_t, std::int32_t) override {}
    bool TakesHandle() const override { return true; }
    SGR::ResourceNode* CreateNode(const std::uint32_t*, const char*,
                                  Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::int32_t) override {
        const auto* p = static_cast<const std::uint8_t*>(handle->GetAddress());
        std::uint32_t sum = 0;
        // Sampling is enough to touch the range the handle claims: a 100-byte block is read at
        // offsets 0, 31, 62 and 93. A size of zero reads nothing.
        for (std::uint32_t i = 0; i < handle->GetSize(); i += 31) sum += p[i];
        (void)sum;
        return new (kTag) SGR::DefaultResourceNode;
    }
};

class Copy : public SGR::IResourceNodeFactory {
public:
    void CreateNodeFromMemory(SG::ReferencePtr<SGR::ResourceNode>& out, const std::uint32_t*, const char*,
                              const void* data, std::uint32_t size, std::int32_t) override {
        auto* node = new (kTag) SGR::DefaultResourceNode;
        node->CopyData(data, std::int32_t(size));
        out = node;
    }
    bool TakesHandle() const override { return false; }
};

SGR::ResourceFactorySet* factories() {
    // Built on the first call and kept for the whole process, so later inputs reuse one set
    // instead of allocating factories on each run.
    static SGR::ResourceFactorySet* set = [] {
        auto* s = new (kTag) SGR::ResourceFactorySet;
        s->RegisterFactory(SGR::MakeTypeCode("mtb"), new (kTag) InPlace);
        s->RegisterFactory(SGR::MakeTypeCode("txb"), new (kTag) Copy);
        s->RegisterFactory(SGR::MakeTypeCode("scb"), new (kTag) Copy);
        return s;
    }();
    return set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    // The input is const, so relocation gets a writable copy of its own.
    std::vector<std::uint8_t> package(data, data + size);
    vireo::loader::PackBuildServices services;
    services.factories = factories();
    vireo::loader::setPackBuildServices(services);
    const std::uint32_t n = std::uint32_t(size);
    if (vireo::ds::XkqPackage::relocate(package.data(), n)) {
        // Declared before the container, so it is destroyed after it; records built over the block
        // never outlive it.
        Varn::Kiva::Engine::Memory::Alternative::Handle block(package.data(), n);
        vireo::loader::PackedResourceDataContainer container(nullptr, FixedName::fromText("fuzz"));
        const std::uint32_t entries = vireo::ds::XkqPackage::entryCount(package.data(), n);
        // The bound is inclusive on purpose to the index just past the last entry: with 3 entries
        // the indexes are 0 to 3, and an empty package still tries index 0. The cap of 4096 limits
        // the work a huge entry count can cause.
        for (std::uint32_t i = 0; i <= entries && i < 4096; ++i) {
            vireo::loader::PackedResourceData* r = vireo::loader::buildPackedResourceFromEntry(
                package.data(), n, i, FixedName::fromText("fuzz"), &block, nullptr, &container.allocator(), 0);
            if (r) container.addResource(r);
        }
        container.releaseResources();
    }
    vireo::loader::setPackBuildServices(vireo::loader::PackBuildServices{});
    // Checked after the scope above has closed, so the container is already gone. The comparison
    // is with zero, not with an earlier count, so no other record may be alive in the process.
    if (vireo::loader::PackedResourceData::liveCount() != 0) __builtin_trap();
    return 0;
}
