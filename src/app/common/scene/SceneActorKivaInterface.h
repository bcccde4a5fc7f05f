// What the scene actor's engine actor binding offers the rest of the actor layer.
#pragma once
#include <app/common/sound/driver/SoundControllerProxy.h>

#include <cstdint>

namespace vireo::scene {

// The start speed per second that, losing g / 30 every frame at 30 frames a second, climbs
// exactly height. A gravity of 0 or below, a negative height or a value that is not finite
// gives 0: there is no such climb.
float jumpStartSpeed(float gravity, float height);

// What a table of bound sounds asks of the actor that carries it.
class IBoundSeOwner {
public:
    virtual ~IBoundSeOwner() = default;
    virtual const char* boundSeActorName() const = 0;
    virtual const char* boundSeLastRequestName() const = 0;
    // The engine actor's joint of the name, -1 when none.
    virtual std::int32_t boundSeJointIndex(const char* name) const = 0;
    // The translation row of the joint's world matrix; false without one.
    virtual bool boundSeJointPosition(std::int32_t joint, float out[4]) const = 0;
    // The translation row of the owner scene actor's attach point; false while the actor has
    // no owner.
    virtual bool boundSeAttachPointPosition(std::int32_t index, float out[4]) const = 0;
};

// The sounds that follow an actor's joints or attach points: 32 entries in binding order,
// never more. One process-wide lock guards every actor's table and enabled flag, so binding,
// stopping and purging may come from any thread; positions are updated from the engine's
// physics wait and purges from the attachment update.
class BoundSeTable {
public:
    static constexpr std::uint32_t kCapacity = 32;
    static constexpr std::uint8_t kUseAttachPoint = 1u << 0;
    static constexpr std::uint8_t kKeep = 1u << 1;
    struct Entry {
        sound::SoundHandle handle;
        std::int32_t jointIndex = -1;
        std::uint8_t flags = 0;
    };

    explicit BoundSeTable(IBoundSeOwner* owner) : owner_(owner) {}
    // Every bound sound is stopped (0.25 s fade) and released.
    ~BoundSeTable();
    BoundSeTable(const BoundSeTable&) = delete;
    BoundSeTable& operator=(const BoundSeTable&) = delete;

    // A started sound follows the joint (or the attach point); an unstarted one binds
    // nothing. A full table is purged and, still full, loses its oldest sound.
    void bindSe(const sound::SoundHandle& handle, std::int32_t jointIndex, bool useAttachPoint, bool keep);
    // By attach-point name (an unknown name is attach point 0) or joint name.
    void bindSeByName(const sound::SoundHandle& handle, const char* name, bool useAttachPoint, bool keep);
    // Every bound sound playing the loaded resource of that data id; nothing when not loaded.
    void stopBoundSeOfResource(std::uint32_t dataId, float fadeSeconds);
    void pauseBoundSe();
    void resumeBoundSe();
    void updateBoundSePositions();
    void stopAllBoundSe();
    // The caller holds the lock; the entries stay until purged.
    void stopAllBoundSeLocked();
    // Entries whose sound has ended go; the others keep their order.
    void purgeStoppedSe();
    // From now on every new binding is stopped at once and nothing is stored.
    void disableSeBinding();

    std::uint32_t count() const;
    // A copy of entry i (an empty handle outside the table).
    Entry entry(std::uint32_t i) const;

private:
    void removeAt(std::uint32_t i);

    IBoundSeOwner* owner_;
    Entry entries_[kCapacity];
    std::uint32_t count_ = 0;
    bool enabled_ = true;
};

}  // namespace vireo::scene
