// Model objects of "vmdl" resources. KaxDummyModel is the red unit cube drawn when a model is
// missing or cannot be made: 24 vertices of 36 bytes (position, normal, a colour word in the
// point-size place, two unwritten floats), six quads facing -x, +x, -y, +y, -z, +z.
#pragma once
#include <Kiva/Engine/KivaVfx/Resource/ChunkRelocation.h>
#include <Kiva/Engine/Vfx/Kax/Resource/BaseResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Texture/VfxTexture.h>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {
class VfxAnimationResource;
class VfxMaterialResource;
class VfxModelInstanceResource;
class VfxModelResource;
}
namespace Varn::Kiva::Engine::Vfx::VfxResourceFormat {
class AnimationImage;
class InstanceImage;
class ModelImage;
}
namespace Varn::Kiva::Engine::Vfx::ResourceLoader::Model {
struct LoadedModelImage;
}

namespace Varn::Kiva::Engine::Dw::Renderer {
class LightSet;
}

namespace Varn::Kiva::Engine::Vfx::Kax::Resource {

class KaxTexture;

// The model object of a kind-1 "vmdl" record: an effect model resource built from the
// record's embedded model file, its texture table bound through a finder. The object builds
// from a copy of the file that it owns, so moves of the resource's block never reach the
// model. Build checks the file against the image and answers false when no model can be made
// (the resource then draws the dummy). The record's animation and instance files (copies
// too) become the model's animation and instance resources; an animation file must be of
// version 3 or later. The buffer descriptor is not read: the model keeps its own vertex data.
class KaxModel : public BaseModel {
public:
    static constexpr std::uint32_t kRecordSize = 72;
    static constexpr std::uint32_t kFileHeaderSize = 16;

    explicit KaxModel(std::uint8_t category);
    ~KaxModel() override;

    // From the main record at record of image; finder binds the texture list (entries of 24
    // bytes: id, type code). False, the object empty, when the file is absent, past the image,
    // of an unknown version or refused by the model build.
    bool Build(const KivaVfx::Resource::ChunkView& image, std::uint32_t record,
               IVfxObject::IResourceReference* finder);

    std::uint32_t GetMemorySize() const override { return memorySize_ + std::uint32_t(sizeof(*this)); }
    void OnDataMoved(std::int32_t, bool) override {}
    void OnEndedGC() override {}
    void Draw() override;
    void SetControlColor(const float* colour) override;
    std::uint32_t GetMeshCount() const override;
    bool HasLitMaterial() const override;
    void PrepareParameters() override;
    void ResetMeshTextures() override;
    void SetWorldMatrix(const Matrix44& matrix) override;
    const Aabb* GetBoundingBox() const override;
    const Matrix44* GetMatrix() const override;
    void GetBoundingSphere(Vector* out) const override;
    std::uint32_t GetModelKind() const override { return modelKind_; }
    bool HasModelFlag() const override { return modelFlags_ & 1u; }

    VfxResourceModel::VfxModelResource* GetModelResource() const { return model_; }
    VfxResourceModel::VfxAnimationResource* GetAnimationResource() const { return animation_; }
    VfxResourceModel::VfxModelInstanceResource* GetInstanceResource() const { return instance_; }
    std::uint32_t GetFileVersion() const { return fileVersion_; }

    // The node matrices from matrix, then up to four lights of the set (null: none) into the
    // effect light table with their count. A disabled light is written as kind 0 (none), a
    // directional one as kind 1, a spot as kind 2, any other as kind 3 with its spot and range
    // values 0; colours are the light's times its intensity. The set carries no ambient
    // colours: the table's ambient entries are left as they are.
    void SetTransformAndLights(const ::Varn::Kiva::Engine::Dw::Renderer::LightSet* lights, const Matrix44& matrix);
    static void WriteLights(const ::Varn::Kiva::Engine::Dw::Renderer::LightSet* lights);

    // The mesh's current texture at index becomes texture's effect texture, or its default
    // texture again for null; a mesh or index out of range changes nothing. The defaults stay.
    void SetMeshTexture(std::uint32_t mesh, std::uint32_t index, const KaxTexture* texture);

    // What the game's distortion control gives: the model centre, then w4 to w14 of its
    // record (as floats), then the two textures (engine texture objects; null: none).
    struct DistortionRecord {
        float centre[4];
        float w[11];  // w4 .. w14
        void* textureB = nullptr;
        void* textureA = nullptr;
    };
    // "fogParam" = value, or (1, 1, 1, 1) for null (nothing without that parameter).
    static void SetFogParam(const float* value);
    // "fogParam" (1, 1, 1, 1) and "fogColor" (0, 0, 0, 0).
    static void ResetFog();
    // "distortionParam" (w12, w4, w5, w9), "distortionPivot" (w6, w7, 0, 1),
    // "distortionNormalPower" (w13, w14, 0, 1), "distortionScreenTexSize" (w10, w11, 0, 1),
    // "distortionModelCenter" the centre, "distortionRotMatrix" the turn about z by w8; the
    // material's shader samplers at its screen slots 0 and 3 take texture A, 1 and 4 texture B
    // (slots of 255 or past the shader's samplers are skipped).
    static void SetDistortionParameters(VfxResourceModel::VfxMaterialResource* material, const DistortionRecord& record);

