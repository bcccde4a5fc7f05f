// Turns an opened schedule into a Scheduler. Every runtime object of the schedule (actors,
// tracks, clips, their containers and the entered marks) is placed in one block whose size
// the size walk computes beforehand with the same size rules the placement uses; after the
// build the bytes used must equal the bytes allocated, and a class that places more than it
// reported is refused at the block's end. Main thread (the player's, under its lock).
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IInquiryPackResource;
class IReferenceResource;
}  // namespace Varn::Kiva::Engine::Common::ISceneObject

namespace Varn::Kiva::Engine::Cut::Scheduler {

class CutSceneResourceNode;
class ResourceReference;
class SchedulerParameter;

class SchedulerFactory {
public:
    // The node's binary and kind; the node must outlive every scheduler made from it. A null
    // node stops the program.
    SchedulerFactory(CutSceneResourceNode* node, ActorFactory& actors, RegistClassFactory<IClip>& clips);
    SchedulerFactory(const ScheduleBinary* binary, SchedulerKind kind, ActorFactory& actors,
                     RegistClassFactory<IClip>& clips);
    // A sub-schedule of `parent`: its clip listener holders, the reference resource its
    // resource reference resolves through and its pack service are taken over (not owned).
    SchedulerFactory(CutSceneResourceNode* node, ActorFactory& actors, RegistClassFactory<IClip>& clips,
                     const Scheduler* parent);
    virtual ~SchedulerFactory();
    SchedulerFactory(const SchedulerFactory&) = delete;
    SchedulerFactory& operator=(const SchedulerFactory&) = delete;

    // Handed to every scheduler this factory makes (not owned).
    void SetClipListenerHolders(const ClipListenerHolderContainer* holders) { holders_ = holders; }
    // What each scheduler's resource reference resolves through (not owned).
    void SetReferenceResource(::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource* reference) {
        reference_ = reference;
    }
    // A reference resource each new scheduler takes over (the node first put at its front);
    // deleted with the factory when no scheduler took it.
    void SetOwnedReferenceResource(::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource* owned);
    void SetPackInquiry(::Varn::Kiva::Engine::Common::ISceneObject::IInquiryPackResource* packs) { packs_ = packs; }
    // Reached by the schedules' resource references (not owned).
    void SetSchedulerParameter(SchedulerParameter* parameter) { parameter_ = parameter; }
    // A new scheduler (the caller deletes it) built without an hour, or null.
    virtual Scheduler* Create() { return Create(-1); }
    // hour -1 = none, else 0-23 (selects the hour-restricted clips).
    Scheduler* Create(std::int32_t hour);
    // The bytes the schedule block needs; 0 when the binary cannot be built.
    std::uint32_t CalcSchedulerSize() const;

protected:
    // The scheduler object the build fills (the light kinds make their own classes).
    virtual Scheduler* NewScheduler() { return new Scheduler(binary_, kind_, &actors_, &clips_); }

    const ScheduleBinary* binary_;
    SchedulerKind kind_;
    ActorFactory& actors_;
    RegistClassFactory<IClip>& clips_;

private:
    bool CreateScheduler(Scheduler& scheduler, std::int32_t hour);

    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* block_ = nullptr;  // the node's, followed on moves
    const ClipListenerHolderContainer* holders_ = nullptr;
    CutSceneResourceNode* node_ = nullptr;
    ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource* reference_ = nullptr;
    ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource* owned_ = nullptr;
    ::Varn::Kiva::Engine::Common::ISceneObject::IInquiryPackResource* packs_ = nullptr;
    SchedulerParameter* parameter_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
