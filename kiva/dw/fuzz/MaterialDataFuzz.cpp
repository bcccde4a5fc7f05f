// libFuzzer entry over material data: the input's parameter block view (the input read as a
// PRAM payload), then a material node built on a copy with a shader factory (its shader list
// loaded from the same data), its references requested, its parameters looked up, and a
// material instance, texture binding and texture instances made over it. Each use gets an
// exact copy, so a read past it is one past the allocation.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <Kiva/Engine/Dw/Renderer/Material.h>
#include <Kiva/Engine/Dw/Renderer/MaterialAnimation.h>
#include <Kiva/Engine/Dw/Renderer/MaterialInstance.h>
#include <Kiva/Engine/Dw/Renderer/TextureInstance.h>
#include <Kiva/Engine/Dw/Renderer/TextureResourceNode.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <Kiva/Engine/Memory/EngineLog.h>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;

int Quiet(const char*, int) { return 0; }

struct Listener : Res::IReferenceRequestListener {
    bool OnReferenceRequest(const FixedName* id, const std::uint32_t* type, const FixedName*,
                            const std::uint32_t* parentType) override {
        sum += std::uint32_t(id->chars[0]) + *type + *parentType;
        return true;
    }
    std::uint32_t sum = 0;
};

std::uint32_t Walk(const R::ParameterBlock& block) {
    std::uint32_t sum = 0;
    for (int list = 0; list < 2; ++list)
        for (std::int32_t i = 0; i < block.Count(list); ++i) {
            sum += block.Record(list, i)[2] + std::uint32_t(block.Name(list, i)[0]);
            R::ParameterBlock::Reference r;
            if (list == 1 && block.ReadReference(i, &r)) sum += r.type + std::uint32_t(r.id.chars[15]);
        }
    return sum + (block.Find(0, "diffuseColor") != nullptr) + (block.FindMarkedSampler() != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    ::Varn::Kiva::Engine::engineLogCallback = &Quiet;
    static R::ShaderFactory* factory = [] {
        return new (::Varn::Kiva::Engine::Memory::MakeTag("Fuzz")) R::ShaderFactory();
    }();
    (void)factory;

    const std::vector<std::uint8_t> pram(data, data + size);
    std::uint32_t sum = Walk(R::ParameterBlock(pram.data(), std::uint32_t(pram.size())));

    // The data in a 16-byte aligned copy, as the separate heap gives it.
    std::vector<std::uint8_t> store(size + 16);
    auto* aligned = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(store.data()) + 15) & ~std::uintptr_t(15));
    std::copy(data, data + size, aligned);
    Alt::Handle handle(aligned, std::uint32_t(size));
    const std::uint32_t type = R::kTypeMaterial;
    {
        ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<R::MaterialResourceNode> node(
            R::MaterialResourceNode::CreateOnHandle(&type, "fuzz.mat", &handle));
        if (node && node->GetMaterial()) {
            Listener listener;
            node->RequestReferences(&listener);
            sum += listener.sum + Walk(node->GetMaterial()->GetParameterBlock());
            sum += node->GetMaterial()->GetDiffuseAlpha() > 0.5f;
            // A model's use of it: indices per program, texture binding (by id and by base
            // name, writing hashes and clamp bytes into the block), texture instances and the
            // animation over the parameters.
            static R::TextureResourceNode* texture = [] {
                R::TextureResourceNode* t = R::CreateEmptyTextureNode();
                t->SetName("diffuse.txb");
                return t;
            }();
            const R::TextureCandidate candidates[] = {{{}, FixedName::fromText("diffuse"), -1, R::kTypeTxb, texture},
                                                      {{}, {}, -1, R::kTypeTxb, texture}};
            R::MaterialInstanceNode instance(node.Get());
            instance.Build();
            R::BindMaterialTextures(node->GetMaterial(), candidates, 2);
            R::TextureInstanceContainer textures(node->GetMaterial());
            sum += std::uint32_t(textures.GetCount()) + std::uint32_t(instance.GetPixelProgramCount());
            R::MaterialAnimationContainer animation("fuzz");
            animation.SetAttribute("diffuseColorA", 0.5f);
            animation.Apply(node->GetMaterial(), true, true);
            const R::ParameterBlock block = node->GetMaterial()->GetParameterBlock();
            for (std::int32_t i = 0; i < block.Count(0); ++i) {
                float v[4];
                sum += block.ReadValue(0, i, v);
            }
        }
    }
    volatile std::uint32_t sink = sum;
    (void)sink;
    return 0;
}
