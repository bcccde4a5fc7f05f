// A placed layout instance of the game's map layout, as far as the scene data sheet's
// instance table reads it: its name, id, base-object type and parameter kind. The map load
// makes one per placed object; the table only borrows them.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::scene::Layout {

class VireoLayoutInstanceObject {
public:
    VireoLayoutInstanceObject(const char* name, std::int32_t baseObjectType, std::int32_t paramKind)
        : name_(FixedName::fromText(name)), id_(name_), type_(baseObjectType), kind_(paramKind) {}
    virtual ~VireoLayoutInstanceObject() = default;

    // Valid as long as the instance.
    const char* getInstanceName() const { return name_.c_str(); }
    void getId(FixedName* out) const { *out = id_; }
    std::int32_t getBaseObjectType() const { return type_; }
    std::int32_t getBaseObjectParamKind() const { return kind_; }

private:
    FixedName name_;
    FixedName id_;
    std::int32_t type_;
    std::int32_t kind_;
};

}  // namespace vireo::scene::Layout
