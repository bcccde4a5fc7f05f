// What the battle menus ask of the battle and the field, which sit above the GUI: whether a
// battle runs and forces its menu, its slow time, the item and ability use paths, the end of
// the pause and the restart request, the world clock's stop.
// The game sets its port; the default answers "no battle" (nothing usable, nothing used,
// requests said once and dropped). GUI thread, under the GUI manager's lock.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::gui {

class GuiBattlePort {
public:
    virtual ~GuiBattlePort() = default;
    virtual bool battleRunning() { return false; }
    // The battle forces its menu: the pause menu then refuses to end the pause.
    virtual bool isMenuForced() { return false; }
    // The battle is one of the post test scenes (9900, 9901): the pause offers no post.
    virtual bool isBattle9900() { return false; }
    // The battle's slow time is on (its flag 0x4000) and its factor.
    virtual bool slowTimeOn() { return false; }
    virtual float slowTimeFactor() { return 1.0f; }
    // Battle item bag slot's item may be used now / is used (true once the battle took it).
    virtual bool canUseItem(const FixedName& item);
    virtual bool useItem(const FixedName& item, std::int32_t slot);
    // An ability may be used now / is used: in a battle through the battle, outside one (the
    // field ability menu) through the field.
    virtual bool canUseAbility(const FixedName& ability);
    virtual bool useAbility(const FixedName& ability);
    // The pause menu's answers: resume the battle, or leave it (the restart question's yes).
    virtual void endPause();
    virtual void requestRestart();
    virtual bool isClockStopped() { return false; }
    // A stop of the world clock (the GP time stop of an ability used from a menu).
    virtual void startClockStop();
};

// null: back to the default. The port must outlive its setting.
void setGuiBattlePort(GuiBattlePort* port);
GuiBattlePort& guiBattlePort();

}  // namespace vireo::gui
