// The "scene" save section: the scene-end player record and a zero reserve kept for quick
// saves, every word big-endian. The layout is in SceneSaveFormat.txt.
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneLocal.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstring>

namespace vireo::scene {

using namespace detail;

namespace {

constexpr std::int32_t kRecordBytes = 16;
constexpr std::int32_t kReserveWords = 60;
constexpr std::uint32_t kRoleSave = 9;
constexpr std::int32_t kKindWithAutoValue = 49;
constexpr std::int32_t kKindAutoRaised = 50;
constexpr float kAutoValueLimit = 10.0f;

std::uint32_t bitsOf(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}
float floatOf(std::uint32_t bits) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::atomic<SceneSaveRegistrar> gSaveAdd{nullptr};
std::atomic<SceneSaveRegistrar> gSaveRemove{nullptr};

}  // namespace

void setSceneSaveRegistrars(SceneSaveRegistrar add, SceneSaveRegistrar remove) {
    gSaveAdd.store(add);
    gSaveRemove.store(remove);
}

void detail::addSaveSection(Scene* scene) {
    if (SceneSaveRegistrar add = gSaveAdd.load()) add(scene);
}

void detail::removeSaveSection(Scene* scene) {
    if (SceneSaveRegistrar remove = gSaveRemove.load()) remove(scene);
}

void Scene::getSaveName(FixedName* out) {
    *out = FixedName::fromText("scene");
}

bool Scene::fillSceneEndRecord(std::int32_t playerHandle) {
    if (sceneEnd_.kind != 0) return false;
    SceneEndRecord record;
    // As the object API answers them: no player object gives the origin, and one that is no
    // actor kind -1.
    Varn::Kiva::Engine::Math::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    api::GetObjectPosition(playerHandle, &position);
    const SceneActor* player = findActor(playerHandle);
    record.kind = api::GetActorCharaKindAlias(playerHandle);
    if (player && record.kind == kKindWithAutoValue &&
        player->namedValue(FixedName::fromText("z_auto8_0")) > kAutoValueLimit)
        record.kind = kKindAutoRaised;
    record.x = position.x;
    record.y = position.y;
    record.z = position.z;
    sceneEnd_ = record;
    return true;
}

// The player leaving the scene fills the record while it is empty.
void SceneActor::onSceneExit() {
    if (role() != 1) return;
    if (Scene* scene = Scene::getInstance()) scene->fillSceneEndRecord(handle());
}

void Scene::serialize() {
    // A record already filled (the player left the scene) is written as it stands.
    fillSceneEndRecord(-2);
    writeU32(static_cast<std::uint32_t>(sceneEnd_.kind));
    writeU32(bitsOf(sceneEnd_.x));
    writeU32(bitsOf(sceneEnd_.y));
    writeU32(bitsOf(sceneEnd_.z));
    for (std::int32_t i = 0; i < kReserveWords; ++i) writeU32(0);
}

std::int32_t Scene::readSaveArea(const std::uint8_t* area, std::int32_t stored, SceneEndRecord* out) {
    // An older or damaged save may hold fewer bytes than the layout: nothing is read past
    // what was stored, and a record that is not whole stays empty.
    if (stored < kRecordBytes) {
        *out = SceneEndRecord{};
        return kSaveAreaShort;
    }
    auto word = [area](std::int32_t at) {
        return std::uint32_t(area[at]) << 24 | std::uint32_t(area[at + 1]) << 16 | std::uint32_t(area[at + 2]) << 8 |
               std::uint32_t(area[at + 3]);
    };
    out->kind = static_cast<std::int32_t>(word(0));
    out->x = floatOf(word(4));
    out->y = floatOf(word(8));
    out->z = floatOf(word(12));
    bool damaged = stored < kSaveSize;
    for (std::int32_t at = kRecordBytes; at + 4 <= std::min(stored, kSaveSize); at += 4) damaged |= word(at) != 0;
    return damaged ? kSaveAreaDamaged : kSaveAreaGood;
}

const char* Scene::checkSaveSection(const std::uint8_t* area, std::size_t size) {
    if (size > std::size_t(kSaveSize)) return "longer than its 256 bytes";
    SceneEndRecord record;
    switch (readSaveArea(area, static_cast<std::int32_t>(size), &record)) {
        case kSaveAreaShort:
            return "shorter than its 16-byte record";
        case kSaveAreaDamaged:
            return size < std::size_t(kSaveSize) ? "its reserve is cut short" : "a reserve word is not zero";
        default:
            break;
    }
    // No character has a negative kind, and an infinite position is nowhere on a map.
    if (record.kind < 0) return "the record's kind is negative";
    if (!std::isfinite(record.x) || !std::isfinite(record.y) || !std::isfinite(record.z))
        return "the record's position is not finite";
    return nullptr;
}

void Scene::deserialize() {
    const std::int32_t stored =
        std::max(0, std::min({getLoadedSize(), getCapacity(), getReadPos() + kSaveSize}) - getReadPos());
    std::uint8_t area[kSaveSize] = {};
    read(area, stored);
    SceneEndRecord record;
    switch (readSaveArea(area, stored, &record)) {
        case kSaveAreaShort:
            reportDebugError(nullptr, kReportFile, __LINE__, kRoleSave,
                             "[Scene] the saved scene section holds %d bytes, short of its %d-byte record: it stays empty",
                             stored, kRecordBytes);
            break;
        case kSaveAreaDamaged:
            reportDebugError(nullptr, kReportFile, 9210, kRoleSave, "QSAVEのリザーブ領域が壊れている");
            break;
        default:
            break;
    }
    sceneEnd_ = record;
}

}  // namespace vireo::scene
