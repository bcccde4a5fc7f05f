// The resolver between the handles that physics instances keep for records of a physics
// resource and the addresses to read now, so the resource's memory may move between frames.
// A handle is pointer-sized. The default resolver (DumyPointer) keeps plain addresses; the
// resource side supplies resolvers whose handle is the address minus the memory's current base.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>

namespace Varn::Kiva::Engine::Kinet::Controller {

class NodeMemoryPointer {
public:
    using Handle = std::uintptr_t;

    NodeMemoryPointer() : meshMapper_(this) {}
    virtual ~NodeMemoryPointer() = default;
    NodeMemoryPointer(const NodeMemoryPointer&) = delete;
    NodeMemoryPointer& operator=(const NodeMemoryPointer&) = delete;

    // The address a stored handle stands for now.
    virtual const void* ToPointer(Handle handle) const = 0;
    // The handle to store for an address inside the resource.
    virtual Handle ToOffset(const void* address) const = 0;

    // The same resolution as a mesh shape's data mapper (the handle kept, the address read on
    // every access); valid as long as this resolver.
    RigidDynamics::IMeshDataMapper* MeshMapper() { return &meshMapper_; }

private:
    class MeshMapperAdapter final : public RigidDynamics::IMeshDataMapper {
    public:
        explicit MeshMapperAdapter(const NodeMemoryPointer* owner) : owner_(owner) {}
        const void* Map(const void* stored) override { return owner_->ToPointer(Handle(stored)); }
        const void* MapOnce(const void* address) override {
            return reinterpret_cast<const void*>(owner_->ToOffset(address));
        }

    private:
        const NodeMemoryPointer* owner_;
    };
    MeshMapperAdapter meshMapper_;
};

// Handles are plain addresses.
class DumyPointer final : public NodeMemoryPointer {
public:
    const void* ToPointer(Handle handle) const override { return reinterpret_cast<const void*>(handle); }
    Handle ToOffset(const void* address) const override { return Handle(address); }
};

// The library's default resolver, used where a caller gives none.
DumyPointer& GetDumyPointer();

}  // namespace Varn::Kiva::Engine::Kinet::Controller
