/*
 * Decides where and how many lost items appear, and passes each as a record to the population, or
 * to the services while no population is set. Block drops are drawn by weight from a data row and
 * either land on a marker at once or become a path search around a named centre; death-zone drops
 * always become searches. Searches come from a fixed pool and move between a free and a running
 * list, with update starting them and later collecting their results. Rare items skip the pool and
 * are set on the ground by raycasts. The time of the last death-zone drop is the only state
 * written to the suspend data.
 */
#include "FieldItemDropManager.h"

#include "ai/MissionNpcManager.h"

#include "FieldApiFrame.h"
#include "PathNodeSearch.h"

#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/debug_draw/LoadViewerItemDrop.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_gf/SaveData.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::field {
namespace {

constexpr const char* kReportFile = "FieldItemDropManager";
constexpr std::uint32_t kRoleFieldPlanner = 18;
// The highest word read from a row is number 20, so a row needs 21 words of 4 bytes, which is 84.
constexpr std::uint32_t kRowBytes = 84;
constexpr const char* kTreasureSpec = "tst_tre002";

// The last choice of services(), which therefore never returns null and needs no check by its
// callers.
IFieldItemDropServices& absentServices() {
    static IFieldItemDropServices services;
    return services;
}
std::atomic<IFieldItemDropServices*> gInstalled{nullptr};

// Uses the low 16 bits, so the result runs from 0 up to 65535/65536 and never reaches 1.
float unitRandom(IFieldItemDropServices* services) { return float(services->random() % 0x10000u) / 65536.0f; }

ItemDropRecord record(const float point[4], const FixedName& item, std::int32_t first, std::int32_t second) {
    ItemDropRecord r;
    for (int i = 0; i < 3; ++i) r.position[i] = point[i];
    // Only x, y and z are taken from the point; the fourth component is fixed at 1 whatever the
    // caller's array holds.
    r.position[3] = 1.0f;
    r.spec = FixedName::fromText(kTreasureSpec);
    r.item = item;
    r.firstFlag = first;
    r.secondFlag = second;
    return r;
}

}  // namespace

bool IFieldItemDropServices::sceneFlag17() { return scene::api::TestSceneFlag(17); }
std::uint32_t IFieldItemDropServices::random() { return Gf::randomUint(); }
const std::uint8_t* IFieldItemDropServices::dropRow(const FixedName& block, std::uint32_t* size) {
    *size = 0;
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    // The sheet is remembered because dropText resolves the row's text words against it. dropRow
    // must therefore come before dropText, and a failed lookup clears the sheet.
    dropSheet_ = manager != nullptr ? manager->find(FixedName::fromText("r_item_drop")) : nullptr;
    if (dropSheet_ == nullptr || !dropSheet_->hasBody()) {
        dropSheet_ = nullptr;
        api::sayAbsentOnce("the item-drop table");
        return nullptr;
    }
    // A block without a row drops nothing.
    return dropSheet_->body().findRow(block, size);
}
// Returns an empty text, never null, for word 0, for a missing sheet and for a word without text,
// so the result can go straight into FixedName::fromText.
const char* IFieldItemDropServices::dropText(std::uint32_t word) {
    const char* text = dropSheet_ != nullptr && word != 0 ? dropSheet_->text(word) : nullptr;
    return text != nullptr ? text : "";
}
// The default of -1 makes dropAtBlock stop before it draws any drop.
std::int32_t IFieldItemDropServices::blockMarkers(const FixedName&, float (*)[4]) { return -1; }
bool IFieldItemDropServices::namedPosition(const FixedName&, float*) { return false; }
std::int32_t IFieldItemDropServices::deathZoneCount(const FixedName&) {
    api::sayAbsentOnce("the death-zone drop script");
    return 0;
}
bool IFieldItemDropServices::deathZone(const FixedName&, float*, float*) { return false; }
void IFieldItemDropServices::startPathSearch(const FixedName& search, const float centre[4], float range,
                                             const float direction[4]) {
    PathNodeSearch::start(search, centre, range, direction);
}
std::int32_t IFieldItemDropServices::queryPathSearch(const FixedName& search, float point[4]) {
    return PathNodeSearch::queryPathSearch(search, point);
}
// Writes hit only when it returns true; the caller's array is untouched on a miss or without an
// initialized physics world.
bool IFieldItemDropServices::raycast(const float from[3], const float to[3], std::uint32_t mask, float hit[3]) {
    namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
    RD::World* world = scene::Scene::physicsWorld();
    if (world == nullptr || !world->IsInitialized()) {
        api::sayAbsentOnce("the physics world");
        return false;
    }
    RD::RaycastHit result;
    const RD::RaySegment segment{RD::Vector(from[0], from[1], from[2], 1.0f), RD::Vector(to[0], to[1], to[2], 1.0f)};
    const RD::RaycastHit* r = world->RaycastSegment(&result, &segment, mask, nullptr, 0, nullptr);
    if (r == nullptr || r->body == nullptr) return false;
    hit[0] = r->point.x;
    hit[1] = r->point.y;
    hit[2] = r->point.z;
    return true;
}
// Without a population, and unless the services override this, every position counts as free.
bool IFieldItemDropServices::dropPositionFree(const float*) { return true; }
bool IFieldItemDropServices::queueDrop(const ItemDropRecord&) {
    api::sayAbsentOnce("the population's treasure drops");
    return false;
}

