// Told when a screen it owns is destroyed, with the screen's id (the battle's arts-name owner
// forgets its entry by it). Called from the screen's destructor, under the GUI lock.
#pragma once
#include <cstdint>

namespace vireo::gui {

class IGuiProductDeleteListener {
public:
    virtual ~IGuiProductDeleteListener() = default;
    virtual void onProductDeleted(std::int32_t id) = 0;
};

}  // namespace vireo::gui
