// The cinema's actors: up to 128 game characters lent to cinemas under cutscene actor names,
// addressed by slot index 0..127 (the actor id the cinema layer passes around). An entry binds
// a database character to the name and keeps the character's previous owner codes; per-actor
// requests go to the character's scene object through the scene API. A name no character
// holds gets a character of its own, made from the spec with its scene object, destroyed again
// at the last release; a taken character is readied for the cinema and stays after it. One
// lock covers every operation.
#pragma once
#include <app/common/cinema/CinemaActor.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <util/lib_sys/ThreadUtil.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IActor;
}

namespace vireo::cinema {

class CinemaActorPool {
public:
    static constexpr std::int32_t kCapacity = 128;
    static constexpr std::int32_t kCinemaOwner = 3;
    // Entry flag: the character existed before the cinema took it.
    static constexpr std::uint32_t kTaken = 0x01;

    CinemaActorPool();
    ~CinemaActorPool();
    CinemaActorPool(const CinemaActorPool&) = delete;
    CinemaActorPool& operator=(const CinemaActorPool&) = delete;

    // The slot of the name (the slot already holding it is reused; an empty name gets a
    // unique cinema name), or -1: no free slot (reported), or a new character that the spec
    // cannot make (empty spec, no database slot, no scene object: one line).
    std::int32_t create(const FixedName& name, const FixedName& spec, std::uint32_t flags, std::int32_t value);
    // Pops one owner level; the slot is freed (the character's reference dropped) at depth 0.
    // Indices outside 0..127 and free slots are ignored.
    void release(std::int32_t index);
    // Every slot freed after one pop, whatever its depth.
    void releaseAll();
    std::int32_t findByName(const FixedName& name) const;
    // The slot whose character's scene object is linked to the engine actor, or -1.
    std::int32_t findByKivaActor(const void* engineActor) const;
    // The engine actor of the slot's scene object; null for a free slot or while the object
    // has none (its model not made yet).
    ::Varn::Kiva::Engine::Common::ISceneObject::IActor* getKivaActor(std::int32_t index) const;
    // -1 for a free slot or an index outside 0..127.
    std::int32_t getSceneObject(std::int32_t index) const;
    // All zero for a free slot or an index outside 0..127.
    FixedName getName(std::int32_t index) const;
    std::int32_t count() const { return count_; }
    // Runs a scene operation of the slot's actor under the pool's lock; none for an index
    // outside 0..127 or a free slot.
    template <class R, class Op>
    R withActor(std::int32_t index, R none, Op op) const {
        ThreadUtil::MutexExLock hold(&lock_);
        return used(index) ? op(entries_[index]) : none;
    }
    template <class Op>
    void withActor(std::int32_t index, Op op) const {
        ThreadUtil::MutexExLock hold(&lock_);
        if (used(index)) op(entries_[index]);
    }

private:
    bool used(std::int32_t index) const;
    bool bind(CinemaActor& entry, const FixedName& name, const FixedName& spec, std::uint32_t flags,
              std::int32_t value);  // lock held
    void pushOwner(CinemaActor& entry);
    void popOwner(CinemaActor& entry);
    void free(std::int32_t index);  // lock held

    mutable ThreadUtil::MutexEx lock_{};
    CinemaActor entries_[kCapacity];
    std::uint32_t used_[kCapacity / 32] = {};
    std::int32_t count_ = 0;
};

}  // namespace vireo::cinema
