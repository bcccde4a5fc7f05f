// Trigger boxes (type 8): a placed volume whose instances each own one overlap-only body in
// the physics world and pass its contacts to the registered event listeners. With crossing
// tracking on, the property remembers where each touching body was and reports when one
// passes from one side of the box's local z = 0 plane to the other. Layout update thread;
// contacts arrive on the thread that fetches the physics results.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/External/Kinet/LayRigidBodyManipulator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/BoxShape.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectCreator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>
#include <Kiva/Engine/Lay/Calyra/Layout/PlacedBoxProperty.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

inline constexpr const char* kClassTriggerBox = "BaseObjects/TriggerBox/TriggerBoxBaseObject";

// CreateInstanceRigidBody returns the body for information; the reference that keeps it for the
// instance belongs to the property.
class ITriggerBoxBaseObject : public ILayoutBaseObject {
public:
    virtual std::uint8_t GetShapeKind() = 0;  // record byte 17
    virtual bool IsCrossingTracked() = 0;     // bit 0 of record byte 18
    // A new body shaped and placed for the instance, handed to its property; null when none.
    virtual External::Kinet::ILayRigidBodyManipulator* CreateInstanceRigidBody(ILayoutInstanceObject* instance,
                                                                               const Math::Matrix44* parent) = 0;
};

// The numbers match the physics event kinds, and OnContact casts any kind up to kTriggerLeave
// directly. Keep kTriggerLeave the largest value.
enum TriggerContactKind : std::uint32_t { kTriggerEnter = 0, kTriggerStay = 1, kTriggerLeave = 2 };

// Lives on OnContact's stack for the length of the callbacks, so a listener must copy what it
// wants to keep. The pointers carry no extra reference.
struct TriggerContactInfo {
    External::Kinet::ILayRigidBodyManipulator* other;
    // Can be null, as a contact is passed on before the instance is checked.
    ILayoutInstanceObject* instance;
};

// Both pointers are set here, because a crossing is reported only after the other body, the
// instance and its base object have been checked.
struct TriggerCrossingInfo {
    External::Kinet::ILayRigidBodyManipulator* other;
    ILayoutInstanceObject* instance;
    std::uint8_t side;  // 1: now on the front side, 0: on the back side
};

// The property takes no reference on a listener, so one must be removed before it is destroyed. A
// crossing follows the contact call for the same event, and a leave brings no crossing.
class ITriggerBoxEventListener {
public:
    virtual ~ITriggerBoxEventListener() = default;
    virtual void OnTriggerContact(TriggerContactKind kind, const TriggerContactInfo* info) = 0;
    virtual void OnTriggerCrossing(const TriggerCrossingInfo* info) = 0;
};

class ITriggerBoxInstanceObjectProperty : public ILayoutInstanceObjectProperty {
public:
    virtual const RigidBodyManipulator* GetManipulator() const = 0;
    // No reference is added for the caller; the pointer is good for as long as the property or
    // someone else holds the body.
    virtual RigidBodyManipulator* GetManipulator() = 0;
    virtual void SetRigidBodyManipulator(RigidBodyManipulator* manipulator) = 0;
    virtual bool CreateRigidBody() = 0;
    virtual void GetBottomFitOffset(Math::Vector* out) = 0;
    virtual Math::Vector GetBottomFitOffset() = 0;
    virtual void SetBottomFitOffset(const Math::Vector& offset) = 0;  // only y is kept
    virtual void SetBottomFitOffset(float x, float y, float z) = 0;
    virtual void GetWorldMatrix(Math::Matrix44* out) = 0;
    virtual void GetInverseWorldMatrix(Math::Matrix44* out) = 0;
    virtual Math::Matrix44 GetInverseWorldMatrix() = 0;
    // z of the point in the body's frame is not negative.
    virtual bool IsOnFrontSide(const Math::Vector& point) = 0;
    virtual void AddEventListener(ITriggerBoxEventListener* listener) = 0;
    virtual void RemoveEventListener(ITriggerBoxEventListener* listener) = 0;
    virtual std::uint32_t GetEventListenerCount() = 0;
    virtual const ITriggerBoxEventListener* GetEventListener(std::uint32_t index) const = 0;
    virtual ITriggerBoxEventListener* GetEventListener(std::uint32_t index) = 0;
    virtual void ClearEventListeners() = 0;
};

// Caches no settings: the shape kind and the tracking bit are read from the record at each call.
class TriggerBoxBaseObject : public LayoutBaseObject<ITriggerBoxBaseObject> {
public:
    static constexpr std::int32_t kType = 8;

    std::int32_t GetType() override { return kType; }
    std::uint8_t GetShapeKind() override;
    bool IsCrossingTracked() override;
    External::Kinet::ILayRigidBodyManipulator* CreateInstanceRigidBody(ILayoutInstanceObject* instance,
                                                                       const Math::Matrix44* parent) override;
    // Success means that a body came back. The pointer is only tested, since the property is the
    // one that keeps it.
    bool SetupInstance(ILayoutInstanceObject* instance, const Math::Matrix44* world) override {
        return CreateInstanceRigidBody(instance, world) != nullptr;
    }

protected:
    std::uint32_t TypeDataField() override { return 28; }
};

