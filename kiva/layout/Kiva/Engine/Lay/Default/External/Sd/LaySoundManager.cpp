/*
 * Passes layout sound requests on to the engine's sound system: one-shots go to free functions,
 * page and object work goes through a page controller made for each call, and calls on the layout
 * bridge itself run under the global sound lock. A page must exist before sounds can be added to
 * it. AddLayoutSound checks a record placed in layout data, copies it, moves its points by the
 * request's matrix, stamps the bank id and hands the copy to AddSoundObject.
 */
#include <Kiva/Engine/Lay/Calyra/Layout/SEBaseObject.h>
#include <Kiva/Engine/Lay/Default/External/Sd/LaySoundManager.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Sd/Driver/SoundResourceNode.h>
#include <Kiva/Engine/Sd/Layout/SoundLayoutManager.h>
#include <Kiva/Engine/Sd/SoundSystem.h>

#include <plat/os/Sync.h>

#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Lay::Default::External::Sd {

namespace {

namespace SL = ::Varn::Kiva::Engine::Sd::Layout;

// Holds the global sound lock for one scope, so early returns release it too. Copying is deleted
// because a copy would leave the lock a second time.
class Guard {
public:
    Guard() { ::Varn::Kiva::Engine::Sd::SoundSystem::GetGlobalLock().Enter(); }
    ~Guard() { ::Varn::Kiva::Engine::Sd::SoundSystem::GetGlobalLock().Leave(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

SL::LayoutPageController Page(std::int32_t page) { return SL::LayoutPageController(SL::GetSoundLayoutManager(), page); }

// Size of the buffer AddLayoutSound builds in; the size reported for a kind must not exceed it,
// and the count byte at 324 must lie inside it.
constexpr std::uint32_t kLargestRecord = 336;
constexpr std::uint32_t kPointsAt = 32;
constexpr std::uint32_t kKind6CountAt = 324;
constexpr std::uint32_t kKind6MostPoints = 16;

// Points moved into world space by kind (kinds 1, 2 and 10 have none).
std::uint32_t PointCount(std::uint32_t kind, const std::uint8_t* record) {
    switch (kind) {
        case 3:
        case 4:
            return 1;
        case 5:
            return 2;
        case 6:
            // The count comes from layout data and is capped: 5 stays 5, 200 becomes 16. Sixteen
            // points end at 32 + 16 * 16 = 288, short of the count byte at 324, while 200 would
            // run far past the buffer.
            return record[kKind6CountAt] < kKind6MostPoints ? record[kKind6CountAt] : kKind6MostPoints;
        case 7:
        case 8:
        case 9:
        case 11:
            return 4;
        default:
            return 0;
    }
}

const char* KindLine(std::uint32_t kind) {
    switch (kind) {
        case 8:
            return "[lay]board obstruction ------------------------------------------\n";
        case 9:
            return "[lay]box obstruction ------------------------------------------\n";
        case 11:
            return "[lay]box ext controller ------------------------------------------\n";
        default:
            return nullptr;
    }
}

// Lowest byte first whatever the host's order: 0x12345678 is stored as 78 56 34 12.
void PutU32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(v >> (8 * i));
}
float GetF32(const std::uint8_t* at) {
    float f;
    std::memcpy(&f, at, 4);
    return f;
}
void PutF32(std::uint8_t* at, float f) { std::memcpy(at, &f, 4); }

}  // namespace

std::uint32_t LaySoundManager::PlayOneShot(std::uint32_t firstId, std::int32_t secondId, float parameter,
                                           const float position[4]) {
    return ::Varn::Kiva::Engine::Sd::PlayOneShotSound(firstId, secondId, parameter, position);
}
void LaySoundManager::StopOneShot(std::uint32_t handle) { ::Varn::Kiva::Engine::Sd::StopOneShotSound(handle); }
void LaySoundManager::SetOneShotValue(std::uint32_t handle, float value) {
    ::Varn::Kiva::Engine::Sd::SetOneShotSoundValue(handle, value);
}

void LaySoundManager::SetObjectValues(std::int32_t page, std::int32_t object, float a, float b) {
    Page(page).SetObjectValues(object, a, b);
}
void LaySoundManager::EnableObject(std::int32_t page, std::int32_t object) { Page(page).SetObjectSwitch(object, 1); }
void LaySoundManager::DisableObject(std::int32_t page, std::int32_t object) {
    Page(page).SetObjectSwitch(object, 0);
}

void LaySoundManager::SetManagerParameters(std::uint32_t a, std::uint32_t b, float c, float d) {
    Guard guard;
    if (SL::LayoutBridge* m = SL::GetSoundLayoutManager()) m->SetParameters(std::int32_t(a), std::int32_t(b), c, d);
}

bool LaySoundManager::QueryManagerState() {
    Guard guard;
    // Without a bridge the state reads as false.
    SL::LayoutBridge* m = SL::GetSoundLayoutManager();
    return m && m->QueryState();
}

bool LaySoundManager::CreatePageWithNumber(std::int32_t number) {
    SL::LayoutBridge* m = SL::GetSoundLayoutManager();
    if (!m) return false;
    {
        Guard guard;
        // A negative answer means no page was made, so the switch below is skipped.
        if (m->CreatePage(number) < 0) return false;
    }
    Page(number).Switch(1, -1);
    return true;
}

std::int32_t LaySoundManager::CreatePage() {
    SL::LayoutBridge* m = SL::GetSoundLayoutManager();
    if (!m) return -1;
    // Steps over numbers already in use, including those taken through CreatePageWithNumber. With
    // the counter at 5 and pages 5 and 6 present, page 7 is made and the counter is left at 8.
    while (Page(nextPageNumber_).Exists()) {
        ++nextPageNumber_;
        if (nextPageNumber_ < 0) return -1;
    }
    const std::int32_t number = nextPageNumber_++;
    std::int32_t answer;
    {
        Guard guard;
        answer = m->CreatePage(number);
    }
    Page(number).Switch(1, -1);
    return answer;
}

void LaySoundManager::DeletePage(std::int32_t page) {
    // Page 0 is never deleted through here; the request is silently ignored.
    if (page == 0) return;
    Guard guard;
    if (SL::LayoutBridge* m = SL::GetSoundLayoutManager()) m->DeletePage(page);
}

bool LaySoundManager::PageExists(std::int32_t page) { return Page(page).Exists(); }

std::int32_t LaySoundManager::AddLayoutSound(std::uint32_t kind, const CE::SoundObjectRequest* request,
                                             Calyra::Layout::ISEBaseObject* source,
                                             const Calyra::Layout::ChunkView& chunk, std::uint32_t record) {
    // Kinds 8 to 11 take the obstruction bank and ignore the source; other kinds take the source's
    // resource id, or 0 without a source.
    const std::uint32_t id = kind >= 8 && kind <= 11 ? std::uint32_t(GetObstructionBank())
                             : source                ? source->GetSoundResourceId()
                                                     : 0;
    if (IsInvalidBank(id)) return -1;
    if (kind == 10) return -1;
    const std::uint32_t size = ::Varn::Kiva::Engine::Sd::Layout::GetSoundObjectRecordSize(kind);
    // Size 0 marks a kind with no record layout; it is logged and refused before anything is read
    // from the chunk.
    if (size == 0) {
        EngineLog("[Lay][Sd] 処理できないタイプのサウンドタイプがきたので失敗\n", 2);
        return -1;
    }
    // The placed record is layout data: it must lie inside its chunk.
    const std::uint8_t* placed = chunk.At(record, size);
    if (!placed || !request) {
        char line[160];
        std::snprintf(line, sizeof line, "[Lay][Sd] sound record of kind %u (%u bytes) at %u does not fit its layout\n",
                      kind, size, record);
        EngineLog(line, 2);
        return -1;
    }
    alignas(16) std::uint8_t built[kLargestRecord] = {};
    built[0] = std::uint8_t(size), built[1] = std::uint8_t(size >> 8), built[2] = std::uint8_t(kind);
    for (std::uint32_t i = 0; i < 4; ++i) PutF32(built + 16 + 4 * i, 1.0f);
    // The points are changed in a copy because the placed record is read-only layout data, which
    // can then be added again with another matrix.
    std::memcpy(built, placed, size);
    // Counted only after the copy, since kind 6 reads its count from the record itself.
    const std::uint32_t points = PointCount(kind, built);
    for (std::uint32_t i = 0; i < points; ++i) {
        // Points are four floats, 16 bytes apart: for kind 7 they start at 32, 48, 64 and 80.
        std::uint8_t* p = built + kPointsAt + 16 * i;
        const Math::Vector v(GetF32(p), GetF32(p + 4), GetF32(p + 8), GetF32(p + 12));
        Math::Vector out;
        request->matrix.transformVector(out, v);
        PutF32(p, out.x), PutF32(p + 4, out.y), PutF32(p + 8, out.z), PutF32(p + 12, out.w);
    }
    // Written after the copy, which would otherwise overwrite bytes 8 to 11 with the placed
    // record's own.
    PutU32(built + 8, id);
    // Still -1 when the page does not exist; the kind's log line is written either way.
    const std::int32_t object = AddSoundObject(request->page, built);
    if (const char* line = KindLine(kind)) EngineLog(line, 2);
    return object;
}

std::int32_t LaySoundManager::AddSoundObject(std::int32_t page, const void* record) {
    SL::LayoutPageController controller = Page(page);
    if (!controller.Exists()) return -1;
    // A serial is used up only once the page is known to exist.
    return controller.AddObject(record, nextObjectSerial_++, 1);
}

// The -1 of a failed add must not be passed as the object: it would make the same call as
// RemoveAllSoundObjects and clear the page.
void LaySoundManager::RemoveSoundObject(std::int32_t page, std::int32_t object) { Page(page).RemoveObject(object, 0); }
void LaySoundManager::RemoveAllSoundObjects(std::int32_t page) { Page(page).RemoveObject(-1, 0); }
void LaySoundManager::SetObjectPosition(std::int32_t page, std::int32_t object, const float position[4]) {
    Page(page).SetObjectPosition(object, position);
}
bool LaySoundManager::IsObjectPlaying(std::int32_t page, std::int32_t object) {
    return Page(page).IsObjectPlaying(object);
}

std::uint32_t LaySoundManager::Forward(::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* node) {
    // The cast gives null for a null node or one of another type, and both answer 0, the id
    // AddLayoutSound uses when it has no source.
    auto* sound = dynamic_cast<::Varn::Kiva::Engine::Sd::Driver::SoundResourceNode*>(node);
    return sound ? sound->GetBankId() : 0;
}

}  // namespace Varn::Kiva::Engine::Lay::Default::External::Sd