void setFieldItemDropServices(IFieldItemDropServices* services) { gInstalled.store(services); }

// Services given to this manager win over the installed ones, and those over the built-in
// defaults. The choice is made anew on each call, so a later install takes effect at once for a
// manager without its own.
IFieldItemDropServices* FieldItemDropManager::services() const {
    if (services_ != nullptr) return services_;
    IFieldItemDropServices* installed = gInstalled.load();
    return installed != nullptr ? installed : &absentServices();
}

FieldItemDropManager::FieldItemDropManager(IFieldItemDropServices* services)
    : services_(services) {
    for (std::int32_t i = 0; i < kSearches; ++i) {
        char name[32];
        // Gives the searches the names DropPosSearch_A, DropPosSearch_B and so on. A name stays
        // with its search through every reuse and is the key under which its path search is
        // started and queried, so the names must differ.
        std::snprintf(name, sizeof name, "DropPosSearch_%c", 'A' + i);
        searches_[i].name = FixedName::fromText(name);
    }
    resetSearches();
    FieldSuspendSaveContainer::registerListener(this);
}

FieldItemDropManager::~FieldItemDropManager() { FieldSuspendSaveContainer::unregisterListener(this); }

void FieldItemDropManager::setServices(IFieldItemDropServices* services) {
    services_ = services;
    // Running searches were started through the previous services, so they are dropped here along
    // with the items they would have placed.
    resetSearches();
}

bool FieldItemDropManager::placeDrop(const ItemDropRecord& record) {
    if (population_ == nullptr) return services()->queueDrop(record);
    ai::LostItem item;
    item.position = Varn::Kiva::Engine::Math::Vector(record.position[0], record.position[1], record.position[2],
                                                     record.position[3]);
    // Both positions of the lost item start at the drop point. The record's spec is not passed on
    // this way; only queueDrop receives it.
    item.first = item.position;
    item.name = record.item;
    item.firstFlag = record.firstFlag != 0;
    item.secondFlag = record.secondFlag != 0;
    return population_->queueLostItem(item);
}

bool FieldItemDropManager::dropPositionFree(const float point[4]) {
    if (population_ == nullptr) return services()->dropPositionFree(point);
    return population_->isDropPositionFree(Varn::Kiva::Engine::Math::Vector(point[0], point[1], point[2], point[3]));
}

// Puts every search back on the free list. From here on each search is in exactly one of the two
// lists, so the two counts add up to kSearches and neither array can overflow.
void FieldItemDropManager::resetSearches() {
    runningCount_ = 0;
    freeCount_ = 0;
    for (auto& s : searches_) {
        s.started = false;
        free_[freeCount_++] = &s;
    }
}

// Returns null after reporting when all searches are in use. The block, marker, count and draw are
// cleared here and filled in by the caller; they serve only the drop log.
FieldPosSearch* FieldItemDropManager::requestSearch(const float centre[4], float range, const FixedName& item,
                                                    bool deathZone) {
    if (freeCount_ == 0) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "PositionMarkerから落し物の場所検索リクエストが５つ以上稼働中のままになっています！落し物の生成しすぎ？");
        return nullptr;
    }
    // The front is taken and finish appends at the back, so the search that has been free the
    // longest is reused first.
    FieldPosSearch* s = free_[0];
    for (std::int32_t i = 1; i < freeCount_; ++i) free_[i - 1] = free_[i];
    --freeCount_;
    s->started = false;
    s->item = item;
    s->deathZone = deathZone;
    for (int i = 0; i < 4; ++i) s->centre[i] = centre[i];
    s->range = range;
    s->count = s->draw = 0;
    s->block = s->marker = FixedName{};
    running_[runningCount_++] = s;
    return s;
}

