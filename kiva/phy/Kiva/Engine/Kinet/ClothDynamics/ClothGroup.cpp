/*
 * Owns the parts of a cloth simulation and runs them once per step. Items enter and leave through
 * shared list helpers, and whatever is still listed when a group or manager is cleared gets
 * released and deleted. A step runs in two phases: forces advance and constraints do their group
 * solve, then the objects move. The manager takes its groups through these phases together, after
 * its own shared items. The debug report only reads the lists and passes flagged items to the
 * sink.
 */
#include <Kiva/Engine/Kinet/ClothDynamics/ClothGroup.h>

#include <Kiva/Engine/Kinet/Base/Misc/Log.h>
#include <Kiva/Engine/Kinet/ClothDynamics/CapsuleChainObject.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ChainObject.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

namespace {

// Ownership passes only when this returns true; after false the caller still holds the item. A
// null item is refused without a log line, so the lists never hold null and the loops call through
// entries unchecked. Duplicates are not looked for, and Dispose deletes once per entry, so an item
// must be added only once and to one owner.
template <class T>
bool Append(PointerList<T>& list, T* item, const char* what) {
    if (!item) return false;
    if (list.PushBack(item)) return true;
    Base::Misc::PrintError("cloth: no memory to add a %s", what);
    return false;
}

// Takes out the first match and returns at once, so the loop never continues over shifted indices.
// The caller owns the item afterwards. Attachments that objects hold to it are not touched here.
template <class T>
bool Remove(PointerList<T>& list, T* item) {
    for (std::size_t i = 0; i < list.Size(); ++i)
        if (list[i] == item) {
            list.EraseOrdered(i);
            return true;
        }
    return false;
}

// Release, delete, then the storage.
template <class T>
void Dispose(PointerList<T>& list) {
    // Release must precede delete: a constraint container, for instance, destroys its constraints
    // there. The entries dangle until the list itself is released below.
    for (std::size_t i = 0; i < list.Size(); ++i) {
        list[i]->Release();
        delete list[i];
    }
    list.Release();
}

}  // namespace

ClothGroup::~ClothGroup() { Clear(); }

bool ClothGroup::AddObject(IObject* item) { return Append(objects_, item, "cloth object"); }
// Listing a collision gives the group ownership but attaches it to no object; that is done
// separately through the object's AttachCollision.
bool ClothGroup::AddCollision(ICollision* item) { return Append(collisions_, item, "cloth collision"); }
bool ClothGroup::AddConstraintContainer(IConstContainer* item) {
    return Append(containers_, item, "constraint container");
}
bool ClothGroup::AddForce(IForce* item) { return Append(forces_, item, "cloth force"); }
bool ClothGroup::AddOperator(IOperator* item) { return Append(operators_, item, "cloth operator"); }
bool ClothGroup::AddAuxiliary(IClothAuxiliary* item) { return Append(auxiliaries_, item, "cloth item"); }
bool ClothGroup::RemoveObject(IObject* item) { return Remove(objects_, item); }
bool ClothGroup::RemoveCollision(ICollision* item) { return Remove(collisions_, item); }
bool ClothGroup::RemoveConstraintContainer(IConstContainer* item) { return Remove(containers_, item); }
bool ClothGroup::RemoveForce(IForce* item) { return Remove(forces_, item); }
bool ClothGroup::RemoveOperator(IOperator* item) { return Remove(operators_, item); }
bool ClothGroup::RemoveAuxiliary(IClothAuxiliary* item) { return Remove(auxiliaries_, item); }

void ClothGroup::PrepareStep() {
    for (IForce* force : forces_) force->Advance(timeRatio);
    for (IConstContainer* container : containers_) {
        // The count is read once, so SolveGroup must not change the container's size.
        const int count = container->GetCount();
        for (int j = 0; j < count; ++j) container->GetConstraint(j)->SolveGroup();
    }
}

// The kind number alone justifies the static_cast, so it must match the object's real class. Kinds
// other than 0 and 4 are not stepped, and offset is applied to kind 0 only.
void ClothGroup::StepObjects(const Vector& offset, bool applyOperator, float weight, bool writeFlag) {
    for (IObject* object : objects_) {
        if (object->GetKind() == kChainObjectKind) {
            auto* chain = static_cast<ChainObject*>(object);
            chain->AddForce(offset, -1);
            chain->Step(this, timeRatio);
            if (applyOperator) chain->ApplyOperator(weight, writeFlag);
        } else if (object->GetKind() == kCapsuleChainObjectKind) {
            auto* chain = static_cast<CapsuleChainObject*>(object);
            chain->Step(this, timeRatio);
            if (applyOperator) chain->ApplyOperator(weight, writeFlag);
        }
    }
}

