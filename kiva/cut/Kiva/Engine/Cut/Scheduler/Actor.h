// Actors: the things a schedule animates. ActorBase reads the common record header (at least
// 28 bytes: size, type index, per-class bytes, flags at 20, id at 24) and keeps the actor's
// listeners; CommonActor adds nothing; VirtualActor has no record and answers the engine
// actor it holds. Actors live in the schedule block; their records are re-pointed by the
// scheduler after the binary moves. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Clip.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IActor;
class IActorListener;
}  // namespace Varn::Kiva::Engine::Common::ISceneObject

namespace Varn::Kiva::Engine::Cut::CutScenePlayer {
class CutSceneObject;
}

namespace Varn::Kiva::Engine::Cut::Scheduler {

class ProxyActor;
class ResourceReference;

class IScheduleActor {
public:
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    using IActor = ::Varn::Kiva::Engine::Common::ISceneObject::IActor;
    using IActorListener = ::Varn::Kiva::Engine::Common::ISceneObject::IActorListener;
    virtual ~IScheduleActor() = default;
    virtual const std::uint8_t* GetData() const = 0;
    virtual std::uint8_t GetTypeIndex() const = 0;
    virtual bool AddListener(IActorListener* listener) = 0;
    virtual bool RemoveListener(IActorListener* listener) = 0;
    virtual bool HasSceneActor() const = 0;
    virtual bool IsUsable() const = 0;
    virtual bool IsAddressable() const = 0;
    virtual std::uint8_t GetRecordByte21() const = 0;
    virtual std::uint16_t GetRecordValue22() const = 0;
    virtual std::uint8_t GetRecordByte3() const = 0;
    virtual std::uint32_t GetId() const = 0;
    virtual void GetPosition(Vector& out) const = 0;
    virtual void GetRotation(Vector& out) const = 0;
    virtual void GetScale(Vector& out) const = 0;
    virtual IActor* GetIActor() const = 0;
    // Model actors build and remove a scene object of their own; every other actor has
    // nothing to do and answers true.
    virtual bool CreateModel() { return true; }
    virtual bool DeleteModel() { return true; }
    // The cutscene object of the schedule a "ScheduleActor" runs; null for every other actor.
    virtual CutScenePlayer::CutSceneObject* GetNestedObject() const { return nullptr; }
};

class ActorBase : public IScheduleActor {
public:
    static constexpr std::size_t kRecordLength = 28;

    ActorBase(const std::uint8_t* record, ResourceReference* reference, const TypeEntry& type)
        : record_(record), reference_(reference), type_(type) {}
    ActorBase(const ActorBase&) = delete;
    ActorBase& operator=(const ActorBase&) = delete;

    const std::uint8_t* GetData() const override { return record_ ? record_ + 4 : nullptr; }
    std::uint8_t GetTypeIndex() const override { return record_ ? record_[2] : 0; }
    bool AddListener(IActorListener* listener) override;  // a listener already held is not added
    bool RemoveListener(IActorListener* listener) override;
    bool HasSceneActor() const override { return GetIActor() != nullptr; }
    bool IsUsable() const override { return !HasCommonHeader() || (record_[20] & 1) == 0; }
    bool IsAddressable() const override { return HasCommonHeader() && (record_[20] & 2) != 0; }
    std::uint8_t GetRecordByte21() const override { return HasCommonHeader() ? record_[21] : 0; }
    std::uint16_t GetRecordValue22() const override;
    std::uint8_t GetRecordByte3() const override { return record_ ? record_[3] : 0; }
    std::uint32_t GetId() const override;
    void GetPosition(Vector& out) const override { out = Vector{0, 0, 0, 0}; }
    void GetRotation(Vector& out) const override { out = Vector{0, 0, 0, 0}; }
    void GetScale(Vector& out) const override { out = Vector{1, 1, 1, 1}; }
    IActor* GetIActor() const override { return nullptr; }

    const std::uint8_t* GetRecord() const { return record_; }
    void SetRecord(const std::uint8_t* record) { record_ = record; }
    const TypeEntry& GetType() const { return type_; }
    ResourceReference* GetResourceReference() const { return reference_; }
    std::size_t ListenerCount() const { return listeners_.size(); }
    virtual ProxyActor* AsProxy() { return nullptr; }

protected:
    // Light schedule records share only the first four header bytes.
    bool HasCommonHeader() const;

    const std::uint8_t* record_;
    ResourceReference* reference_;
    std::vector<IActorListener*> listeners_;
    TypeEntry type_;
};

template <class T>
class BaseActorImpl : public ActorBase {
public:
    using Record = T;
    using ActorBase::ActorBase;
};

struct CommonActorRecord {
    static constexpr std::size_t kRecordLength = ActorBase::kRecordLength;
};

class CommonActor final : public BaseActorImpl<CommonActorRecord> {
public:
    using BaseActorImpl::BaseActorImpl;
};

// An actor with no record, standing for an engine actor handed to it.
class VirtualActor final : public ActorBase {
public:
    VirtualActor() : ActorBase(nullptr, nullptr, TypeEntry{}) {}
    void SetIActor(IActor* actor) { actor_ = actor; }
    IActor* GetIActor() const override { return actor_; }

private:
    IActor* actor_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