// Row words 1 to 6 hold three pairs of count and weight. Word 7 is the item of a marker drop and
// word 8 its weight. Three groups of four follow from word 9: centre name, range, item and weight.
void FieldItemDropManager::dropAtBlock(const FixedName& block) {
    if (services()->sceneFlag17() || block.c_str()[0] == '\0') return;
    std::uint32_t size = 0;
    const std::uint8_t* row = services()->dropRow(block, &size);
    if (row == nullptr) return;
    if (size < kRowBytes) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner, "ブロック<%s>の落し物の行が短すぎます",
                         block.c_str());
        return;
    }
    // A weight sum of 0 would be a modulo by 0: such a row drops nothing.
    std::int64_t countSum = 0;
    for (std::int32_t i = 0; i < 3; ++i) countSum += std::int32_t(ds::readRecordWord(row, 2 + 2 * i));
    if (countSum <= 0) return;
    // The draw lies from 0 to the sum less one, and the first running sum above it picks the
    // count. With weights 50, 30 and 20, a draw of 65 passes 50 and stops at 80, so the count
    // comes from word 3.
    const std::int64_t countDraw = std::int64_t(services()->random() % std::uint64_t(countSum));
    std::int32_t count = 0;
    std::int64_t running = 0;
    for (std::int32_t i = 0; i < 3; ++i) {
        running += std::int32_t(ds::readRecordWord(row, 2 + 2 * i));
        if (running > countDraw) {
            count = std::int32_t(ds::readRecordWord(row, 1 + 2 * i));
            break;
        }
    }
    if (count > kMaxBlockDrops) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "ブロック<%s>に対して、%dつの落し物を生成しようとしています！5つ以下に抑えてください！",
                         block.c_str(), count);
        count = kMaxBlockDrops;
    }
    // A drawn count of 0 is a normal result meaning no drop this time.
    if (count <= 0) return;
    float markers[IFieldItemDropServices::kMaxMarkers][4];
    std::int32_t markerCount = services()->blockMarkers(block, markers);
    // Keeps the random index below within the array, whatever count the services return.
    if (markerCount > IFieldItemDropServices::kMaxMarkers) markerCount = IFieldItemDropServices::kMaxMarkers;
    // A block without markers drops nothing at all, not even the kinds that search around a named
    // centre.
    if (markerCount <= 0) return;
    const std::int64_t kindWeights[4] = {
        std::int32_t(ds::readRecordWord(row, 8)), std::int32_t(ds::readRecordWord(row, 12)),
        std::int32_t(ds::readRecordWord(row, 16)), std::int32_t(ds::readRecordWord(row, 20))};
    const std::int64_t kindSum = kindWeights[0] + kindWeights[1] + kindWeights[2] + kindWeights[3];
    if (kindSum <= 0) return;
    for (std::int32_t d = 0; d < count; ++d) {
        const std::int32_t draw = std::int32_t(services()->random() % std::uint64_t(kindSum));
        std::int32_t kind = 0;
        // Picks the kind like the count above: with weights 10, 20, 30 and 40, a draw of 35 passes
        // 10 and 30 and stops at 60, giving kind 2.
        for (std::int64_t sum = 0; kind < 4; ++kind) {
            sum += kindWeights[kind];
            if (sum > draw) break;
        }
        // Kind 0 is placed at once on a random marker, with no path search and no test for a free
        // position.
        if (kind == 0) {
            const float* at = markers[services()->random() % std::uint32_t(markerCount)];
            placeDrop(
                record(at, FixedName::fromText(services()->dropText(ds::readRecordWord(row, 7))), 0, 0));
            if (debug::LoadViewer::ItemDrop* log = debug::LoadViewer::ItemDrop::instance())
                log->addLog(block.c_str(), count, "--", 0.0f, at[0], at[1], at[2], draw);
            continue;
        }
        // Start of the kind's group of four words: kinds 1, 2 and 3 begin at 9, 13 and 17.
        const std::int32_t base = 9 + 4 * (kind - 1);
        const FixedName centreName = FixedName::fromText(services()->dropText(ds::readRecordWord(row, base)));
        float centre[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        if (!services()->namedPosition(centreName, centre)) {
            reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                             "ブロック<%s>の落し物の中心<%s>が位置テーブルにありません", block.c_str(),
                             centreName.c_str());
            // An unknown centre costs only this drop; the remaining ones are still drawn.
            continue;
        }
        centre[3] = 1.0f;
        FieldPosSearch* s =
            requestSearch(centre, ds::readRecordFloat(row, base + 1),
                          FixedName::fromText(services()->dropText(ds::readRecordWord(row, base + 2))), false);
        if (s == nullptr) continue;
        // These fields are set after the request because requestSearch clears them.
        s->block = block;
        s->count = count;
        s->draw = draw;
        s->marker = centreName;
    }
}

