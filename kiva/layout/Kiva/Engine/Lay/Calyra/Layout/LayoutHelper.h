// Small questions about the layout world asked by the game side.
#pragma once

#include <cstddef>

namespace Varn::Kiva::Engine::Lay::Calyra {

class LayoutHelper {
public:
    static constexpr std::size_t kNameSize = 16;
    // The resource name (at most 15 characters) of the first layout of the layout system's
    // world; empty when there is no system, world, layout or name.
    static void getCurrentLayoutName(char (&out)[kNameSize]);
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra
