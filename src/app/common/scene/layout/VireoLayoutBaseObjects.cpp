// The game's base objects: the set-up of their game parameter records, the territory info of
// territory boxes, the effects' attribute test and the creators.
#include "app/common/scene/layout/VireoLayoutBaseObjects.h"

#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>
#include <app/common/scene/layout/VireoLayoutManager.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::scene::Layout {

namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;

namespace {

constexpr const char* kReportFile = "src/app/common/scene/layout/VireoLayoutBaseObjects";
constexpr std::uint32_t kRoleSubtype = 9;
constexpr std::uint32_t kRolePlanner = 18;

}  // namespace

// Follows two pointers: the word at 24 of the engine's record leads to a slot, and the slot's
// first word leads to the game record. A zero or unreadable step gives a missing record, which
// callers test with present().
GameRecord findGameParamRecord(Engine::ILayoutBaseObject* base) {
    if (!base) return {};
    const Engine::ChunkView& chunk = base->GetChunk();
    // Read from the record itself: some engine classes answer no parameter data.
    const std::uint32_t at = base->GetData();
    const std::uint32_t slot = at && chunk.At(at, 28) ? chunk.Pointer(at + 24) : 0;
    const std::uint32_t record = slot ? chunk.Pointer(slot) : 0;
    if (!record || !chunk.At(record, 1)) return {};
    // The layout data is the loaded image, converted in place.
    auto* data = const_cast<std::uint8_t*>(chunk.Base()) + record;
    // The size is what remains of the chunk after the record's start, not the record's own length.
    // It bounds reads but doesn't tell where the record ends.
    return GameRecord{data, chunk.Length() - record};
}

std::int32_t getGameParamKind(Engine::ILayoutBaseObject* base) {
    const GameRecord r = findGameParamRecord(base);
    return r.present() ? baseObjectParamKind(r) : -1;
}

// ---- Territory info ----

void VireoTriggerBoxInfoTerritory::allocateItems() {
    // Replaces the old array with one of count_ null entries, so count_ has to be set first. The
    // array is owned here; the items it points to are not deleted with it.
    delete[] items_;
    items_ = count_ > 0 ? new void*[static_cast<std::size_t>(count_)]() : nullptr;
}

void VireoTriggerBoxInfoTerritory::clearItems() {
    delete[] items_;
    items_ = nullptr;
    count_ = 0;
}

// An index outside 0..count_-1, or a call before allocateItems has made the array, ends in fatal;
// getItem keeps the same rule.
void VireoTriggerBoxInfoTerritory::setItem(std::int32_t index, void* item) {
    if (index < 0 || index >= count_ || !items_)
        plat::os::fatal("[TriggerBox] territory item %d of %d", index, static_cast<int>(count_));
    items_[index] = item;
}

void* VireoTriggerBoxInfoTerritory::getItem(std::int32_t index) const {
    if (index < 0 || index >= count_ || !items_)
        plat::os::fatal("[TriggerBox] territory item %d of %d", index, static_cast<int>(count_));
    return items_[index];
}

// A full table gives kLinkCount, one past the last index, which addLink takes as its sign to
// refuse.
std::int32_t VireoTriggerBoxInfoTerritory::findFreeLink() const {
    for (std::int32_t i = 0; i < kLinkCount; ++i)
        if (links_[i] == kFreeLink) return i;
    return kLinkCount;
}

bool VireoTriggerBoxInfoTerritory::addLink(std::uint16_t territory) {
    const std::int32_t i = findFreeLink();
    if (i == kLinkCount) return false;
    links_[i] = territory;
    return true;
}

// ---- Trigger boxes ----

void VireoTriggerBoxBaseObject::setTerritoryInfo(VireoTriggerBoxInfoBase* info) {
    // The box owns its info, so the old one is deleted on replacement. Without this test, passing
    // the current info again would delete the object and then keep a pointer to it.
    if (territory_ == info) return;
    delete territory_;
    territory_ = info;
}

void VireoTriggerBoxBaseObject::createTerritoryInfo(std::int32_t kind) {
    if (VireoTriggerBoxInfoTerritory::isTerritoryKind(kind)) setTerritoryInfo(new VireoTriggerBoxInfoTerritory);
}

