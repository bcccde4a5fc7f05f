/*
 * Hands every null manager the same static utilities object, built on the first call; callers must
 * not delete it.
 */
#include <Kiva/Engine/Lay/Calyra/Display/LayoutDisplayManager.h>

namespace Varn::Kiva::Engine::Lay::Calyra::Display {

namespace {
class DummyDisplayUtils : public ILayoutDisplayUtils {};
}  // namespace

ILayoutDisplayUtils* NullDisplayManager::GetDisplayUtils() {
    static DummyDisplayUtils utils;
    return &utils;
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Display