void FieldItemDropManager::dropInDeathZone(const FixedName& zone) {
    std::int32_t count = services()->deathZoneCount(zone);
    if (count >= 6) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "ヴェルナ落し物数の判定スクリプト<scm_dz_tre>はまだ未実装？(num=%d)", count);
        // A count of 6 or more is taken as a faulty script result and becomes 1, not the maximum.
        // With 0 or less the loop below does not run.
        count = 1;
    }
    for (std::int32_t d = 0; d < count; ++d) {
        float centre[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        float radius = 0.0f;
        if (!services()->deathZone(zone, centre, &radius)) {
            reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner, "デスゾーン<%s>が見つかりません",
                             zone.c_str());
            // Every round asks for the same zone, so one failed lookup ends the whole call.
            return;
        }
        centre[3] = 1.0f;
        FieldPosSearch* s =
            requestSearch(centre, unitRandom(services()) * radius * 0.8f, FixedName::fromText("search_dz_seed"), true);
        if (s == nullptr) continue;
        s->block = zone;
        s->marker = FixedName{};
        s->count = count;
        s->draw = 0;
    }
}

// Closes the gap in the running list, so the search after the finished one now sits at the same
// index. update relies on this.
void FieldItemDropManager::finish(std::int32_t index) {
    FieldPosSearch* s = running_[index];
    for (std::int32_t i = index + 1; i < runningCount_; ++i) running_[i - 1] = running_[i];
    --runningCount_;
    s->started = false;
    free_[freeCount_++] = s;
}

// A search takes at least two updates: one starts it and a later one asks for the result. While
// scene flag 17 is set nothing starts or finishes, and the requests stay queued.
void FieldItemDropManager::update() {
    if (services()->sceneFlag17()) return;
    // The index advances only for searches that stay in the list. After finish the next search has
    // moved into slot i, and a step here would skip it.
    for (std::int32_t i = 0; i < runningCount_;) {
        FieldPosSearch* s = running_[i];
        if (!s->started) {
            // A random angle over the full circle gives a horizontal direction of length 1; angle
            // 0 points along +x and a quarter turn along -z.
            const float angle = unitRandom(services()) * 6.2831853f;
            const float direction[4] = {std::cos(angle), 0.0f, -std::sin(angle), 0.0f};
            services()->startPathSearch(s->name, s->centre, s->range, direction);
            s->started = true;
            ++i;
            continue;
        }
        float point[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const std::int32_t status = services()->queryPathSearch(s->name, point);
        if (status == IFieldItemDropServices::kRunning) {
            ++i;
            continue;
        }
        if (status == IFieldItemDropServices::kFound) {
            if (dropPositionFree(point)) {
                // The second flag marks a drop that came from a death zone.
                placeDrop(record(point, s->item, 0, s->deathZone ? 1 : 0));
                if (debug::LoadViewer::ItemDrop* log = debug::LoadViewer::ItemDrop::instance())
                    log->addLog(s->block.c_str(), s->count, s->marker.c_str()[0] != '\0' ? s->marker.c_str() : "--",
                                s->range, point[0], point[1], point[2], s->draw);
            } else
                reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                                 "座標(%f, %f, %f)付近1m以内に落し物がすでにあるのでキャンセルした！", point[0],
                                 point[1], point[2]);
        } else if (s->deathZone) {
            reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                             "ヴェルナ落し物生成するとき、座標(%f, %f, %f)から<range = %f>の経路ノード探索が失敗しました。今回は落とさない",
                             s->centre[0], s->centre[1], s->centre[2], s->range);
        } else {
            reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                             "落し物生成するとき、座標(%f, %f, %f)から<range = %f>の経路ノード探索が失敗しました！",
                             s->centre[0], s->centre[1], s->centre[2], s->range);
        }
        // Every outcome except still running ends here, including a failed search and an occupied
        // position, so the search always returns to the pool and is not retried.
        finish(i);
    }
}

