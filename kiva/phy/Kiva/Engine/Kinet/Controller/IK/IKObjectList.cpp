/*
 * Runs the per-step and state-change loops over the IK objects of one instance, in the order they
 * were added. Add gives each object the shared joint proxy, and the loops then forward a call to
 * all objects or to those of certain kinds, chosen by GetType. The debug settings at the end are
 * one object shared by the whole process.
 */
#include <Kiva/Engine/Kinet/Controller/IK/IKObjectList.h>

#include <Kiva/Engine/Kinet/IKDynamics/ConstraintDirectionIKObject.h>
#include <Kiva/Engine/Kinet/IKDynamics/LookAtIKObject.h>
#include <Kiva/Engine/Kinet/IKDynamics/TwoJointIKObjects.h>

namespace Varn::Kiva::Engine::Kinet::Controller::IK {

using IKDynamics::IKObject;
using IKDynamics::kLookAtType;

// Refusing null here is what lets StepAll call its objects without a check. On a failed append the
// object is not listed, and CreateObjects treats it as not made.
bool IKObjectList::Add(IKObject* object) {
    if (!object) return false;
    object->SetJoints(joints_);
    return objects_.PushBack(object);
}

// An object goes through all three phases before the next one starts, so the order of adding is
// also the order of evaluation.
void IKObjectList::StepAll(float dt) {
    if (!joints_) return;
    for (IKObject* o : objects_) {
        o->PreStep();
        o->Step(dt);
        o->PostStep();
    }
}

void IKObjectList::ActivateAll() {
    for (IKObject* o : objects_)
        if (o) o->Activate();
}

// Counterpart of StopLookAt: the two together stop the whole list, but IKInstance::Disable calls
// this one only once no blend is running.
void IKObjectList::StopAllButLookAt() {
    for (IKObject* o : objects_)
        if (o && o->GetType() != kLookAtType) o->Stop();
}

void IKObjectList::StopLookAt() {
    for (IKObject* o : objects_)
        if (o && o->GetType() == kLookAtType) o->Stop();
}

void IKObjectList::HoldAll() {
    for (IKObject* o : objects_)
        if (o) o->Hold();
}

void IKObjectList::ResumeAll() {
    for (IKObject* o : objects_)
        if (o) o->Resume();
}

void IKObjectList::SetInstanceWeight(float weight) {
    for (IKObject* o : objects_)
        if (o) o->SetInstanceWeight(weight);
}

void IKObjectList::SetTimeScale(float scale) {
    for (IKObject* o : objects_)
        if (o) o->SetTimeScale(scale);
}

// The type number selects the cast, so it must match the object's real class. Kinds without a case
// are left untouched.
void IKObjectList::SetTarget(const Math::Vector& target) {
    for (IKObject* o : objects_) {
        if (!o) continue;
        switch (o->GetType()) {
        case IKDynamics::kTwoJointType: static_cast<IKDynamics::TwoJointIKObject*>(o)->SetTarget(target); break;
        case IKDynamics::kLookAtType: static_cast<IKDynamics::LookAtIKObject*>(o)->SetTarget(target); break;
        case IKDynamics::kConstraintDirectionType:
            static_cast<IKDynamics::ConstraintDirectionIKObject*>(o)->SetTarget(target);
            break;
        default: break;
        }
    }
}

// Two-joint objects receive the target above but no target weight here.
void IKObjectList::SetTargetWeight(float weight) {
    for (IKObject* o : objects_) {
        if (!o) continue;
        switch (o->GetType()) {
        case IKDynamics::kConstraintDirectionType:
            static_cast<IKDynamics::ConstraintDirectionIKObject*>(o)->SetTargetWeight(weight);
            break;
        case IKDynamics::kLookAtType: static_cast<IKDynamics::LookAtIKObject*>(o)->SetTargetWeight(weight); break;
        default: break;
        }
    }
}

// Created on the first call and returned by reference, so a change shows in each later DebugDraw.
// The mask starts with one bit set per kind, as a count of 4 would give 16 - 1 = 15, and flags
// start with the depth test off.
IKDebugSettings& IKDebugSettings::Get() {
    static IKDebugSettings settings{(1u << IKDynamics::kIKObjectTypeCount) - 1u, 0x01};
    return settings;
}

}  // namespace Varn::Kiva::Engine::Kinet::Controller::IK