// Everything from an earlier set-up is dropped first, so each early return leaves the box without
// parameters or territory info. The kind is checked before the conversion, and params_ is set only
// after it succeeds, so a reader of params_ doesn't meet an unconverted record.
void VireoTriggerBoxBaseObject::Setup(const Engine::LayoutSetupContext&) {
    deleteTerritoryInfo();
    params_ = {};
    const GameRecord r = findGameParamRecord(this);
    if (!r.present()) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRolePlanner,
                         "トリガーボックス%sにベースオブジェクトInfoが見つかりません。Infoを修正して下さい企画さん＞", GetId());
        return;
    }
    const std::int32_t kind = baseObjectParamKind(r);
    if (kind > 28 || kind < 0) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleSubtype,
                         "%sというサブタイプ情報のないトリガーボックスが生成されました。", GetId());
        return;
    }
    // Kind 2 names no box at all: the data is wrong, not the program.
    if (kind == 2) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleSubtype,
                         "[TriggerBox] %s names trigger kind 2, which no box has; left without parameters", GetId());
        return;
    }
    if (!convertBaseObjectParam(r, BaseObjectFamily::TriggerBox)) return;  // reported
    params_ = r;
    createTerritoryInfo(kind);
}

// ---- Position markers ----

void VireoPositionMarkerBaseObject::Setup(const Engine::LayoutSetupContext&) {
    params_ = {};
    const GameRecord r = findGameParamRecord(this);
    if (!r.present()) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRolePlanner,
                         "ポジションマーカー%sにベースオブジェクトInfoが見つかりません。Infoを修正して下さい企画さん＞", GetId());
        return;
    }
    const std::int32_t kind = baseObjectParamKind(r);
    if (kind >= 16) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleSubtype,
                         "[PositionMarker] %s names marker kind %d, past the last (15); left without parameters",
                         GetId(), kind);
        return;
    }
    // Unlike a kind of 16 or more, a negative kind is only reported; whether the record is kept
    // then depends on the conversion.
    if (kind < 0)
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleSubtype,
                         "%sというサブタイプ情報のないポジションマーカーが生成されました。", GetId());
    if (!convertBaseObjectParam(r, BaseObjectFamily::PositionMarker)) return;
    params_ = r;
}

// ---- Collision boxes ----

void VireoCollisionBoxBaseObject::Setup(const Engine::LayoutSetupContext&) {
    params_ = {};
    const GameRecord r = findGameParamRecord(this);
    // A collision box without a game record is accepted silently, where trigger boxes and position
    // markers report it.
    if (!r.present()) return;
    // A record already marked as converted is taken as it is, so its first word isn't converted a
    // second time. That word, the kind, is the only one converted here.
    bool converted = recordState(r.data) == RecordState::Converted;
    if (!converted) {
        const std::uint32_t offset = 0;
        converted = convertInfoWords(r, &offset, 1);
    }
    if (!converted) return;
    params_ = r;
    // Read after the conversion, since the word has its final byte order only then. A kind outside
    // 0..3 is reported, yet the parameters stay set.
    const auto kind = static_cast<std::int32_t>(readWord(r, 0));
    if (kind < 0 || kind > 3)
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleSubtype,
                         "%sというサブタイプ情報のないコリジョンボックスが生成されました。", GetId());
    if (kind == 1) {
        // Box sync: the engine record's collision type, whatever the layout gave.
        const Engine::ChunkView& chunk = GetChunk();
        // This writes to the engine's own record in the loaded layout data, not to the game
        // record, and is skipped when the byte at 18 lies outside the chunk.
        if (const std::uint8_t* at = chunk.At(GetData() + 18, 1)) *const_cast<std::uint8_t*>(at) = kBoxSyncType;
    }
}

// ---- Effects ----

std::uint16_t VireoVfxBaseObject::getLoopFlag() {
    // Effect records are read byte by byte, high byte first, so they need no conversion in place:
    // bytes 01 02 at 4 give 0x0102, or 258. A record too short for the field gives 0.
    const GameRecord r = findGameParamRecord(this);
    if (!r.present() || r.size < 6) return 0;
    return static_cast<std::uint16_t>(r.data[4] << 8 | r.data[5]);
}

// 0xFFFF in the two bytes at 6 stands for no mask. A missing record or one under 8 bytes counts as
// unmasked too, and isShownInAttribute then shows the effect everywhere.
bool VireoVfxBaseObject::hasAttributeMask() {
    const GameRecord r = findGameParamRecord(this);
    return r.present() && r.size >= 8 && (r.data[6] << 8 | r.data[7]) != 0xFFFF;
}