// Holds a counted reference to the body, the listeners to inform and, while crossings are tracked,
// one history entry per touching body. The collision listener is registered by address, so the
// object must stay in place while a body is attached.
class TriggerBoxInstanceObjectProperty : public LayoutInstanceObjectProperty<ITriggerBoxInstanceObjectProperty> {
public:
    // Where a touching body was on its last two contacts.
    struct PositionHistory {
        // RecordPosition fills this struct by position, so the order current, previous, bodyId
        // must stay.
        float current[3];
        float previous[3];
        // Keyed by id and not by pointer, so an entry neither keeps the other body alive nor
        // depends on its address.
        std::int64_t bodyId;
    };

    TriggerBoxInstanceObjectProperty();
    ~TriggerBoxInstanceObjectProperty() override;

    std::int32_t GetType() override { return TriggerBoxBaseObject::kType; }
    // Gives the same pointer as GetManipulator; one serves the general property interface, the
    // other the trigger box interface.
    const RigidBodyManipulator* GetRigidBodyManipulator() const override { return manipulator_; }
    RigidBodyManipulator* GetRigidBodyManipulator() override { return manipulator_; }
    void UpdateWorldMatrix(const Math::Matrix44& parent, ILayoutInstanceObject* instance) override;
    void OnChanged(ILayoutInstanceObject* instance) override;
    void TerminateTypeSpec() override;
    bool InitializeTypeSpec() override;
    void Dump(Common::ILayoutStringList* lines) override;

    const RigidBodyManipulator* GetManipulator() const override { return manipulator_; }
    RigidBodyManipulator* GetManipulator() override { return manipulator_; }
    void SetRigidBodyManipulator(RigidBodyManipulator* manipulator) override;
    bool CreateRigidBody() override;
    void GetBottomFitOffset(Math::Vector* out) override { *out = Math::Vector(0, bottomFit_, 0, 1); }
    Math::Vector GetBottomFitOffset() override { return Math::Vector(0, bottomFit_, 0, 1); }
    // Stores the value only. GetWorldMatrix sees it at once, but the body does not move until the
    // next UpdateWorldMatrix or OnChanged.
    void SetBottomFitOffset(const Math::Vector& offset) override { bottomFit_ = offset.y; }
    void SetBottomFitOffset(float, float y, float) override { bottomFit_ = y; }
    void GetWorldMatrix(Math::Matrix44* out) override;
    void GetInverseWorldMatrix(Math::Matrix44* out) override;
    Math::Matrix44 GetInverseWorldMatrix() override;
    bool IsOnFrontSide(const Math::Vector& point) override;
    void AddEventListener(ITriggerBoxEventListener* listener) override;
    void RemoveEventListener(ITriggerBoxEventListener* listener) override;
    std::uint32_t GetEventListenerCount() override { return std::uint32_t(listeners_.GetCount()); }
    const ITriggerBoxEventListener* GetEventListener(std::uint32_t index) const override;
    ITriggerBoxEventListener* GetEventListener(std::uint32_t index) override;
    // May be called from inside a callback: OnContact tests the live count at each step, so its
    // loop then ends.
    void ClearEventListeners() override { listeners_.Reset(); }

    std::size_t GetHistoryCount() const { return history_.GetCount(); }
    const PositionHistory* FindHistory(std::int64_t bodyId) const;

private:
    // Adapter that receives the physics callbacks, so the property need not implement that
    // interface itself. As a nested class it may call the private OnContact.
    class CollisionListener : public External::Kinet::ILayRigidBodyCollisionListener {
    public:
        explicit CollisionListener(TriggerBoxInstanceObjectProperty* owner) : owner_(owner) {}
        void Unused() override {}
        void OnCollision(const External::Kinet::LayRigidBodyCollisionEvent& event) override {
            owner_->OnContact(event);
        }

    private:
        // Plain back pointer; the listener is a member of its owner and so cannot outlive it.
        TriggerBoxInstanceObjectProperty* owner_;
    };

    void OnContact(const External::Kinet::LayRigidBodyCollisionEvent& event);
    // The other body's entry, made or moved on; null when the history cannot grow.
    PositionHistory* RecordPosition(RigidBodyManipulator* other);

    // Change it only through SetRigidBodyManipulator, which keeps the reference and the listener
    // registration in step.
    RigidBodyManipulator* manipulator_ = nullptr;
    // Measured after the instance's scale, which is why GetWorldMatrix divides it by scale.y.
    float bottomFit_ = 0.0f;
    Common::TDynamicPointerArray<ITriggerBoxEventListener> listeners_;
    // Three axis rows and a translation row. It starts as the identity, so matrices asked for
    // before the first UpdateWorldMatrix leave the instance in its own local space.
    float parent_[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    // The constructor only stores the pointer, so passing this is fine although the owner is not
    // fully built yet.
    CollisionListener collisionListener_{this};
    // Searched linearly by bodyId. Contacts other than a leave add or update an entry, and a leave
    // removes it.
    Common::TDynamicArray<PositionHistory> history_;
};

// Pairs the type number with the class name and makes both halves, base object and property. They
// share kType, which code checks before casting, so the two must change together.
class TriggerBoxBaseObjectCreator : public LayoutBaseObjectCreator {
public:
    TriggerBoxBaseObjectCreator() : LayoutBaseObjectCreator(TriggerBoxBaseObject::kType, kClassTriggerBox) {}
    ILayoutBaseObject* CreateBaseObject() override {
        return new (LayTag("Kiva.Lay.Layout.BaseObj")) TriggerBoxBaseObject;
    }
    // The new property has no body yet; it gets one through SetupInstance or CreateRigidBody.
    ILayoutInstanceObjectProperty* CreateInstanceObjectProperty() override {
        return new (LayTag("Kiva.Lay.Layout.InstProp")) TriggerBoxInstanceObjectProperty;
    }
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
