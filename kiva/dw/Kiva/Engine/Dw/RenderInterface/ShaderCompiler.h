// Vertex and pixel shaders from HLSL source at run time: compiler-style arguments become
// macros and include directories, the platform macros are added, the profile comes from a
// table, and included files are looked up from the including file's own directory first.
// A compile error is logged (level 3) and stops the program. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <plat/gpu/Gpu.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {

namespace D3d9 {

class D3D9ShaderCompiler {
public:
    struct Macro {
        std::string name, value;
    };
    // "-Dname" or "-Dname=value" add a macro (empty value without '='), "-Idir" an include
    // directory, both in argument order; anything else is ignored. arguments ends with null
    // (a null list is empty).
    static void ParseArguments(const char* const* arguments, std::vector<Macro>* macros,
                               std::vector<std::string>* includeDirectories);
    // Profile of an index 0..7: vs_1_1, vs_2_0, vs_3_0, the device's best vertex profile,
    // ps_1_1, ps_2_0, ps_3_0, the device's best pixel profile (filled at the first compile).
    // Any other index stops the program.
    static const char* Profile(std::uint32_t index);
    // The compiled code. A failure logs the compiler's text and stops the program.
    static std::vector<std::uint8_t> Compile(const char* source, const char* entryPoint,
                                             const char* const* arguments, std::uint32_t profile);

    // Included files: the includer's directory first, then the include directories in order.
    // Paths use '/' or '\'. A relative include directory is taken from the includer's
    // directory (the process's working directory for the main source). The handler keeps
    // its own directory stack instead of changing the process's working directory.
    class Include final : public ::plat::gpu::ShaderInclude {
    public:
        explicit Include(std::vector<std::string> includeDirectories);
        ~Include();
        // 0 with the file's text (zero-terminated; bytes excludes the zero) and its directory
        // as the current one until Close; 1 when no directory holds it.
        std::int32_t Open(::plat::gpu::IncludeType type, const char* fileName, const void* parentData,
                          const void** data, std::uint32_t* bytes) override;
        // Frees the text and returns to the includer's directory; 0.
        std::int32_t Close(const void* data) override;
        const std::string& CurrentDirectory() const { return current_; }

    private:
        std::vector<std::string> directories_;
        std::vector<std::string> stack_;
        std::string current_;  // empty: the working directory
    };
};

}  // namespace D3d9

// Shaders compiled from HLSL (profile index as for D3D9ShaderCompiler::Profile).
VertexShader* CreateVertexShader(OwnedPtr<VertexShader>& out, const char* source, const char* entryPoint,
                                 const char* const* arguments, std::uint32_t profile);
PixelShader* CreatePixelShader(OwnedPtr<PixelShader>& out, const char* source, const char* entryPoint,
                               const char* const* arguments, std::uint32_t profile);

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface
