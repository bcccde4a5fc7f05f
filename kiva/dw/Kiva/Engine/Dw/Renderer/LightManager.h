// Which lights light each drawable. Two named light sets ("Default" and "Alternative"), the
// global lights the game registers, and a per-frame culling record from the camera: global
// lights are culled once per frame, then each drawable taking part (culling bit 0x400) gets
// the best four lights of each of two groups in its ModulatedLightSet. Drawing thread only;
// register global lights on it or between frames.
#pragma once
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Frustum.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {

class DrawableNode;
class LightNode;
class WindParameter;

// A named list of lights installed by its users (null: none) and the wind of the drawables
// it lights. The light vector must stay valid while the set is in use; its owner is the user.
class LightSet : public DwRendererMemoryObject {
public:
    explicit LightSet(const char* setName) : name(setName) {}
    const char* name;
    std::vector<LightNode*>* lights = nullptr;
    WindParameter* wind = nullptr;  // null: no wind
    std::uint8_t useContextLight = 0;
};

// The spherical-harmonics part of a drawable's lighting, filled by the probe manager.
class SphericalHarmonicsLight : public DwRendererMemoryObject {
public:
    ~SphericalHarmonicsLight() override = default;
    std::int32_t index = -1;
};

// A drawable's selected lights, made on first use and owned by the drawable.
class ModulatedLightSet : public DwRendererMemoryObject {
public:
    static constexpr std::int32_t kGroupSize = 4;
    LightNode* lights[2][kGroupSize] = {};
    std::int32_t counts[2] = {0, 0};
    SphericalHarmonicsLight probe;
};

// The camera as the light culling sees it.
struct CameraCullingRecord {
    ::Varn::Kiva::Engine::Math::Matrix44 view, viewProjection;
    ::Varn::Kiva::Engine::Math::Vector cameraPosition;
    ::Varn::Kiva::Engine::Math::Vector tangents;  // (horizontal, vertical, 0, 0) half-angle tangents
    ::Varn::Kiva::Engine::Math::Vector secants;   // their secants, z = 1
    float nearDistance = 0.0f, farDistance = 0.0f;
    ::Varn::Kiva::Engine::Math::Frustum frustum{};

    // False when the sphere lies wholly outside the view cone or before near / beyond far.
    bool SphereVisible(const ::Varn::Kiva::Engine::Math::Vector& centre, float radius) const;
    // The six-plane box test.
    bool BoxVisible(const ::Varn::Kiva::Engine::Math::Aabb& box) const;
};

// Lookup of a model's lights by index, for light groups.
class ILightLookup {
public:
    virtual ~ILightLookup() = default;
    virtual LightNode* FindLight(std::int32_t index) = 0;
};

class LightManager : public DwRendererMemoryObject {
public:
    static constexpr std::size_t kMaxCandidates = 32;

    LightManager();
    ~LightManager() override;
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    void AddLight(LightNode* light);
    void AddLights(const std::vector<LightNode*>& lights);
    // The first occurrence of each.
    void RemoveLight(LightNode* light);
    void RemoveLights(const std::vector<LightNode*>& lights);
    // Lights still registered stop the program (their owners forgot to remove them).
    void Shutdown();

    // The culling record from the camera (view first, then projection).
    void SetCamera(const ::Varn::Kiva::Engine::Math::Matrix44& view,
                   const ::Varn::Kiva::Engine::Math::Matrix44& projection);
    // The global lights that VisibleLight keeps, in order.
    void CullGlobalLights();
    // The light when it takes part this frame, else null; writes its importance and culled
    // flag, and an ambient light's colour x intensity into the context's ambient colour.
    LightNode* VisibleLight(LightNode* light) const;
    // The drawable's selection, when its culling bit 0x400 is set (else it keeps its last).
    void SelectLights(DrawableNode* drawable);
    // The lights the lookup gives for each index, in order (null answers skipped).
    std::vector<LightNode*> BuildLightGroup(const std::vector<std::int32_t>& indices, ILightLookup& lookup) const;

    LightSet* DefaultSet() const { return defaultSet; }
    LightSet* AlternativeSet() const { return alternativeSet; }
    const CameraCullingRecord& Record() const { return *record; }
    const std::vector<LightNode*>& GlobalLights() const { return globalLights; }
    const std::vector<LightNode*>& VisibleGlobalLights() const { return visibleGlobalLights; }

    // Does the sphere touch the box (inside, or nearer than radius)?
    static bool SphereTouchesBox(const ::Varn::Kiva::Engine::Math::Vector& centre, float radius,
                                 const ::Varn::Kiva::Engine::Math::Aabb& box);

private:
    CameraCullingRecord* record = nullptr;
    std::vector<LightNode*> globalLights;
    std::vector<LightNode*> visibleGlobalLights;
    LightSet* defaultSet = nullptr;
    LightSet* alternativeSet = nullptr;
};

// The draw manager's light manager, or null.
LightManager* GetLightManager();

}  // namespace Varn::Kiva::Engine::Dw::Renderer
