/*
 * Keeps one function-local table of interface pointers that publishing overwrites and both getters
 * read.
 */
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>

namespace Varn::Kiva::Engine::Vfx::RenderInterface {
namespace {
Interfaces& published() {
    static Interfaces i{};
    return i;
}
}  // namespace

const Interfaces& GetInterfaces() { return published(); }
// Assigns in place, so references already obtained from GetInterfaces show the new pointers.
void PublishInterfaces(const Interfaces* interfaces) { published() = interfaces ? *interfaces : Interfaces{}; }
ICore* GetCore() { return published().core; }

}  // namespace Varn::Kiva::Engine::Vfx::RenderInterface
