// What the layout manager shares with its pages and their objects, below all three: the
// settings the objects read (LayoutTuning, one per manager, which hands it to every page it
// makes) and the calls the pages and objects make on the manager during a frame
// (ILayoutFrame, which the manager implements). The objects reach the manager only through
// these, so nothing under the manager includes its header.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Sd/Layout/ISoundExtCtrlCallback.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Layout {

using Math::Vector;
class ListenerManager;
class IToolLink;
class SoundObject;

// What the objects ask of the layout manager in a frame; the manager implements it.
class ILayoutFrame {
public:
    virtual ~ILayoutFrame() = default;
    // False when the bus's list holds only better entries, or its AB group a better one.
    virtual bool RegisterCandidate(SoundObject* object, std::uint8_t bus, std::int32_t priority, float volume) = 0;
    virtual float GetAbGroupFactor(std::uint16_t group) const = 0;
    // An obstruction for the running obstruction walk.
    virtual void PushObstructionCandidate(SoundObject* obstruction) = 0;
    // The box obstructions that hold the listener lower volume and filter; false when none
    // does (none exist without a manager that collects them).
    virtual bool InsideObstructionFactors(float& volume, float& filter) {
        (void)volume;
        filter = 1.0f;
        return false;
    }
    // The line from the listener to source through the obstructions; false when it hits none
    // (the outputs then stay 1.0 and 0). On a hit source becomes the first corner or wall.
    virtual bool ObstructionWalk(Vector& source, float& detourVolume, float& filter, Vector& firstHit,
                                 float& wallVolume, float& wallFilter, float& pathLength) {
        (void)source, (void)firstHit;
        detourVolume = filter = wallVolume = wallFilter = 1.0f;
        pathLength = 0.0f;
        return false;
    }
    // An extension controller's value for the game's callback; dropped without a manager.
    virtual void SendExtValue(const SoundExtValue& value) { (void)value; }
};

// Placed sounds that need no update every frame take their turn once in this many frames,
// by object id against the tuning's update phase.
inline constexpr std::int32_t kLayoutUpdateDivisor = 6;

// The layout manager's settings the objects read; the manager owns one and hands it to its
// pages' objects.
struct LayoutTuning {
    std::int32_t obstructionMode = 1;
    std::int32_t listenerPanMode = 0;
    float rearVolumeAttenuation = 0.18f;
    float rearFilterAttenuation = 0.18f;
    float filterNear = 100.0f;
    float filterFar = 1500.0f;
    float filterScale = 0.8625f;
    float filterMinimum = 0.075f;
    bool movementTracking = false;
    bool paused = false;  // obstruction strengths hold still
    bool useBankPriorities = false;
    bool hasSendOverride = false;
    float sendOverride = 0.0f;
    std::int32_t panMode = 1;      // 1 rotation panning, else angles
    std::uint8_t volumeSet = 0;    // which of the header's four volume scales applies
    std::int32_t updatePhase = 0;  // 0..5, advanced by the manager after each frame
    ListenerManager* listeners = nullptr;  // none: no view matrix, no jump flag
    IToolLink* link = nullptr;
    ILayoutFrame* frame = nullptr;  // none: no object becomes a candidate
    std::int32_t (*bankIdMapper)(std::int32_t) = nullptr;  // the text's BankID; none: unchanged
    std::uint64_t groupMuteMask = 0;  // bit g: objects of group g do not update
};

// The part of a time record the operations read: 300,000 ticks per second.
using TimeRecord = std::uint32_t;

}  // namespace Varn::Kiva::Engine::Sd::Layout
