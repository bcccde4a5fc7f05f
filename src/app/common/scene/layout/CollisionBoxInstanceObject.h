// Placed collision boxes (base type 9) of four kinds: camera block, box sync, all sync and map
// collision. Their collision is the layout engine's; the game classes answer the queries the
// scene data sheet and the camera ask. A collision box keeps its instance info, whose flags
// word at 32 is converted once at set-up.
#pragma once
#include <app/common/scene/layout/LayoutInfoConvert.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>

#include <cstdint>

namespace vireo::scene::Layout {

class CollisionBoxInstanceObjectBase : public VireoLayoutInstanceObject {
public:
    static constexpr std::uint32_t kInfoSize = 96;
    static constexpr std::uint32_t kBaseParamSize = 68;
    static constexpr std::size_t kFlagsOffset = 32;

    CollisionBoxInstanceObjectBase(EngineInstance* instance, std::int32_t kind, GameRecord info)
        : VireoLayoutInstanceObject(instance, kind), info_(info) {}

    // Converts the flags word of the info (kinds 0-3); false when the info is missing or too
    // short (reported by the conversion).
    bool prepareInfo() override;
    bool queryTriggerFlagA() const override { return false; }
    // True when the base object's collision type (its record byte 18) is 1, 2 or 11; false
    // without a base object.
    bool queryTriggerFlagB() const override;
    bool queryTriggerFlagC() const override { return true; }
    std::uint32_t getInstanceInfoSize() const override { return kInfoSize; }
    std::uint32_t getBaseParamSize() const override { return kBaseParamSize; }
    // The converted flags word; null without info.
    const std::uint32_t* getInfoFlags() const override;
    const GameRecord& instanceInfo() const { return info_; }

private:
    GameRecord info_;
};

class CameraBlockCollisionBoxInstanceObject : public CollisionBoxInstanceObjectBase {
public:
    CameraBlockCollisionBoxInstanceObject(EngineInstance* instance, GameRecord info)
        : CollisionBoxInstanceObjectBase(instance, 0, info) {}
    bool queryTriggerFlagA() const override { return true; }
};

// Box sync: its collision part starts switched off.
class SyncCollisionBoxInstanceObject : public CollisionBoxInstanceObjectBase {
public:
    SyncCollisionBoxInstanceObject(EngineInstance* instance, GameRecord info)
        : CollisionBoxInstanceObjectBase(instance, 1, info) {}
    bool queryTriggerFlagB() const override { return false; }
    // The info's set-up, then the collision part off.
    bool initialize() override;
};

class AllSyncCollisionBoxInstanceObject : public CollisionBoxInstanceObjectBase {
public:
    AllSyncCollisionBoxInstanceObject(EngineInstance* instance, GameRecord info)
        : CollisionBoxInstanceObjectBase(instance, 2, info) {}
};

class MapCollisionBoxInstanceObject : public CollisionBoxInstanceObjectBase {
public:
    MapCollisionBoxInstanceObject(EngineInstance* instance, GameRecord info)
        : CollisionBoxInstanceObjectBase(instance, 3, info) {}
};

// A placed effect (base type 15): the effect manager plays it under the instance's id. Its
// info's words at 32 and 36 are converted at set-up. Switching it off lets the effect leave
// its loop and end; switching it on replays an ended effect and plays it otherwise (queued
// for the manager's update; without a manager nothing is queued, said once).
class VireoVFXInstanceObject : public VireoLayoutInstanceObject {
public:
    static constexpr std::uint32_t kStartsOff = 1u << 1;  // info flags bit: starts switched off

    VireoVFXInstanceObject(EngineInstance* instance, GameRecord info)
        : VireoLayoutInstanceObject(instance, 0), info_(info) {}
    // The info's words; an effect whose flags have kStartsOff starts disabled (the bit alone:
    // nothing is played or stopped yet).
    bool initialize() override;
    bool prepareInfo() override;
    // The converted flags word at 32; null without info.
    const std::uint32_t* getInfoFlags() const override;
    const GameRecord& instanceInfo() const { return info_; }

protected:
    void onEnabledChanged() override;

private:
    GameRecord info_;
};

}  // namespace vireo::scene::Layout
