/*
 * Keeps the one DrawUtil behind a file-level pointer and ties its life to RendererManager, whose
 * constructor creates it and whose destructor ends it.
 */
#include <Kiva/Engine/Dw/Renderer/DrawUtil.h>

#include <Kiva/Engine/Memory/AllocTag.h>
#include <plat/os/Process.h>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace Util {
namespace {
DrawUtil* gDrawUtil = nullptr;
}

DrawUtil* CreateDrawUtil() {
    if (gDrawUtil) plat::os::fatal("[DrawUtil] created a second time; the renderer manager owns the only one");
    gDrawUtil = new (Mem::MakeTag("Kiva.Dw.Renderer")) DrawUtil();
    return gDrawUtil;
}

void DestroyDrawUtil() {
    if (!gDrawUtil) plat::os::fatal("[DrawUtil] destroyed while none exists");
    delete gDrawUtil;
    gDrawUtil = nullptr;
}

DrawUtil* GetDrawUtil() { return gDrawUtil; }
}  // namespace Util

RendererManager::RendererManager() { Util::CreateDrawUtil(); }

RendererManager::~RendererManager() {
    // Creation may have left the pointer null for want of memory, and DestroyDrawUtil stops the
    // program when there is no instance.
    if (Util::GetDrawUtil()) Util::DestroyDrawUtil();
}

RendererManager* CreateRendererManager() { return new (Mem::MakeTag("Kiva.Dw.Renderer")) RendererManager(); }

}  // namespace Varn::Kiva::Engine::Dw::Renderer
