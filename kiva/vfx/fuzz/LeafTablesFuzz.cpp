// Fuzz entry: an arbitrary relocatable image whose roots 0 and 1 are a leaf's control tables
// and leaf data: the leaf is built when the image passes, against a context with the three
// built-in leaf controls and one merging control "test/Glow"; its ids are looked up and
// merged with a second leaf of the same image, a child of it merges its controls, and the
// leaf is moved there and back.
#include <Kiva/Engine/KivaVfx/Resource/ChunkRelocation.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Control/DefaultLeafControl.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace D = Varn::Kiva::Engine::Vfx::Kax::Data;
namespace R = Varn::Kiva::Engine::KivaVfx::Resource;
namespace Kax = Varn::Kiva::Engine::Vfx::Kax;

namespace {

// Made once and kept for the process: the effects manager owns the context.
struct Setup {
    Kax::Manager manager{nullptr};
    Kax::Control::ControlModule modules[4];
    Setup() {
        manager.CreateDefaultContext();
        const char* names[4] = {"Varn/Kiva/Engine/Vfx/KaxControl/Controls/LeafLife",
                                "Varn/Kiva/Engine/Vfx/KaxControl/Controls/MatrixLeaf",
                                "Varn/Kiva/Engine/Vfx/KaxControl/Controls/ColorRGBALeaf", "test/Glow"};
        const std::uint32_t sizes[4] = {12, 48, 16, 4};
        for (int i = 0; i < 4; ++i) modules[i].name = names[i], modules[i].leafParameterSize = sizes[i];
        modules[3].leafMergeSize = 64;
        modules[3].leafMerge = [](Kax::Control::LeafMergeContext* c, const char*, const void* parent, const char*,
                                  const void* own) {
            // Reads both parameters whole (null when a list gives none) and fills its room.
            unsigned char* out = static_cast<unsigned char*>(c->cursor);
            for (std::uint32_t i = 0; i < c->size; ++i)
                out[i] = std::uint8_t((parent ? static_cast<const unsigned char*>(parent)[i % 4] : 0) +
                                      (own ? static_cast<const unsigned char*>(own)[i % 4] : 0));
            return true;
        };
        manager.GetDefaultContext()->SetControlModules_(modules, 4);
    }
};

Kax::Context* FuzzContext() {
    static Setup* setup = new Setup;
    return setup->manager.GetDefaultContext();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFF) return 0;
    const std::vector<std::uint8_t> bytes(data, data + size);
    bool checked = false;
    if (!R::Relocator::RelocateOnce(bytes.data(), std::uint32_t(size), &checked, nullptr)) return 0;
    const R::ChunkView image(bytes.data(), std::uint32_t(size));
    const std::int64_t tables = R::Relocator::RootOffset(image, 0), leafData = R::Relocator::RootOffset(image, 1);
    if (tables < 0 || leafData < 0) return 0;
    Kax::Context* context = FuzzContext();
    D::BaseLeaf leaf(14, context, image, std::uint32_t(tables), std::uint32_t(leafData));
    D::BaseLeaf other(14, context, image, std::uint32_t(tables), std::uint32_t(leafData));
    D::BaseLeaf child(14, context, image, std::uint32_t(tables), std::uint32_t(leafData), &leaf);
    if (const Kax::Control::LeafControlTable* merged = child.MergeLeafControls())
        for (std::uint32_t i = 0; i < merged->count; ++i)
            if (const void* p = merged->Entries()[i].parameter) {
                volatile std::uint8_t byte = *static_cast<const std::uint8_t*>(p);
                (void)byte;
            }
    volatile std::int32_t sink = leaf.FindActorIdByCode(0x6F726548) + leaf.FindSecondaryIdByName("bone", 4);
    for (std::uint32_t i = 0; i < 8; ++i) sink = sink + leaf.MergeActorId(&other, i, i) + leaf.MergeSecondaryId(&other, i, 7 - i);
    leaf.Relocate(16);
    leaf.Relocate(-16);
    (void)sink;
    return 0;
}
