// The renderer's registry of shader handles: two hash tables (vertex and pixel) of 1,024
// buckets that group handles of equal identity into identical-shader sets, so materials that
// use the same program share one. A set's representative, the member that registration
// compares against and that drawing uses, is its most recently registered member (the front
// of its ring). A set lives while it has members: the last member's destruction destroys
// it, so no set is ever compared while its ring is empty. The factory is the base of the
// draw manager, published through a global pointer. It also loads a material's programs from
// its chunks (Formats/material.txt) into the material's shader list, attaching the drivers
// whose key constants each program declares. Drawing or loading thread, one at a time.
#pragma once
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Dw/Renderer/LinkTag.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/Renderer/ShaderHandle.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {

// Its own link sits in a bucket ring; `members` heads the ring of identical handles.
template <class Handle>
class IdenticalShaderSet : public LinkTag, public DwRendererMemoryObject {
public:
    IdenticalShaderSet() = default;
    // Leaves the members' ring and the bucket ring; the members stay alive (unset).
    ~IdenticalShaderSet() override;
    void* GetObject() override { return this; }

    // The most recently registered member; null when the ring is empty.
    Handle* Front() const { return members.IsAlone() ? nullptr : static_cast<Handle*>(members.next); }
    std::uint32_t Count() const;

    LinkTag members;
};

template <class Handle>
class ShaderManager : public DwRendererMemoryObject {
public:
    static constexpr std::uint32_t kBucketCount = 1024;
    static std::uint32_t BucketOf(const ShaderIdentity& identity) { return identity.id[0] & (kBucketCount - 1); }

    ShaderManager() = default;
    ~ShaderManager() override = default;  // the heads leave their rings; sets and handles stay
    ShaderManager(const ShaderManager&) = delete;
    ShaderManager& operator=(const ShaderManager&) = delete;

    // Puts the handle at the front of the set whose representative has its identity, or of
    // a new set put at the front of the bucket. Null (the handle left unregistered) when a new set
    // cannot be allocated, or for a null handle. A handle already in a set leaves it first.
    IdenticalShaderSet<Handle>* Register(Handle* handle);
    const LinkTag& Bucket(std::uint32_t index) const { return buckets[index]; }

private:
    LinkTag buckets[kBucketCount];
};

// What a draw asks a material's shader list for: the capability bits the shader must have
// and a tag word whose second byte (in memory order) is the pass kind.
struct ShaderSetRequest {
    std::uint32_t mask = 0;
    std::uint32_t tag = 0;
};

// The pass kind of a capability or request tag: its second byte as stored.
std::uint8_t PassKindOf(std::uint32_t tag);

// One program of a material: the set it was registered into and the material's own shader.
template <class Set, class Shader>
struct ShaderPair {
    Set* set = nullptr;
    Shader* shader = nullptr;
};

// The shader programs of one material, pair i of a stage being the stage's i-th program in
// the data ({null, null} when none filled it). Owned by its material.
class MaterialShaderList : public DwRendererFixedMemoryObject {
public:
    using VertexSet = IdenticalShaderSet<ShaderHandle<RenderInterface::VertexShader>>;
    using PixelSet = IdenticalShaderSet<ShaderHandle<RenderInterface::PixelShader>>;

    MaterialShaderList();
    ~MaterialShaderList() override;  // runs Release
    MaterialShaderList(const MaterialShaderList&) = delete;
    MaterialShaderList& operator=(const MaterialShaderList&) = delete;

    // Destroys the shader of every filled pair (a set goes with its last member), then empties
    // both arrays and frees their storage.
    void Release();
    // The set to draw with (its front shader): among the pairs whose front has the request's
    // pass kind (all pairs when none has), the last whose capability mask holds the request's
    // mask, else pair 0. Null for an empty array.
    VertexSet* SelectVertexShaderSet(const ShaderSetRequest& request) const;
    PixelSet* SelectPixelShaderSet(const ShaderSetRequest& request) const;

    std::vector<ShaderPair<VertexSet, VertexShader>> vertexPairs;
    std::vector<ShaderPair<PixelSet, PixelShader>> pixelPairs;
    bool inArena = false;  // placed in the renderer's linear arena
};

// Release, then the list's end (its memory freed unless it lies in an arena).
void destroyMaterialShaderList(MaterialShaderList* list);

class ShaderFactory : public DwRendererMemoryObject {
public:
    using VertexShaderSet = IdenticalShaderSet<ShaderHandle<RenderInterface::VertexShader>>;
    using PixelShaderSet = IdenticalShaderSet<ShaderHandle<RenderInterface::PixelShader>>;

    ShaderFactory();
    ~ShaderFactory() override;
    ShaderFactory(const ShaderFactory&) = delete;
    ShaderFactory& operator=(const ShaderFactory&) = delete;

    // Take the program over (the holder is emptied) and wrap it in a heap handle with a zero
    // identity and room for one driver. Null (the holder keeps the program) when the handle
    // cannot be allocated or the holder is empty.
    VertexShader* CreateVertexShader(RenderInterface::OwnedPtr<RenderInterface::VertexShader>& program);
    PixelShader* CreatePixelShader(RenderInterface::OwnedPtr<RenderInterface::PixelShader>& program);

    // A material program block (key, code size and driver flags big-endian, code) of size
    // bytes, known to hold its header and code: the shader with its driver slots from the
    // flags, placed in the arena while one is active, and its drivers by key constant. Null
    // when the shader cannot be allocated.
    VertexShader* LoadVertexProgram(const std::uint8_t* block, const std::uint8_t* parameters,
                                    std::uint32_t parameterSize);
    PixelShader* LoadPixelProgram(const std::uint8_t* block, const std::uint8_t* parameters,
                                  std::uint32_t parameterSize);
    // The shader list of a material from its chunk container (the chunk list begins 32 bytes
    // in). Every chunk, offset and size is checked against the container: damaged data, or a
    // stage with more programs than capability entries, gives null with a level-2 report
    // naming the chunk, as does an allocation failure.
    MaterialShaderList* LoadMaterialShaders(const std::uint8_t* parameters, std::uint32_t parameterSize,
                                            const std::uint8_t* container, std::uint32_t containerSize);

    // The driver of each key constant, in the order shaders test them: index 0 the vertex
    // driver on "light0bit0", 1-7 the pixel drivers. A key whose maker is not installed adds
    // nothing (said once per class); the driver issues install theirs here.
    using VertexDriverMaker = shaderDriver::IShaderDriver<RenderInterface::VertexShader>* (*)(bool inArena);
    using PixelDriverMaker = shaderDriver::IShaderDriver<RenderInterface::PixelShader>* (*)(bool inArena);
    static constexpr int kPixelDriverKinds = 7;
    static void SetVertexDriverMaker(VertexDriverMaker maker);
    static void SetPixelDriverMaker(int index, PixelDriverMaker maker);  // index 0-6 in table order
    static const char* PixelDriverKey(int index);
    static const char* PixelDriverClass(int index);
    // Driver slots of a program's flags: none unless bit 0; a vertex program one with bit 2, a
    // pixel program one per set bit among 4, 5, 19-22 and 25.
    static std::uint32_t VertexSlots(std::uint32_t flags);
    static std::uint32_t PixelSlots(std::uint32_t flags);

    ShaderManager<ShaderHandle<RenderInterface::VertexShader>> vertexShaders;
    ShaderManager<ShaderHandle<RenderInterface::PixelShader>> pixelShaders;
};

// The published factory, or null.
ShaderFactory* GetShaderFactory();

}  // namespace Varn::Kiva::Engine::Dw::Renderer
