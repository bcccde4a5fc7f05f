/*
 * Chooses and allocates the game object that stands for one engine layout instance.
 * createInstanceObject switches on the base object's type; for markers, trigger boxes and
 * collision boxes it then reads a kind from the base object's parameter record and hands it to the
 * matching create function, whose switch picks the class. The caller's info record passes
 * unchanged into the constructors that take it, and findInstanceInfo locates such a record from an
 * instance's user data. A type or kind outside the switches ends as a plain
 * VireoLayoutInstanceObject carrying a kind number. No state is kept between calls.
 */
#include "app/common/scene/layout/VireoLayoutObjectFactory.h"

#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <app/common/scene/layout/AttributeInstanceObject.h>
#include <app/common/scene/layout/CollisionBoxInstanceObject.h>
#include <app/common/scene/layout/TriggerBoxInstanceObject.h>
#include <app/common/scene/layout/VireoCubeMapBoxInstance.h>
#include <app/common/scene/layout/VireoLayoutBaseObjects.h>

#include <new>

namespace vireo::scene::Layout {

namespace {

using Made = VireoLayoutObjectFactory::Made;
using EngineInstance = VireoLayoutObjectFactory::EngineInstance;

// Values of the base object's GetType() that get their own treatment; any other type becomes a
// plain object of kind 0.
constexpr std::int32_t kTypeBgChip = 1;
constexpr std::int32_t kTypeBgParts = 2;
constexpr std::int32_t kTypeMarker = 5;
constexpr std::int32_t kTypeSoundEffect = 6;
constexpr std::int32_t kTypeTriggerBox = 8;
constexpr std::int32_t kTypeCollisionBox = 9;
constexpr std::int32_t kTypeAttribute = 11;
constexpr std::int32_t kTypeEffect = 15;
constexpr std::int32_t kTypeCubeMapBox = 17;

template <class T, class... Args>
Made make(Args&&... args) {
    // A failed allocation places nothing; the caller hears null.
    return Made(new (std::nothrow) T(std::forward<Args>(args)...));
}

Made plain(EngineInstance* instance, std::int32_t kind) {
    return make<VireoLayoutInstanceObject>(instance, kind);
}

// Reverses the four bytes, so a kind stored in the other byte order becomes readable: 0x07000000
// gives 7. The shifts work on the unsigned value, since a right shift of a negative one would drag
// the sign bit along.
std::int32_t swapped(std::int32_t kind) {
    const auto v = static_cast<std::uint32_t>(kind);
    return static_cast<std::int32_t>((v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24));
}

}  // namespace

// Takes two steps, from the instance's user data to a record and from that record's first word to
// the info; offset 0 means none at either step. A check that fails gives an empty GameRecord.
GameRecord VireoLayoutObjectFactory::findInstanceInfo(EngineInstance* instance) {
    if (!instance) return {};
    const std::uint32_t record = instance->GetUserDataBinary();
    const auto& chunk = instance->GetChunk();
    if (!record || !chunk.At(record, 4)) return {};
    const std::uint32_t info = chunk.Pointer(record);
    if (!info || !chunk.At(info, 1)) return {};
    // A view into the chunk's own bytes, not a copy, so it is good only as long as the chunk. The
    // length runs to the chunk's end and is not the info's own size: offset 960 in a chunk of 1000
    // bytes gives 40. The check above keeps info below the length, so the subtraction cannot wrap.
    return GameRecord{const_cast<std::uint8_t*>(chunk.Base()) + info, chunk.Length() - info};
}

bool VireoLayoutObjectFactory::hasBaseObjectParam(EngineInstance* instance) {
    return instance && findGameParamRecord(instance->GetBaseObject()).present();
}

// The -1 covers both a null instance and a missing parameter record; a caller with a different
// answer for a missing record asks hasBaseObjectParam first.
std::int32_t VireoLayoutObjectFactory::readParamKind(EngineInstance* instance) {
    if (!instance) return -1;
    const GameRecord r = findGameParamRecord(instance->GetBaseObject());
    return r.present() ? baseObjectParamKind(r) : -1;
}

// The kind is tried as stored, then byte-swapped once if no case matches; retrySwapped is false on
// the second pass, which ends the recursion. For 0x05000000 the default swaps to 5 and makes a
// PositionMarkerInstanceObject. If neither form matches, the plain object carries the swapped
// value: 40 ends as 0x28000000.
Made VireoLayoutObjectFactory::createPositionMarkerInstance(EngineInstance* instance, GameRecord info,
                                                            std::int32_t kind, bool retrySwapped) {
    switch (kind) {
        case 0: return make<PcEntryMarkerInstanceObject>(instance, info);
        case 1: return make<EnemyEntryMarkerInstanceObject>(instance, info);
        case 2: return make<ObjectEntryMarkerInstanceObject>(instance, info);
        case 3: return make<NpcEntryMarkerInstanceObject>(instance, info);
        case 4: return make<BattlePositionMarkerInstanceObject>(instance, info);
        case 5: return make<PositionMarkerInstanceObject>(instance, info);
        case 6: return make<HomePositionMarkerInstanceObject>(instance, info);
        case 7: return make<PartyCharaEntryMarkerInstanceObject>(instance, info);
        case 8: return make<AirPathMarkerInstanceObject>(instance, info);
        case 9: return make<FieldRouteMarkerInstanceObject>(instance, info);
        case 10: return make<KeyFrameMarkerInstanceObject>(instance, info);
        // 11 (auto-encount) and 12 (action circle) carry no game behaviour.
        case 11:
        case 12: return plain(instance, kind);
        case 13: return make<InterestMarkerInstanceObject>(instance, info);
        case 14: return make<GeneralMarkerInstanceObject>(instance, info);
        case 15: return make<FaObjectMarkerInstanceObject>(instance, info);
        default:
            return retrySwapped ? createPositionMarkerInstance(instance, info, swapped(kind), false)
                                : plain(instance, kind);
    }
}

// The listed kinds all fit in one byte, so the swapped form of a kind from 1 to 28 is at least
// 0x01000000 and cannot be mistaken for another case.
Made VireoLayoutObjectFactory::createTriggerBoxInstance(EngineInstance* instance, GameRecord info,
                                                        std::int32_t kind, bool retrySwapped) {
    switch (kind) {
        case 0: return make<TriggerBoxInstanceObject>(instance, info);
        case 1: return make<ScriptBoxInstanceObject>(instance, info);
        // To the caller this null looks the same as a failed allocation. 0x02000000 reaches this
        // case too, through the swapped retry.
        case 2: return nullptr;  // "Tri:AC" is no valid kind: no object
        case 3: return make<SpaceBoxInstanceObject>(instance, info);
        case 4: return make<TerritoryBoxInstanceObject>(instance, info);
        case 5: return make<AreaActivateBoxInstanceObject>(instance, info);
        case 6: return make<CameraChangeBoxInstanceObject>(instance, info);
        case 7: return make<ZoneJumpBoxInstanceObject>(instance, info);
        case 8: return make<MapLoadBoxInstanceObject>(instance, info);
        case 9: return make<JumpBoxInstanceObject>(instance, info);
        case 10: return make<EventPriorReadBoxInstanceObject>(instance, info);
        case 11: return make<EventStartBoxInstanceObject>(instance, info);
        case 12: return make<CharaReadChangeBoxInstanceObject>(instance, info);
        case 13: return make<EventScriptBoxInstanceObject>(instance, info);
        case 14: return make<JumpManagementBoxInstanceObject>(instance, info);
        case 15: return make<TreasureBoxInstanceObject>(instance, info);
        case 16: return make<SavePointBoxInstanceObject>(instance, info);
        case 17: return make<TriggerGateBoxInstanceObject>(instance, info);
        case 18: return make<TerritoryGateBoxInstanceObject>(instance, info);
        case 19: return make<ActionCinemaBoxInstanceObject>(instance, info);
        case 20: return make<AutoDoorBoxInstanceObject>(instance, info);
        case 21: return make<MissionBoxInstanceObject>(instance, info);
        case 22: return make<EventStartVolumeBoxInstanceObject>(instance, info);
        case 23: return make<RailCameraSwitchBoxInstanceObject>(instance, info);
        case 24: return make<MapAreaInformationBoxInstanceObject>(instance, info);
        case 25: return make<MiniGameBoxInstanceObject>(instance, info);
        case 26: return make<AnnalisGateBoxInstanceObject>(instance, info);
        case 27: return make<TelepoStoneBoxInstanceObject>(instance, info);
        case 28: return make<LiveCameraBoxInstanceObject>(instance, info);
        default:
            return retrySwapped ? createTriggerBoxInstance(instance, info, swapped(kind), false)
                                : plain(instance, kind);
    }
}

// An unlisted kind gives a plain object here, unlike a missing parameter record, which
// createInstanceObject turns into a camera block box without calling this.
Made VireoLayoutObjectFactory::createCollisionBoxInstance(EngineInstance* instance, GameRecord info,
                                                          std::int32_t kind, bool retrySwapped) {
    switch (kind) {
        case 0: return make<CameraBlockCollisionBoxInstanceObject>(instance, info);
        case 1: return make<SyncCollisionBoxInstanceObject>(instance, info);
        case 2: return make<AllSyncCollisionBoxInstanceObject>(instance, info);
        case 3: return make<MapCollisionBoxInstanceObject>(instance, info);
        default:
            return retrySwapped ? createCollisionBoxInstance(instance, info, swapped(kind), false)
                                : plain(instance, kind);
    }
}

Made VireoLayoutObjectFactory::createInstanceObject(EngineInstance* instance, GameRecord info) {
    if (!instance) return nullptr;
    auto* base = instance->GetBaseObject();
    if (!base) return plain(instance, 0);
    switch (base->GetType()) {
        case kTypeMarker:
            // A marker or trigger box without a parameter record has no kind: plain.
            if (!hasBaseObjectParam(instance)) return plain(instance, 0);
            return createPositionMarkerInstance(instance, info, readParamKind(instance), true);
        case kTypeTriggerBox:
            if (!hasBaseObjectParam(instance)) return plain(instance, 0);
            return createTriggerBoxInstance(instance, info, readParamKind(instance), true);
        case kTypeCollisionBox:
            // The same class as kind 0, not a plain object as for markers and trigger boxes.
            if (!hasBaseObjectParam(instance)) return make<CameraBlockCollisionBoxInstanceObject>(instance, info);
            return createCollisionBoxInstance(instance, info, readParamKind(instance), true);
        case kTypeSoundEffect: return make<SEInstanceObject>(instance);
        case kTypeAttribute: return make<AttributeInstanceObjectBase>(instance, info);
        case kTypeEffect: return make<VireoVFXInstanceObject>(instance, info);
        case kTypeCubeMapBox: return make<VireoCubeMapBoxInstance>(instance);
        // Needs no hasBaseObjectParam check: readParamKind's -1 goes straight into the plain
        // object and stays distinct from a stored 0. The kind is used as stored, with no swapped
        // retry.
        case kTypeBgChip:
        case kTypeBgParts: {
            // A background model's kind is the map block it belongs to: the block manager finds
            // a block's models by it. Without a parameter record it belongs to none.
            return plain(instance, readParamKind(instance));
        }
        default: return plain(instance, 0);
    }
}

}  // namespace vireo::scene::Layout
