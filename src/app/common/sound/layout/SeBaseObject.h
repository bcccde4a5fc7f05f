// The map's placed sound-effect objects as the game makes them: the layout engine's object,
// except that its sound resource id is the data id of the game's attached sound node (-1
// without one), the id the sound layout looks the bank up by. The game's layout set-up
// registers one creator with the layout object factory under the creator's own kind.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Layout/SEBaseObject.h>

namespace vireo::sound {

class SeBaseObject : public Varn::Kiva::Engine::Lay::Calyra::Layout::SEBaseObject {
public:
    std::uint32_t GetSoundResourceId() override;
};

class SeBaseObjectCreator final : public Varn::Kiva::Engine::Lay::Calyra::Layout::SEBaseObjectCreator {
public:
    // Null when the layout memory has no room.
    Varn::Kiva::Engine::Lay::Calyra::Layout::ILayoutBaseObject* CreateBaseObject() override;
};

}  // namespace vireo::sound
