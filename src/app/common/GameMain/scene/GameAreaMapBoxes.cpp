#include <app/common/GameMain/scene/GameAreaMapBoxes.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutHelper.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/resident/DatabaseMapLayer.h>
#include <app/common/loader/BgInterface.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/layout/TriggerBoxInstanceObject.h>

#include <algorithm>
#include <mutex>
#include <cstring>
#include <memory>
#include <vector>

namespace vireo {

namespace {

using Box = scene::Layout::MapAreaInformationBoxInstanceObject;
using Instance = scene::Layout::VireoLayoutInstanceObject;
namespace Math = ::Varn::Kiva::Engine::Math;
using ::Varn::Kiva::Engine::Lay::Calyra::LayoutHelper;

// The instance info's fields the manager reads: area name at 36, area number at 52, value at
// 56, flag word at 60, format byte at 67, second name at 84.
constexpr std::size_t kInfoSize = 100;

FixedName nameAt(const scene::Layout::GameRecord& r, std::size_t at) {
    const char* text = reinterpret_cast<const char*>(r.data + at);
    return FixedName::fromText(text, strnlen(text, 16));
}

// One map-area box as the manager sees it; its entry is read once, from the converted info.
class SceneAreaMapBox final : public bg::IAreaMapInstance {
public:
    explicit SceneAreaMapBox(Box* box) : box_(box) {
        const scene::Layout::GameRecord& r = box->instanceInfo();
        if (!r.present() || r.size < kInfoSize) return;
        entry_.name = nameAt(r, 36);
        entry_.version = r.data[67];
        entry_.number = std::int32_t(scene::Layout::readWord(r, 52));
        entry_.value = std::int32_t(scene::Layout::readWord(r, 56));
        entry_.flags = scene::Layout::readWord(r, 60);
        entry_.secondName = nameAt(r, 84);
        hasEntry_ = true;
    }
    std::int32_t baseObjectType() const override { return box_->getBaseObjectType(); }
    std::int32_t baseObjectParamKind() const override { return box_->getBaseObjectParamKind(); }
    const bg::AreaMapIdEntry* idEntry() const override { return hasEntry_ ? &entry_ : nullptr; }
    FixedName instanceName() const override {
        const char* name = box_->getInstanceName();
        return FixedName::fromText(name, strnlen(name, 15));
    }
    Math::Matrix44 boxWorldMatrix() const override {
        Math::Matrix44 m;
        if (auto* engine = box_->getLayoutInstance()) {
            engine->GetLocalMatrix(&m);
        } else if (!box_->getBoxMatrix().inverseGeneral(m)) {
            m.setIdentity();
        }
        return m;
    }
    Math::Vector position() const override { return read(&EngineInstance::GetLocalTranslation, {0, 0, 0, 1}); }
    Math::Vector scale() const override { return read(&EngineInstance::GetLocalScale, {1, 1, 1, 0}); }
    Math::Vector rotation() const override { return read(&EngineInstance::GetLocalRotation, {0, 0, 0, 0}); }
    bool containsPoint(const Math::Vector& point, const float square[4], const Math::Matrix44& inverse) const override {
        return box_->testAreaSegment(point, square, inverse);
    }
    const void* layoutData() const override { return static_cast<const Instance*>(box_); }

private:
    using EngineInstance = Instance::EngineInstance;
    Math::Vector read(void (EngineInstance::*get)(Math::Vector*), Math::Vector fallback) const {
        if (auto* engine = box_->getLayoutInstance()) (engine->*get)(&fallback);
        return fallback;
    }
    Box* box_;
    bg::AreaMapIdEntry entry_{};
    bool hasEntry_ = false;
};

// The views the tables of the last build point at, and those of the build before it (kept
// until the next walk: the tables are replaced only after a walk has ended). Main thread.
std::vector<std::unique_ptr<SceneAreaMapBox>> gCurrent, gPrevious;

void walkSheetBoxes(void (*visit)(bg::IAreaMapInstance* instance, void* context), void* context) {
    gPrevious = std::move(gCurrent);
    gCurrent.clear();
    const scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    if (!sheet || !visit) return;
    struct Walk {
        void (*visit)(bg::IAreaMapInstance*, void*);
        void* context;
    } walk{visit, context};
    sheet->forEachLayoutInstance(
        [](Instance* instance, void* user) {
            Box* box = dynamic_cast<Box*>(instance);
            if (!box) return;
            gCurrent.push_back(std::make_unique<SceneAreaMapBox>(box));
            const Walk* w = static_cast<const Walk*>(user);
            w->visit(gCurrent.back().get(), w->context);
        },
        &walk);
}

std::int32_t mainState() {
    AppGame* game = getAppGame();
    main::MainStateMachine* machine = game ? game->GetMainStateMachine() : nullptr;
    return machine ? machine->getStateValue() : 0;
}

void copyName(const FixedName& name, char (&out)[LayoutHelper::kNameSize]) {
    std::memcpy(out, name.chars, sizeof out);
    out[sizeof out - 1] = '\0';
}

// The n-th box's information from the manager's tables: area and map names, the area number
// as the map id, the value as the sub index, the visit flag and the box's instance name.
int boxInfo(int index, LayoutHelper::MapAreaBoxInfo* out) {
    bg::BgManager* manager = bg::getBgManager();
    bg::AreaMapInfoRecord record{};
    if (!manager || manager->getAreaMapInfo(index, &record) < 0) return -1;
    copyName(record.name, out->areaName);
    copyName(record.secondName, out->mapName);
    out->mapId = record.number;
    out->subIndex = record.value;
    out->recordsVisit = record.flag;
    if (record.instance) copyName(record.instance->instanceName(), out->instanceName);
    return 0;
}

}  // namespace

void installAreaMapBoxServices() {
    bg::AreaMapSources sources;
    sources.walkInstances = &walkSheetBoxes;
    sources.mainState = &mainState;
    bg::setAreaMapSources(sources);
    LayoutHelper::setInstanceInfoSource(&boxInfo);
}

void releaseAreaMapBoxServices() {
    LayoutHelper::setInstanceInfoSource(nullptr);
    bg::setAreaMapSources(bg::AreaMapSources{});
    resetAreaMapBoxes();
}

void resetAreaMapBoxes() {
    if (bg::BgManager* manager = bg::getBgManager()) manager->resetAreaMapInfo();
    gCurrent.clear();
    gPrevious.clear();
}

std::int32_t findAreaMapBoxAt(const Math::Vector& point, std::int32_t hint) {
    bg::BgManager* manager = bg::getBgManager();
    if (!manager) return -1;
    const void* data = nullptr;
    return manager->findAreaMapInfo(point, hint, &data);
}

std::int32_t collectMapInfoBoxesAt(const float position[4], scene::MapInfoBoxHit* out, std::int32_t max) {
    bg::BgManager* manager = bg::getBgManager();
    if (!manager || max <= 0) return 0;
    const Math::Vector point{position[0], position[1], position[2], 1.0f};
    std::int32_t found[bg::AreaMapInfo::kMaxCandidates];
    const std::int32_t n =
        manager->collectAreaMapInfoAt(found, std::min<std::int32_t>(max, bg::AreaMapInfo::kMaxCandidates), point);
    for (std::int32_t i = 0; i < n; ++i) {
        out[i].index = found[i];
        out[i].instanceName = manager->areaMapInfoBoxName(found[i]);
        out[i].inside = manager->isInsideAreaMapInfo(found[i], point);
    }
    return n;
}

std::int32_t findMapInfoBoxOfName(const FixedName& name) {
    bg::BgManager* manager = bg::getBgManager();
    return manager && !name.isEmpty() ? manager->lookupAreaMapInfoBox(name) : -1;
}

const scene::FullMapData* zoneFullMapLayers() {
    // The zone's layers are few; the table is looked at again only when the zone or the
    // layer table's size changes (on a zone's load, while the field explores nothing). The
    // layers stay in one fixed array, so an answer handed out keeps pointing at live data.
    constexpr std::int32_t kMaxLayer = 256;
    static std::mutex lock;
    static scene::FullMapLayerData layers[db::kMapLayerCapacity];
    static scene::FullMapData data;
    static std::int32_t zone = -1, tableSize = -1;
    std::lock_guard<std::mutex> hold(lock);
    const std::int32_t nowZone = db::getCurrentZoneId(), nowSize = db::getMapLayerCount();
    if (nowZone != zone || nowSize != tableSize) {
        zone = nowZone;
        tableSize = nowSize;
        std::int32_t count = 0;
        for (std::int32_t layer = 0; layer < kMaxLayer && nowSize > 0 && count < db::kMapLayerCapacity; ++layer) {
            if (!db::findMapLayer(zone, layer) || db::getMapLayerDepth(zone, layer) == 0) continue;
            layers[count] = scene::FullMapLayerData{};
            layers[count].layerId = layer;
            ++count;
        }
        data.layerCount = count;
        data.layers = layers;
    }
    return data.layerCount > 0 ? &data : nullptr;
}

}  // namespace vireo
