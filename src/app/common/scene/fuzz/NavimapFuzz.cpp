// libFuzzer entry over the navigation map reader (NavimapFormat.txt). Input: the "navimap"
// entry's bytes. An accepted document's pictures and tiles must all lie within the format's
// ranges; no read may leave the input.
#include <app/common/scene/datasheet/SceneNavimap.h>
#include <util/lib_sys/FuzzStart.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vireo::startFuzzTargetOnce();
    if (size > 0xFFFFFFFFu) return 0;
    auto navimap = std::make_unique<vireo::scene::SceneNavimap>();
    if (!navimap->read(data, std::uint32_t(size))) return 0;
    using Map = vireo::scene::SceneNavimap;
    if (navimap->pictureCount() > Map::kMaxPictures || navimap->tileCount() > Map::kMaxTiles) std::abort();
    for (std::int32_t i = 0; i < navimap->tileCount(); ++i) {
        const Map::Tile* t = navimap->tile(i);
        if (!(t->w > 0.0f) || !(t->d > 0.0f) || t->u + t->uw > navimap->textureSize()) std::abort();
    }
    return 0;
}