void FieldItemDropManager::dropRareItem(const float position[4], const FixedName& item, std::int32_t firstFlag,
                                        std::int32_t secondFlag) {
    // The ray starts 0.1 above the item, so ground at exactly its height is still hit, and ends 5
    // below. If nothing is hit, the item stays at its given position.
    const float from[3] = {position[0], position[1] + 0.1f, position[2]};
    const float to[3] = {position[0], position[1] - 5.0f, position[2]};
    float point[4] = {position[0], position[1], position[2], 1.0f};
    float hit[3];
    if (services()->raycast(from, to, 2, hit)) {
        for (int i = 0; i < 3; ++i) point[i] = hit[i];
    }
    float second[3];
    // The hit of the second mask replaces the point only if it lies above it and below the ray's
    // start. For an item at height 10 with a first hit at 9, a second hit at 9.4 wins and one at
    // 8.5 is ignored.
    if (services()->raycast(from, to, 2048, second) && second[1] < from[1] && second[1] > point[1]) {
        for (int i = 0; i < 3; ++i) point[i] = second[i];
    }
    placeDrop(record(point, item, firstFlag, secondFlag));
    if (debug::LoadViewer::ItemDrop* log = debug::LoadViewer::ItemDrop::instance())
        log->addLog("btl_rare", 1, "--", 0.0f, point[0], point[1], point[2], 0);
}

void FieldItemDropManager::markDeathZoneDrop() { lastDrop_ = FieldWorldTimerManager::instance().currentTime(); }

std::int32_t FieldItemDropManager::minutesSinceDeathZoneDrop() {
    const WorldTime now = FieldWorldTimerManager::instance().currentTime();
    // A stored time later than the clock would give a negative interval, so it is reported and
    // counts as 0 minutes.
    if (lastDrop_ > now) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "ヴェルナ落し物インターバルのタイムスタンプが現在時刻より大きいですよ！？");
        return 0;
    }
    const WorldTime d = now - lastDrop_;
    // Parts below a minute are dropped: 1 day, 2 hours and 5 minutes give 1440 + 120 + 5 = 1565.
    return std::int32_t(WorldTime::getDay(d) * 1440 + WorldTime::getHour(d) * 60 + WorldTime::getMinute(d));
}

// Accepts exactly kSuspendSize bytes. Null or another size resets the time to 0 and returns false,
// so no older value survives a bad load.
bool FieldItemDropManager::readSuspendBytes(const std::uint8_t* bytes, std::int32_t size) {
    if (bytes == nullptr || size != kSuspendSize) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "落し物のサスペンドデータが壊れています (%d bytes)", size);
        lastDrop_ = WorldTime(0);
        return false;
    }
    std::uint64_t v = 0;
    // The first byte is the highest, independent of the machine's byte order: six zero bytes
    // followed by 0x01 and 0x2C give 300 ticks.
    for (std::int32_t i = 0; i < 8; ++i) v = v << 8 | bytes[i];
    lastDrop_ = WorldTime(std::int64_t(v));
    return true;
}

void FieldItemDropManager::writeSuspendBytes(std::uint8_t out[kSuspendSize]) const {
    const std::uint64_t v = std::uint64_t(lastDrop_.ticks);
    // Mirrors readSuspendBytes: the shift runs from 56 for the first byte down to 0 for the last.
    // Both sides must change together or saved times no longer load.
    for (std::int32_t i = 0; i < 8; ++i) out[i] = std::uint8_t(v >> (56 - 8 * i));
}

void FieldItemDropManager::readSuspendData(Gf::SaveDataSerializer& serializer) {
    std::uint8_t bytes[kSuspendSize];
    const std::int32_t read = readFixedSuspendSection(serializer, bytes, kSuspendSize);
    // After a short read the buffer is not fully filled, so null is passed instead and the time is
    // reset rather than decoded from it.
    readSuspendBytes(read == kSuspendSize ? bytes : nullptr, read);
}

void FieldItemDropManager::writeSuspendData(Gf::SaveDataSerializer& serializer) {
    std::uint8_t bytes[kSuspendSize];
    writeSuspendBytes(bytes);
    serializer.write(bytes, kSuspendSize);
}

}  // namespace vireo::field