void ClothGroup::Step() {
    PrepareStep();
    // A weight of -1 is below 0, so each operator runs with the weight it already has.
    StepObjects(Vector(), true, -1.0f, true);
}

// Goes through the virtual interface, so unlike StepObjects it reaches objects of every kind.
void ClothGroup::AddForceToObjects(const Vector& v) {
    for (IObject* object : objects_) object->AddForce(v, -1);
}
void ClothGroup::AddScaledForceToObjects(const Vector& a, float b) {
    for (IObject* object : objects_) object->AddScaledForce(a, b, -1);
}
void ClothGroup::TranslateObjects(const Vector& v) {
    for (IObject* object : objects_) object->Translate(v);
}
void ClothGroup::ResetObjects() {
    for (IObject* object : objects_) object->Reset();
}

void ClothGroup::Clear() {
    Dispose(containers_);
    // Objects go before the collisions, forces and operators they may be attached to, so those
    // still exist during an object's Release.
    Dispose(objects_);
    Dispose(collisions_);
    Dispose(forces_);
    Dispose(operators_);
    Dispose(auxiliaries_);
}

ClothManager::~ClothManager() { Clear(); }

bool ClothManager::AddGroup(ClothGroup* item) { return Append(groups_, item, "cloth group"); }
bool ClothManager::AddCollision(ICollision* item) { return Append(collisions_, item, "cloth collision"); }
bool ClothManager::AddConstraint(IConstraint* item) { return Append(constraints_, item, "cloth constraint"); }
bool ClothManager::AddForce(IForce* item) { return Append(forces_, item, "cloth force"); }
bool ClothManager::AddOperator(IOperator* item) { return Append(operators_, item, "cloth operator"); }
bool ClothManager::AddAuxiliary(IClothAuxiliary* item) { return Append(auxiliaries_, item, "cloth item"); }
bool ClothManager::RemoveGroup(ClothGroup* item) { return Remove(groups_, item); }
bool ClothManager::RemoveCollision(ICollision* item) { return Remove(collisions_, item); }
bool ClothManager::RemoveConstraint(IConstraint* item) { return Remove(constraints_, item); }
bool ClothManager::RemoveForce(IForce* item) { return Remove(forces_, item); }
bool ClothManager::RemoveOperator(IOperator* item) { return Remove(operators_, item); }
bool ClothManager::RemoveAuxiliary(IClothAuxiliary* item) { return Remove(auxiliaries_, item); }

void ClothManager::Step() {
    // Shared items advance by 1.0 whatever the groups use: with a group timeRatio of 0.5, that
    // group's forces and chains get 0.5 while these still get 1.0.
    for (IClothAuxiliary* item : auxiliaries_) item->Advance(1.0f);
    for (IForce* force : forces_) force->Advance(1.0f);
    for (IConstraint* constraint : constraints_) constraint->SolveGroup();
    for (ClothGroup* group : groups_) group->PrepareStep();
    // Needs its own loop: merged with the one above, a later group's constraints would be solved
    // after earlier groups' objects had already moved.
    for (ClothGroup* group : groups_) group->StepObjects(Vector(), true, -1.0f, true);
}

void ClothManager::ReportDebug() {
    if (!sink_) return;
    for (IConstraint* constraint : constraints_)
        if (constraint->IsDebugDraw()) sink_->ReportConstraint(constraint);
    for (ICollision* collision : collisions_)
        if (collision->debugDraw) sink_->ReportCollision(collision);
    for (ClothGroup* group : groups_) {
        for (IObject* object : group->Objects())
            if (object->IsDebugDraw()) sink_->ReportObject(object);
        for (IConstContainer* container : group->Containers()) {
            const int count = container->GetCount();
            for (int j = 0; j < count; ++j) {
                IConstraint* constraint = container->GetConstraint(j);
                if (constraint->IsDebugDraw()) sink_->ReportConstraint(constraint);
            }
        }
        for (ICollision* collision : group->Collisions())
            if (collision->debugDraw) sink_->ReportCollision(collision);
    }
}

void ClothManager::Clear() {
    // The manager's constraints go first, while the objects owned by the groups still exist.
    Dispose(constraints_);
    for (ClothGroup* group : groups_) {
        group->Clear();
        // The destructor calls Clear a second time, which relies on the lists being empty after
        // their Release.
        delete group;
    }
    groups_.Release();
    Dispose(collisions_);
    Dispose(forces_);
    Dispose(operators_);
    Dispose(auxiliaries_);
    delete sink_;
    // Makes a repeated Clear harmless, as the destructor calls it again, and lets ReportDebug
    // return early.
    sink_ = nullptr;
}

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
