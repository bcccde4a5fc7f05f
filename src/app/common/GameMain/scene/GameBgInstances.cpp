#include <app/common/GameMain/scene/GameBgInstances.h>
#include <app/common/GameMain/scene/GameAreaMapBoxes.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Lay/Calyra/Display/LayoutDrawable.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <app/common/sound/layout/LayoutController.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

using Instance = scene::Layout::VireoLayoutInstanceObject;
namespace Math = ::Varn::Kiva::Engine::Math;

constexpr std::int32_t kModelCategory = 5;
constexpr std::int32_t kBgChipType = 1, kBgPartsType = 2;
// Request 1 of an instance's visibility is the block's: shown while its block is.
constexpr std::int32_t kBlockVisibilityRequest = 1;
// The first instance's data without flag 0x10 registers its block's objects late.
constexpr std::uint32_t kOnTimeFlag = 0x10;

// The block's models in the sheet's category-5 cell, in cell order.
std::vector<Instance*> blockModels(std::int32_t block) {
    std::vector<Instance*> out;
    scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    std::int32_t first = 0, last = 0;
    if (!sheet || !sheet->findTypedRange(block, &first, &last)) return out;
    for (std::int32_t i = first; i <= last; ++i)
        if (Instance* instance = sheet->getCategoryFirstInstanceAt(kModelCategory, i)) out.push_back(instance);
    return out;
}

Instance* blockModel(std::int32_t block, std::int32_t index) {
    const std::vector<Instance*> models = blockModels(block);
    return index >= 0 && std::size_t(index) < models.size() ? models[std::size_t(index)] : nullptr;
}

// The world box of the instance: its model's bounds once it has its drawable, before that
// its placed box (the unit cube's corners through the placement).
void placedBox(const Instance& instance, float out[6]) {
    auto* engine = instance.getLayoutInstance();
    auto* property = engine ? engine->GetProperty() : nullptr;
    if (auto* drawable = property ? property->GetShape(0) : nullptr) {
        Math::Vector bounds[2];
        drawable->GetWorldBounds(bounds);
        const float v[6] = {bounds[0].x, bounds[0].y, bounds[0].z, bounds[1].x, bounds[1].y, bounds[1].z};
        std::copy(v, v + 6, out);
        return;
    }
    Math::Matrix44 place;
    if (!instance.getBoxMatrix().inverseGeneral(place)) place.setIdentity();
    for (int k = 0; k < 3; ++k) {
        out[k] = INFINITY;
        out[k + 3] = -INFINITY;
    }
    for (int corner = 0; corner < 8; ++corner) {
        const Math::Vector local((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f, (corner & 4) ? 0.5f : -0.5f,
                                 1.0f);
        Math::Vector world;
        place.transformPoint(world, local);
        const float v[3] = {world.x, world.y, world.z};
        for (int k = 0; k < 3; ++k) {
            out[k] = std::min(out[k], v[k]);
            out[k + 3] = std::max(out[k + 3], v[k]);
        }
    }
}

void activate(std::int32_t, std::int32_t block, std::int32_t index) {
    Instance* instance = blockModel(block, index);
    auto* engine = instance ? instance->getLayoutInstance() : nullptr;
    if (!engine) return;
    // The model's drawable is made now (once: a made one stays), then the instance goes live.
    engine->InitializeTypeSpec();
    engine->SetActive(true);
}

void deactivate(std::int32_t, std::int32_t block, std::int32_t index) {
    Instance* instance = blockModel(block, index);
    auto* engine = instance ? instance->getLayoutInstance() : nullptr;
    if (!engine) return;
    engine->SetActive(false);
    engine->TerminateTypeSpec();
}

void setVisible(std::int32_t, std::int32_t block, std::int32_t index, bool visible) {
    if (Instance* instance = blockModel(block, index)) instance->setVisibleRequest(kBlockVisibilityRequest, visible);
}

}  // namespace

std::vector<bg::BgInstanceBox> sceneBlockInstances(std::int32_t, std::int32_t block) {
    std::vector<bg::BgInstanceBox> out;
    for (Instance* instance : blockModels(block)) {
        bg::BgInstanceBox box{};
        const std::int32_t type = instance->getBaseObjectType();
        box.kind = type == kBgChipType || type == kBgPartsType ? 1 : 0;
        placedBox(*instance, box.box);
        if (!instance->gameData.present) instance->setUpGameData();
        box.dataFlags = instance->gameData.present ? instance->gameData.flags : kOnTimeFlag;
        out.push_back(box);
    }
    return out;
}

bg::BgInstanceOps sceneBlockInstanceOps() {
    bg::BgInstanceOps ops;
    ops.activate = &activate;
    // The late registration creates what the first pass left.
    ops.registerObjects = &activate;
    ops.deactivate = &deactivate;
    ops.setVisible = &setVisible;
    return ops;
}

void installBgInstanceServices() {
    bg::setBgInstanceSource(&sceneBlockInstances);
    bg::setBgInstanceOps(sceneBlockInstanceOps());
    installAreaMapBoxServices();
}

void releaseBgInstanceServices() {
    bg::setBgInstanceSource(nullptr);
    bg::setBgInstanceOps(bg::BgInstanceOps{});
    releaseAreaMapBoxServices();
}

namespace {
std::int32_t drawnBlockModels(std::int32_t block) {
    std::int32_t drawn = 0;
    for (Instance* instance : blockModels(block)) {
        auto* engine = instance->getLayoutInstance();
        auto* property = engine ? engine->GetProperty() : nullptr;
        auto* drawable = property ? property->GetShape(0) : nullptr;
        // Ready: the drawable's model carries the renderer's drawable, so the world draws it.
        if (drawable && drawable->IsReady()) ++drawn;
    }
    return drawn;
}
}  // namespace

void rebuildBgBlocksFromLayout() {
    bg::BgManager* manager = bg::getBgManager();
    if (!manager) return;
    manager->rebuildAreaMapInfo();
    // The rebuilt records start hidden: the map set's visibility is applied again.
    manager->setMapSetChanging();
    std::int32_t pairs[loader::kBgMaxBlocks][2];
    const std::int32_t count = manager->listBlocks(pairs, loader::kBgMaxBlocks);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t location = pairs[i][0], block = pairs[i][1] < 0 ? -pairs[i][1] : pairs[i][1];
        // Releasing the records told the effects their blocks went: they are made again.
        effect::onCreateBgBlock(location, block, "");
        // The block's placed sounds wait for the sound layout to start them.
        if (sound::layout::LayoutController* sounds = sound::layout::getLayoutController())
            sounds->onBlockLoaded(location, block);
        debugPrintf("[Bg] loc%03d map%03d: %d scene instances made, %d drawn\n", location, block,
                    manager->createdInstanceCount(location, block), drawnBlockModels(block));
    }
}

}  // namespace vireo
