// Attribute objects (type 11): a placed collision volume with a table of named per-attribute
// values. The base object holds the collision model node ("bhp") and answers table queries
// from the host's table (a node resolved from the collision node's name) or, without one,
// from its record; each instance's property owns a body built from the collision model.
// Values are big-endian bit fields: a row is an attribute code such as a hit triangle's.
// Layout update thread; nothing locks.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Lay/Calyra/External/Kinet/LayRigidBodyManipulator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectCreator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

inline constexpr const char* kClassAttribute = "BaseObjects/Attribute/AttributeBaseObject";

class IAttributeBaseObject : public ILayoutBaseObject {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

    // Takes a reference on node (null allowed) and asks the table resolver for the host table.
    virtual void SetCollisionNode(ResourceNode* node) = 0;
    virtual const ::FixedName* GetCollisionResourceName() = 0;  // null without record
    virtual std::uint32_t GetColumnCount() = 0;
    virtual std::int32_t FindColumn(const char* name) = 0;  // -1 when absent or for null
    virtual const char* GetColumnName(std::int32_t column) = 0;
    virtual std::uint32_t GetColumnWord(std::int32_t column) = 0;
    virtual const char* GetTableName() = 0;
    virtual std::uint32_t GetRowCount(std::int32_t column) = 0;
    virtual const std::uint8_t* GetRowData() = 0;
    virtual std::uint32_t GetValueByName(const char* name, std::uint32_t row) = 0;
    // 0 for a column or row outside the table or a bit count outside 1 to 31.
    virtual std::uint32_t GetValue(std::int32_t column, std::uint32_t row) = 0;
    virtual std::uint32_t GetNamedValue(const char* name) = 0;
    virtual bool HasMeshTable() = 0;
    virtual void Refresh(bool rebuild) = 0;
    virtual bool GetMeshColumnFlag(std::int32_t column) = 0;
    // A new body of the collision model at world, scaled; the caller owns the reference.
    virtual External::Kinet::ILayRigidBodyManipulator* CreateBody(const Math::Matrix44& world,
                                                                  const Math::Vector& scale) = 0;
};

// The base object when it is an attribute object, else null.
IAttributeBaseObject* AsAttributeBaseObject(ILayoutBaseObject* object);

// Hooks the host installs before layouts are built (null: not called).
using AttributeTableResolverFunction = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* (*)(const char*);
using AttributeBodyHookFunction = void (*)(const char* instanceName);
extern AttributeTableResolverFunction AttributeTableResolver;
extern AttributeBodyHookFunction AttributeBodyHook;

class AttributeBaseObject : public LayoutBaseObject<IAttributeBaseObject> {
public:
    static constexpr std::int32_t kType = 11;

    ~AttributeBaseObject() override;

    std::int32_t GetType() override { return kType; }
    void Setup(const LayoutSetupContext& context) override;
    bool SetupInstance(ILayoutInstanceObject* instance, const Math::Matrix44* world) override;
    bool BindResources(ILayoutResourceBindInfo* info) override;
    bool UnbindResources(LayoutResourceResults* releaseArray) override;
    std::int32_t GetResourceCount() override { return 1; }
    const ::FixedName* GetResourceName(std::int32_t) override { return GetCollisionResourceName(); }
    std::uint32_t GetResourceTypeCode(std::int32_t) override;
    ResourceNode* FindBoundResource(const std::uint32_t* typeCode, const ::FixedName* name) override;

    void SetCollisionNode(ResourceNode* node) override;
    const ::FixedName* GetCollisionResourceName() override;
    std::uint32_t GetColumnCount() override;
    std::int32_t FindColumn(const char* name) override;
    const char* GetColumnName(std::int32_t column) override;
    std::uint32_t GetColumnWord(std::int32_t column) override;
    const char* GetTableName() override { return nullptr; }
    std::uint32_t GetRowCount(std::int32_t column) override;
    const std::uint8_t* GetRowData() override;
    std::uint32_t GetValueByName(const char* name, std::uint32_t row) override {
        const std::int32_t column = FindColumn(name);
        return column >= 0 ? GetValue(column, row) : 0;
    }
    std::uint32_t GetValue(std::int32_t column, std::uint32_t row) override;
    std::uint32_t GetNamedValue(const char* name) override;
    bool HasMeshTable() override { return false; }
    void Refresh(bool rebuild) override;
    bool GetMeshColumnFlag(std::int32_t) override { return false; }
    External::Kinet::ILayRigidBodyManipulator* CreateBody(const Math::Matrix44& world,
                                                          const Math::Vector& scale) override;

    ResourceNode* GetCollisionNode() const { return collisionNode_; }
    ResourceNode* GetHostTable() const { return hostTable_; }

protected:
    std::uint32_t TypeDataField() override { return 68; }

private:
    // A column's place in a row, from the host table or the record; false when there is none.
    struct ColumnLayout {
        std::uint32_t offset, shift, bits, stride;
    };
    bool GetColumnLayout(std::int32_t column, ColumnLayout* out);
    // The host table's bytes and size; null without a usable table.
    const std::uint8_t* HostBytes(std::uint32_t* size) const;
    void BuildTemporaryBody();
    void SetHostTable(ResourceNode* node);

    ResourceNode* collisionNode_ = nullptr;
    ResourceNode* hostTable_ = nullptr;  // not counted: the resolver's owner keeps it
};

class AttributeInstanceObjectProperty : public LayoutInstanceObjectProperty<ILayoutInstanceObjectProperty> {
public:
    ~AttributeInstanceObjectProperty() override { SetRigidBodyManipulator(nullptr); }

    // world = the instance's local matrix x matrix, given to the body; nothing without one.
    void UpdateBodyTransform(const Math::Matrix44& matrix);

    std::int32_t GetType() override { return AttributeBaseObject::kType; }
    const RigidBodyManipulator* GetRigidBodyManipulator() const override { return manipulator_; }
    RigidBodyManipulator* GetRigidBodyManipulator() override { return manipulator_; }
    void UpdateWorldMatrix(const Math::Matrix44& parent, ILayoutInstanceObject* instance) override;
    void OnChanged(ILayoutInstanceObject* instance) override;
    void OnBaseObjectNotify0(ILayoutBaseObject* object) override;
    void OnBaseObjectNotify1(ILayoutBaseObject* object) override;
    void OnBaseObjectNotify2(ILayoutBaseObject* object) override;
    void TerminateTypeSpec() override { SetRigidBodyManipulator(nullptr); }
    bool InitializeTypeSpec() override;
    void Dump(Common::ILayoutStringList*) override {}

    void SetRigidBodyManipulator(RigidBodyManipulator* manipulator);
    // The instance's own value of the name when its override list is on (0 when not listed),
    // else the base object's named value.
    std::uint32_t GetValueByNameForInstance(const char* name);

private:
    void SetupFromBase();

    float parent_[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    RigidBodyManipulator* manipulator_ = nullptr;
};

class AttributeBaseObjectCreator : public LayoutBaseObjectCreator {
public:
    AttributeBaseObjectCreator() : LayoutBaseObjectCreator(AttributeBaseObject::kType, kClassAttribute) {}
    ILayoutBaseObject* CreateBaseObject() override {
        return new (LayTag("Kiva.Lay.Layout.BaseObj")) AttributeBaseObject;
    }
    ILayoutInstanceObjectProperty* CreateInstanceObjectProperty() override {
        return new (LayTag("Kiva.Lay.Layout.InstProp")) AttributeInstanceObjectProperty;
    }
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
