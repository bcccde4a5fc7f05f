// The transform shader: the 53 built-in vertex programs of the depth and shadow-map passes,
// one per mesh kind (pivoted, Ulmarith), modifier (waving, skinning), pass and texture set.
// A selector maps a mesh's properties to a permutation index per pass; the renderer shader of
// an index is made on first use and kept until ReleaseShaders. Each shader carries its
// permutation's driver, which only labels it: every uniform sits at registers the draw code
// fills for the mesh. One exists, from the draw manager's construction to its destruction.
// Main thread only.
#pragma once
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/Renderer/ShaderHandle.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {

class TransformShader : public DwRendererMemoryObject {
public:
    static constexpr std::int32_t kPermutationCount = 53;

    TransformShader();
    ~TransformShader() override;  // the cached shaders go too
    TransformShader(const TransformShader&) = delete;
    TransformShader& operator=(const TransformShader&) = delete;

    // The selector index of a mesh for pass 0 (depth) or 1 (shadow map); any other pass stops
    // the program. Pivoted wins over Ulmarith. A mesh both skinned and waving has no
    // permutation: it is drawn skinned without wind, said once.
    static std::int32_t SelectIndex(std::int32_t pass, bool skinned, bool waving, bool hasAlphaTexture,
                                    std::int32_t textureSet, bool ulmarith, bool pivoted);
    // The index's shader, made on first use (null when it cannot be made); an index outside
    // 0-52 stops the program.
    VertexShader* GetShader(std::int32_t index);
    VertexShader* CreateShader(std::int32_t index);
    // Destroys every cached shader; the next GetShader makes a new one.
    void ReleaseShaders();

    // The program-table position of a selector index, and its permutation code ("_R_", "PWD0").
    static std::int32_t ProgramOf(std::int32_t index);
    static const char* CodeOf(std::int32_t index);
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle& Program(std::int32_t index) const;

private:
    std::vector<VertexShader*> caches_[kPermutationCount];
};

// Made by the draw manager's construction (null when it cannot be allocated) and destroyed
// by its destruction.
void createTransformShader();
void destroyTransformShader();
TransformShader* GetTransformShader();

}  // namespace Varn::Kiva::Engine::Dw::Renderer