    // The saved vector parameters (16 bytes each, mesh by mesh) and their count.
    std::uint32_t GetSavedParameterCount() const { return saved_; }

private:
    void Release_();
    void TakeSnapshot_();
    // A copy of the embedded file named at field (address) and field + 4 (size): null when it
    // is absent, too short for its header or past the image, with ok false for the last two.
    std::uint8_t* CopyFile_(const KivaVfx::Resource::ChunkView& image, std::uint32_t field, std::uint32_t* size,
                            bool* ok);
    bool BuildAnimation_(const KivaVfx::Resource::ChunkView& image, std::uint32_t record);
    bool BuildInstance_(const KivaVfx::Resource::ChunkView& image, std::uint32_t record);

    VfxResourceModel::VfxModelResource* model_ = nullptr;
    VfxResourceFormat::ModelImage* view_ = nullptr;
    ResourceLoader::Model::LoadedModelImage* loaded_ = nullptr;
    std::uint8_t* file_ = nullptr;  // the copy the model is built from
    VfxResourceModel::VfxAnimationResource* animation_ = nullptr;
    VfxResourceFormat::AnimationImage* animationView_ = nullptr;
    std::uint8_t* animationFile_ = nullptr;
    VfxResourceModel::VfxModelInstanceResource* instance_ = nullptr;
    VfxResourceFormat::InstanceImage* instanceView_ = nullptr;
    void* loadedInstance_ = nullptr;
    std::uint8_t* instanceFile_ = nullptr;
    std::uint32_t modelKind_ = 0;
    std::uint32_t modelFlags_ = 0;
    std::uint32_t fileVersion_ = 0;
    VfxResourceModel::VfxTexture** meshTextures_ = nullptr;  // per mesh, its own current textures
    std::uint32_t* meshTextureStarts_ = nullptr;
    std::uint8_t* snapshot_ = nullptr;  // saved values, then one start index per mesh
    std::uint32_t* starts_ = nullptr;
    std::uint32_t saved_ = 0;
    Aabb noBox_;
    Matrix44 identity_;
};

class KaxDummyModel : public BaseModel {
public:
    struct Vertex {
        float position[3];
        float normal[3];
        std::uint32_t colour;
        float unused[2];
    };
    static_assert(sizeof(Vertex) == 36);
    static constexpr std::uint32_t kVertexCount = 24;
    static constexpr std::uint32_t kPrimitiveQuads = 7;
    static constexpr std::uint32_t kVertexFlags = 306;  // position, normal, point size, one set
    static constexpr std::uint8_t kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                                  {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};

    explicit KaxDummyModel(std::uint8_t category);

    std::uint32_t GetMemorySize() const override { return memorySize_ + std::uint32_t(sizeof(*this)); }
    void OnDataMoved(std::int32_t, bool) override {}
    void OnEndedGC() override {}
    // The world matrix from the stored matrix, the 24 vertices as quads, the world back to
    // identity.
    void Draw() override;
    void SetControlColor(const float*) override {}
    std::uint32_t GetMeshCount() const override { return 1; }
    bool HasLitMaterial() const override { return false; }
    void PrepareParameters() override {}
    void ResetMeshTextures() override {}
    void SetWorldMatrix(const Matrix44&) override {}
    const Aabb* GetBoundingBox() const override { return &box_; }
    const Matrix44* GetMatrix() const override { return &matrix_; }
    void GetBoundingSphere(Vector* out) const override { *out = Vector(0, 0, 0, 1); }
    std::uint32_t GetModelKind() const override { return 3; }
    bool HasModelFlag() const override { return false; }
    // Kept for the next Draw.
    void SetTransform(const Matrix44& matrix) { matrix_ = matrix; }

    const Vertex* GetVertices() const { return vertices_; }

private:
    Aabb box_;
    Matrix44 matrix_;
    Vertex vertices_[kVertexCount] = {};
};

// The effect texture a model's texture-list entry {type, id} binds, found through finder: a
// missing resource, and one without a texture object (another kind of resource, or a texture
// resource left without one), give the dummy texture's with a level-2 line; null only when
// there is no dummy either.
VfxResourceModel::VfxTexture* FindModelTexture(IVfxObject::IResourceReference* finder, std::uint32_t type,
                                               const std::uint8_t* id);

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Resource
