// The base of the game's two effect object kinds (simple and field effects): a name of at
// most 30 characters, an active word and a uid from the registry of 1,024 ids. The uid is
// generation << 16 | index and is the effect handle by which the effect API finds a simple
// effect again; -1 when no id was free (the object lives, without a handle).
//
// The registry exists from the effect manager's initialisation to its teardown and has no
// lock: objects are made and destroyed under the manager's lock.
#pragma once
#include <app/common/effect/object/EffectMemoryAllocator.h>

#include <cstdint>

namespace vireo::effect {

class SimpleEffect;
class FieldEffect;

class EffectObject : public EffectMemoryAllocator {
public:
    static constexpr std::int32_t kNameCapacity = 32;
    static constexpr std::int32_t kMaxNameLength = 30;

    // Takes an id (uid -1 when none is free or there is no registry); named "EffectObject",
    // active 1.
    EffectObject();
    // Gives the id back, so the next holder of the index gets a later generation.
    virtual ~EffectObject();
    EffectObject(const EffectObject&) = delete;
    EffectObject& operator=(const EffectObject&) = delete;

    virtual SimpleEffect* asSimpleEffect() { return nullptr; }
    virtual FieldEffect* asFieldEffect() { return nullptr; }
    // No kind answers this one.
    virtual void* asThirdKind() { return nullptr; }
    // The base stores active and ignores the rest.
    virtual void setActive(std::int32_t active, std::int32_t immediate, std::int32_t word2, std::int32_t word3);
    virtual std::int32_t isActive() const { return active_; }

    // Plain text, at most 30 characters kept; null leaves the name empty.
    void setName(const char* text);
    const char* getName() const { return name_; }
    std::int32_t getUid() const { return uid_; }

protected:
    char name_[kNameCapacity];
    std::int32_t active_ = 1;
    std::int32_t uid_ = -1;
};

// Called by the effect manager. A failed allocation leaves the registry absent.
void createEffectObjectRegistry();
void destroyEffectObjectRegistry();
bool hasEffectObjectRegistry();
// True while an id is free (false without a registry). Asked before an effect is made.
bool hasFreeEffectObjectId();

// The uid's parts.
constexpr std::int32_t uidIndex(std::int32_t uid) { return uid & 0xFFFF; }
constexpr std::int32_t uidGeneration(std::int32_t uid) { return (uid >> 16) & 0xFFFF; }

}  // namespace vireo::effect
