// libFuzzer entry over the effect loader's pack build. Input: one effect pack (an XKQ
// package). Three copies are built: under one name, under a second name (its entries meet
// the first pack's names and are renamed) and under the first name again (refused, nothing
// changes); then every pack is unloaded: no read outside a copy, every record and container
// back in its pool.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <app/common/loader/EffectLoader.h>
#include <app/common/loader/LoaderRecordPools.h>
#include <app/common/loader/PackedResource.h>
#include <util/lib_sys/ThreadUtil.h>

namespace {

namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
namespace SGR = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
const Varn::Kiva::Engine::Memory::AllocTag kTag = Varn::Kiva::Engine::Memory::MakeTag("Fuzz.EffectNode");

class Copy : public SGR::IResourceNodeFactory {
public:
    void CreateNodeFromMemory(SG::ReferencePtr<SGR::ResourceNode>& out, const std::uint32_t* type, const char*,
                              const void* data, std::uint32_t size, std::int32_t) override {
        auto* node = new (kTag) SGR::DefaultResourceNode;
        node->SetResourceType(*type);
        node->CopyData(data, std::int32_t(size));
        out = node;
    }
    bool TakesHandle() const override { return false; }
};

SGR::ResourceFactorySet* factories() {
    static SGR::ResourceFactorySet* set = [] {
        auto* s = new (kTag) SGR::ResourceFactorySet;
        for (const char* type : {"veff", "vtex", "vmdl", "leaf", "vins", "txb"})
            s->RegisterFactory(SGR::MakeTypeCode(type), new (kTag) Copy);
        return s;
    }();
    return set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    vireo::ThreadUtil::initialize();
    vireo::loader::PackBuildServices build;
    build.factories = factories();
    build.effectsEnabled = [] { return true; };
    vireo::loader::setPackBuildServices(build);
    const std::uint32_t resources = vireo::loader::packResourcePool().inUse();
    const std::uint32_t containers = vireo::loader::packContainerPool().inUse();
    {
        vireo::loader::EffectLoader loader;
        std::vector<std::uint8_t> copies[3];
        Varn::Kiva::Engine::Memory::Alternative::Handle* blocks[3] = {};
        const char* names[3] = {"one", "two", "one"};
        for (int i = 0; i < 3; ++i) {
            copies[i].assign(data, data + size);
            blocks[i] = new (kTag) Varn::Kiva::Engine::Memory::Alternative::Handle(copies[i].data(),
                                                                                 std::uint32_t(size));
            loader.buildPack(FixedName::fromText(names[i]), copies[i].data(), std::uint32_t(size), blocks[i], nullptr,
                             0, 1, 4, 0);
        }
        if (loader.packCount() > 2) __builtin_trap();
        loader.unloadAll();
        for (auto* block : blocks) delete block;
    }
    vireo::loader::setPackBuildServices(vireo::loader::PackBuildServices{});
    if (vireo::loader::packResourcePool().inUse() != resources) __builtin_trap();
    if (vireo::loader::packContainerPool().inUse() != containers) __builtin_trap();
    return 0;
}
