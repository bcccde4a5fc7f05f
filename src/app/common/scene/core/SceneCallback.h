// Scene callbacks: the listeners that the callback requests of the scene's ring are
// delivered to, on the main thread with no scene lock held. A callback registers itself in
// the scene's callback table when it is made (id = generation << 16 | slot) and leaves it
// when destroyed; ids are 32-bit values, never pointers, so a request that outlives its
// callback is dropped at delivery. Bindings (trigger registrations) hold uses: a callback
// still in use cannot be destroyed.
#pragma once
#include <app/common/scene/core/SceneValue.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <atomic>
#include <cstdint>

namespace vireo::scene {

class SceneCallback {
public:
    // Delete when the last use is released (the scene's teardown also destroys these).
    static constexpr std::uint32_t kFlagDeleteOnRelease = 0x1;
    static constexpr std::uint32_t kFlagOwnedByScene = kFlagDeleteOnRelease;
    static constexpr std::uint32_t kFlagKeep = 0x2;  // overrides bit 0
    static constexpr std::uint32_t kFlagRemoveRequested = 0x4;

    SceneCallback();
    virtual ~SceneCallback();
    SceneCallback(const SceneCallback&) = delete;
    SceneCallback& operator=(const SceneCallback&) = delete;

    // Non-zero sends the request back for a later pass.
    virtual std::int32_t invoke(std::int32_t object, std::int32_t code, std::int32_t value,
                                const SceneValue16& first, const SceneValue16& second) = 0;

    std::int32_t id() const { return handle; }
    // Interlocked; the new count.
    std::int32_t addUse() { return useCount.fetch_add(1) + 1; }
    std::int32_t releaseUse() { return useCount.fetch_sub(1) - 1; }
    // Last use gone and the flags let it go (bit 0 without bit 1).
    bool deletable() const { return (flags & (kFlagDeleteOnRelease | kFlagKeep)) == kFlagDeleteOnRelease; }
    // Whether a forced release may delete it: not one that is kept without being the scene's
    // (bit 1 without bit 0), whose owner deletes it itself.
    bool forceDeletable() const { return (flags & (kFlagDeleteOnRelease | kFlagKeep)) != kFlagKeep; }

    std::int32_t handle = -1;
    std::atomic<std::int32_t> useCount{0};
    std::uint32_t word = 0;
    std::uint32_t flags = 0;
};

// Every kind goes through this template: only the event operation differs.
template <class T>
class SceneCallbackObject : public SceneCallback {
public:
    std::int32_t invoke(std::int32_t object, std::int32_t code, std::int32_t value, const SceneValue16& first,
                        const SceneValue16& second) override {
        return static_cast<T*>(this)->onEvent(object, code, value, first, second);
    }
};

// Accepts and ignores every event.
class SceneCallbackObjectNull : public SceneCallbackObject<SceneCallbackObjectNull> {
public:
    std::int32_t onEvent(std::int32_t, std::int32_t, std::int32_t, const SceneValue16&, const SceneValue16&) {
        return 0;
    }
};

// The one null callback, made at start-up while no scene exists, so it keeps the id -1 and
// no scene ever lists it.
SceneCallbackObjectNull& nullSceneCallback();

// Runs a script handler: the owning object's name is the class, the handler name the
// method; the event's values are not handed on. The script's answer is the result.
class SceneCallbackObjectScript : public SceneCallbackObject<SceneCallbackObjectScript> {
public:
    SceneCallbackObjectScript(std::int32_t ownerHandle, const FixedName& handler)
        : owner_(ownerHandle), handler_(handler) {}
    std::int32_t onEvent(std::int32_t object, std::int32_t code, std::int32_t value, const SceneValue16& first,
                         const SceneValue16& second);
    std::int32_t owner() const { return owner_; }
    const FixedName& handler() const { return handler_; }

private:
    std::int32_t owner_;
    FixedName handler_;
};

// A stored callback id; get() of an id whose callback is gone stops the program.
class SceneCallbackRef {
public:
    explicit SceneCallbackRef(std::int32_t id = -1) : id_(id) {}
    std::int32_t id() const { return id_; }
    SceneCallback& get() const;

private:
    std::int32_t id_;
};

}  // namespace vireo::scene
