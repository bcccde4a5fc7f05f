// The engine-side objects that model and texture resources own. Objects of a dummy resource
// are marked shared: every resource that falls back to the dummy uses them, and only the
// dummy may delete them (Destroy stops the program for a shared object).
#pragma once
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Vfx/IVfxObject/IResource.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax::ExResource {
class ExBaseResource;
}

namespace Varn::Kiva::Engine::Vfx::Kax::Resource {

class BaseResource {
public:
    static constexpr std::uint8_t kFlagShared = 0x01;

    explicit BaseResource(std::uint8_t category) : category_(category) {}
    virtual ~BaseResource() = default;
    BaseResource(const BaseResource&) = delete;
    BaseResource& operator=(const BaseResource&) = delete;

    // The object's data plus the object itself.
    virtual std::uint32_t GetMemorySize() const = 0;
    virtual void OnDataMoved(std::int32_t displacement, bool relocated) = 0;
    virtual void OnEndedGC() = 0;

    // Deletes an object made with Common::NewObject; a shared one stops the program
    // ("not delete this instance."). Null does nothing.
    static void Destroy(BaseResource* object);

    const std::uint8_t* GetId() const { return id_; }
    void SetId(const std::uint8_t* id);
    ExResource::ExBaseResource* GetOwner() const { return owner_; }
    void SetOwner(ExResource::ExBaseResource* owner) { owner_ = owner; }
    bool IsShared() const { return (flags_ & kFlagShared) != 0; }
    void SetShared(bool on) { flags_ = std::uint8_t(on ? flags_ | kFlagShared : flags_ & ~kFlagShared); }
    std::uint8_t GetCategory() const { return category_; }

protected:
    std::uint8_t id_[IVfxObject::kResourceIdSize] = {};
    ExResource::ExBaseResource* owner_ = nullptr;
    std::uint32_t memorySize_ = 0;
    std::uint8_t flags_ = 0;
    std::uint8_t category_ = 0;
};

class BaseTexture : public BaseResource {
public:
    using BaseResource::BaseResource;
    // 0 a texture made from data or an engine texture, 1 the dummy.
    virtual std::uint32_t GetTextureKind() const = 0;
    // The image block moved (the texture node's notice).
    virtual void OnImageMoved(void* handle, std::int32_t displacement) = 0;
};

// What the drawables see of every model. The growable pointer array of the model base is
// filled by nothing in these classes and is not kept.
class BaseModel : public BaseResource {
public:
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
    using Aabb = ::Varn::Kiva::Engine::Math::Aabb;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    using BaseResource::BaseResource;

    virtual void Draw() = 0;
    virtual void SetControlColor(const float* colour) = 0;
    virtual std::uint32_t GetMeshCount() const = 0;
    virtual bool HasLitMaterial() const = 0;
    virtual void PrepareParameters() = 0;
    virtual void ResetMeshTextures() = 0;
    virtual void SetWorldMatrix(const Matrix44& matrix) = 0;
    virtual const Aabb* GetBoundingBox() const = 0;
    virtual const Matrix44* GetMatrix() const = 0;
    virtual void GetBoundingSphere(Vector* out) const = 0;
    virtual std::uint32_t GetModelKind() const = 0;
    virtual bool HasModelFlag() const = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Resource
