// Cube maps (base type 20): the environment textures of draw environments. The base object
// loads one "bxt" texture per entry and, whenever it binds or unbinds them, tells each
// draw-environment object of its layout whose pair table is this record. Cube-map boxes
// (type 17) are the volumes a cube map applies in; the layout gives them no behaviour of
// their own. Layout build and update thread only.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectCreator.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

inline constexpr std::int32_t kCubeMapBaseType = 20;
inline constexpr std::int32_t kCubeMapBoxBaseType = 17;
inline constexpr const char* kClassCubeMap = "BaseObjects/EnvironmentMapDrawEnv/EnvironmentMapDrawEnvObject";
inline constexpr const char* kClassCubeMapBox = "BaseObjects/CubeMap/CubeMapBaseObject";
inline constexpr std::uint32_t kCubeMapRequestLimit = 128;

class ICubeMapBaseObject : public ILayoutBaseObject {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
    // Entry accessors answer null or 0 outside 0 .. count - 1 or outside the chunk.
    virtual const ::FixedName* GetCubeMapResourceName(std::int32_t index) = 0;
    virtual std::uint32_t GetCubeMapWord(std::int32_t index) = 0;
    virtual std::uint32_t GetCubeMapCount() = 0;
    virtual const ResourceNode* GetTextureNode(std::int32_t index) const = 0;
    virtual ResourceNode* GetTextureNode(std::int32_t index) = 0;
};

class ICubeMapBoxBaseObject : public ILayoutBaseObject {
public:
    std::int32_t GetType() override { return kCubeMapBoxBaseType; }
};

class CubeMapBaseObject : public LayoutBaseObject<ICubeMapBaseObject> {
public:
    // Registers its draw-environment listener in its own listener list.
    CubeMapBaseObject();
    // The listener goes first, then the texture references.
    ~CubeMapBaseObject() override;

    std::int32_t GetType() override { return kCubeMapBaseType; }
    std::uint32_t GetParameterData() override { return 0; }
    std::uint32_t GetTypeData() override { return 0; }
    bool SetupInstance(ILayoutInstanceObject*, const Math::Matrix44*) override { return true; }
    void OnInstanceSetup(ILayoutInstanceObject*, const Math::Matrix44*) override {}
    // Requests every texture from the loader; with more than 128 entries nothing is asked.
    void Setup(const LayoutSetupContext& context) override;
    // Takes node i from the bind info where this object has none or the info is usable;
    // listeners hear of any change. False when the info holds no nodes.
    bool BindResources(ILayoutResourceBindInfo* info) override;
    // Every node goes to the array (its reference with it), then the listeners hear.
    bool UnbindResources(LayoutResourceResults* releaseArray) override;
    std::int32_t GetResourceCount() override { return std::int32_t(GetCubeMapCount()); }
    const ::FixedName* GetResourceName(std::int32_t index) override { return GetCubeMapResourceName(index); }
    std::uint32_t GetResourceTypeCode(std::int32_t) override;
    ResourceNode* FindBoundResource(const std::uint32_t* typeCode, const ::FixedName* name) override;

    const ::FixedName* GetCubeMapResourceName(std::int32_t index) override;
    std::uint32_t GetCubeMapWord(std::int32_t index) override;
    std::uint32_t GetCubeMapCount() override;
    const ResourceNode* GetTextureNode(std::int32_t index) const override;
    ResourceNode* GetTextureNode(std::int32_t index) override;
    // Out of range does nothing; the old node is released, the new one referenced.
    void SetTextureNode(std::int32_t index, ResourceNode* node);

private:
    std::uint32_t Entry(std::int32_t index);  // offset of the 8-byte entry, 0 outside
    Common::TDynamicPointerArray<ResourceNode> nodes_;
    ILayoutBaseObjectListener* updateListener_ = nullptr;
};

class CubeMapBoxBaseObjectCreator : public LayoutBaseObjectCreator {
public:
    CubeMapBoxBaseObjectCreator() : LayoutBaseObjectCreator(kCubeMapBoxBaseType, kClassCubeMapBox) {}
    ILayoutBaseObject* CreateBaseObject() override;
};

class DrawEnvObjectCubeMapBaseObjectCreator : public LayoutBaseObjectCreator {
public:
    DrawEnvObjectCubeMapBaseObjectCreator() : LayoutBaseObjectCreator(kCubeMapBaseType, kClassCubeMap) {}
    ILayoutBaseObject* CreateBaseObject() override;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
