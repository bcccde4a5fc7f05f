// Cloth groups and managers. A group owns the items solved together (objects, collisions,
// constraint containers, forces, operators, auxiliary items) and steps them in a fixed
// order; a manager owns groups and items shared by them. Lists grow only when an item is
// added; an add the allocator cannot serve is refused (false, one log line, not owned).
// Removing hands an item back without deleting it. No locks: one thread steps a group.
#pragma once
#include <Kiva/Engine/Kinet/ClothDynamics/ClothItems.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

// An owned item that no kind of this system fills; the manager steps it with 1.0.
class IClothAuxiliary : public ClothBase {
public:
    virtual ~IClothAuxiliary() = default;
    virtual void Release() {}
    virtual void ReservedHook2() {}
    virtual void ReservedHook3() {}
    virtual void ReservedHook4() {}
    virtual void Advance(float timeRatio) = 0;
};

// Receives the manager's debug report; owned by the manager.
class IClothDebugSink : public ClothBase {
public:
    virtual ~IClothDebugSink() = default;
    virtual void ReservedHook1() {}
    virtual void ReservedHook2() {}
    virtual void ReservedHook3() {}
    virtual void ReportCollision(ICollision* collision) = 0;
    virtual void ReportConstraint(IConstraint* constraint) = 0;
    virtual void ReportObject(IObject* object) = 0;
};

template <class T>
using PointerList = Base::Memory::Array<T*>;

class ClothGroup : public ClothBase {
public:
    ClothGroup() = default;
    virtual ~ClothGroup();
    ClothGroup(const ClothGroup&) = delete;
    ClothGroup& operator=(const ClothGroup&) = delete;

    bool AddObject(IObject* item);
    bool AddCollision(ICollision* item);
    bool AddConstraintContainer(IConstContainer* item);
    bool AddForce(IForce* item);
    bool AddOperator(IOperator* item);
    bool AddAuxiliary(IClothAuxiliary* item);
    bool RemoveObject(IObject* item);
    bool RemoveCollision(ICollision* item);
    bool RemoveConstraintContainer(IConstContainer* item);
    bool RemoveForce(IForce* item);
    bool RemoveOperator(IOperator* item);
    bool RemoveAuxiliary(IClothAuxiliary* item);

    // Advances the forces, then the group solve of every contained constraint.
    void PrepareStep();
    // Steps every object by its kind; with applyOperator its operator follows (a weight of
    // 0 or more is stored first).
    void StepObjects(const Vector& offset, bool applyOperator, float weight, bool writeFlag);
    void Step();

    void AddForceToObjects(const Vector& v);
    void AddScaledForceToObjects(const Vector& a, float b);
    void TranslateObjects(const Vector& v);
    void ResetObjects();

    // Releases and deletes containers (while their objects still exist), objects,
    // collisions, forces, operators and auxiliary items, in that order.
    void Clear();

    float timeRatio = 1.0f;

    const PointerList<IObject>& Objects() const { return objects_; }
    const PointerList<ICollision>& Collisions() const { return collisions_; }
    const PointerList<IConstContainer>& Containers() const { return containers_; }
    const PointerList<IForce>& Forces() const { return forces_; }
    const PointerList<IOperator>& Operators() const { return operators_; }
    const PointerList<IClothAuxiliary>& Auxiliaries() const { return auxiliaries_; }

private:
    PointerList<IObject> objects_;
    PointerList<ICollision> collisions_;
    PointerList<IConstContainer> containers_;
    PointerList<IForce> forces_;
    PointerList<IOperator> operators_;
    PointerList<IClothAuxiliary> auxiliaries_;
};

class ClothManager : public ClothBase {
public:
    ClothManager() = default;
    virtual ~ClothManager();
    ClothManager(const ClothManager&) = delete;
    ClothManager& operator=(const ClothManager&) = delete;

    bool AddGroup(ClothGroup* item);
    bool AddCollision(ICollision* item);
    bool AddConstraint(IConstraint* item);
    bool AddForce(IForce* item);
    bool AddOperator(IOperator* item);
    bool AddAuxiliary(IClothAuxiliary* item);
    bool RemoveGroup(ClothGroup* item);
    bool RemoveCollision(ICollision* item);
    bool RemoveConstraint(IConstraint* item);
    bool RemoveForce(IForce* item);
    bool RemoveOperator(IOperator* item);
    bool RemoveAuxiliary(IClothAuxiliary* item);
    void SetDebugSink(IClothDebugSink* sink) { sink_ = sink; }

    // Every group is prepared before the first one steps its objects.
    void Step();
    void ReportDebug();
    void Clear();

    const PointerList<ClothGroup>& Groups() const { return groups_; }
    const PointerList<ICollision>& Collisions() const { return collisions_; }
    const PointerList<IConstraint>& Constraints() const { return constraints_; }
    const PointerList<IForce>& Forces() const { return forces_; }
    const PointerList<IOperator>& Operators() const { return operators_; }
    const PointerList<IClothAuxiliary>& Auxiliaries() const { return auxiliaries_; }

private:
    PointerList<ClothGroup> groups_;
    PointerList<ICollision> collisions_;
    PointerList<IConstraint> constraints_;
    PointerList<IForce> forces_;
    PointerList<IOperator> operators_;
    PointerList<IClothAuxiliary> auxiliaries_;
    IClothDebugSink* sink_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
