// Fuzz entry: an arbitrary relocatable image whose roots 0 and 1 are a leaf's control tables
// and leaf data: the leaf is built when the image passes, its ids looked up and merged with
// a second leaf of the same image, and moved there and back.
#include <Kiva/Engine/KivaVfx/Resource/ChunkRelocation.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace D = Varn::Kiva::Engine::Vfx::Kax::Data;
namespace R = Varn::Kiva::Engine::KivaVfx::Resource;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFF) return 0;
    const std::vector<std::uint8_t> bytes(data, data + size);
    bool checked = false;
    if (!R::Relocator::RelocateOnce(bytes.data(), std::uint32_t(size), &checked, nullptr)) return 0;
    const R::ChunkView image(bytes.data(), std::uint32_t(size));
    const std::int64_t tables = R::Relocator::RootOffset(image, 0), leafData = R::Relocator::RootOffset(image, 1);
    if (tables < 0 || leafData < 0) return 0;
    D::BaseLeaf leaf(14, nullptr, image, std::uint32_t(tables), std::uint32_t(leafData));
    D::BaseLeaf other(14, nullptr, image, std::uint32_t(tables), std::uint32_t(leafData));
    volatile std::int32_t sink = leaf.FindActorIdByCode(0x6F726548) + leaf.FindSecondaryIdByName("bone", 4);
    for (std::uint32_t i = 0; i < 8; ++i) sink = sink + leaf.MergeActorId(&other, i, i) + leaf.MergeSecondaryId(&other, i, 7 - i);
    leaf.Relocate(16);
    leaf.Relocate(-16);
    (void)sink;
    return 0;
}