bool VireoVfxBaseObject::isShownInAttribute(const char* attribute, const VireoLayoutManager* manager) {
    if (!hasAttributeMask()) return true;
    const GameRecord r = findGameParamRecord(this);
    // hasAttributeMask has already proved the record present and at least 8 bytes long, so these
    // reads need no check of their own.
    const std::uint32_t mask = static_cast<std::uint32_t>(r.data[6] << 8 | r.data[7]);
    // One shared bit is enough: mask 0x0006 shows the effect for a wanted 0x0002 and hides it for
    // 0x0001. Without a manager nothing is wanted, so a masked effect is hidden.
    const std::uint32_t wanted = manager ? manager->getAttributeMaskByName(attribute) : 0;
    return (mask & wanted) != 0;
}

// ---- Screen environments and background chips ----

void VireoScreenEnvBaseObject::Setup(const Engine::LayoutSetupContext& context) {
    // The engine's set-up runs first and regardless of the game record; a missing or unconvertible
    // record only leaves params_ empty.
    Engine::ScreenEnvBaseObject::Setup(context);
    params_ = {};
    const GameRecord r = findGameParamRecord(this);
    if (r.present() && convertBaseObjectParam(r, BaseObjectFamily::ScreenEnv)) params_ = r;
}

void VireoBGChipModelBaseObject::Setup(const Engine::LayoutSetupContext& context) {
    Engine::BGChipModelBaseObject::Setup(context);
    params_ = {};
    const GameRecord r = findGameParamRecord(this);
    if (!r.present()) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleSubtype, "BG ベースオブジェクトにVireoばいなりが見つかりません。");
        return;
    }
    // A failed conversion leaves params_ empty, as cleared above, while the engine's part of the
    // set-up stands.
    if (convertBaseObjectParam(r, BaseObjectFamily::BgChip)) params_ = r;
}

// ---- Creators ----

Engine::ILayoutBaseObject* VireoTriggerBoxBaseObjectCreator::CreateBaseObject() {
    return new (Lay::LayTag("Kiva.Lay")) VireoTriggerBoxBaseObject;
}
Engine::ILayoutBaseObject* VireoPositionMarkerBaseObjectCreator::CreateBaseObject() {
    return new (Lay::LayTag("Kiva.Lay")) VireoPositionMarkerBaseObject;
}
Engine::ILayoutBaseObject* VireoCollisionBoxBaseObjectCreator::CreateBaseObject() {
    return new (Lay::LayTag("Kiva.Lay")) VireoCollisionBoxBaseObject;
}
Engine::ILayoutBaseObject* VireoVfxBaseObjectCreator::CreateBaseObject() {
    return new (Lay::LayTag("Kiva.Lay")) VireoVfxBaseObject;
}
Engine::ILayoutBaseObject* VireoScreenEnvBaseObjectCreator::CreateBaseObject() {
    return new (Lay::LayTag("Kiva.Lay")) VireoScreenEnvBaseObject;
}
Engine::ILayoutBaseObject* VireoBGChipBaseObjectCreator::CreateBaseObject() {
    return new (Lay::LayTag("Kiva.Lay")) VireoBGChipModelBaseObject;
}

// The factory is checked before the creators are allocated, so a false return leaves nothing to
// free.
bool registerGameBaseObjectCreators() {
    Engine::ILayoutObjectFactory* factory = Lay::GetLayoutObjectFactory();
    if (!factory) return false;
    Engine::ILayoutBaseObjectCreator* creators[] = {
        new (Lay::LayTag("Kiva.Lay")) VireoTriggerBoxBaseObjectCreator,
        new (Lay::LayTag("Kiva.Lay")) VireoPositionMarkerBaseObjectCreator,
        new (Lay::LayTag("Kiva.Lay")) VireoBGChipBaseObjectCreator,
        new (Lay::LayTag("Kiva.Lay")) VireoCollisionBoxBaseObjectCreator,
        new (Lay::LayTag("Kiva.Lay")) VireoVfxBaseObjectCreator,
        new (Lay::LayTag("Kiva.Lay")) VireoScreenEnvBaseObjectCreator,
    };
    for (Engine::ILayoutBaseObjectCreator* creator : creators) {
        const std::int32_t type = creator->GetType();
        // The factory is searched by type, and a creator already there gives way to the game's. It
        // is unregistered before it is deleted, so the factory doesn't hold a pointer to a freed
        // creator; a second call replaces the first call's creators in the same way.
        if (Engine::ILayoutBaseObjectCreator* old = factory->FindCreator(type)) {
            factory->UnregisterCreator(type);
            delete old;
        }
        factory->RegisterCreator(creator);
    }
    return true;
}

}  // namespace vireo::scene::Layout
