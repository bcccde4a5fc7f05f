// The field head-up display's screens as far as the GUI manager and the facade drive them:
// each keeps what it is given and answers the queries asked of it, opening and closing
// through the screen base. Their own parts and drawing are not built yet.
#pragma once
#include <app/common/effect/ISimpleEffectListener.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/hud/GuiEncountGauge.h>
#include <app/common/gui/product/hud/GuiFieldActionSign.h>
#include <app/common/gui/product/hud/GuiFieldActionTargetCursor.h>
#include <app/common/gui/product/hud/GuiFieldNotices.h>
#include <app/common/gui/product/hud/GuiFieldPartyChange.h>
#include <app/common/gui/product/hud/GuiLiveEventActionSelector.h>
#include <app/common/gui/product/hud/GuiLiveEventSign.h>
#include <app/common/gui/product/hud/GuiNowLoading.h>
#include <app/common/gui/product/hud/GuiPadPicture.h>
#include <app/common/gui/product/hud/GuiBattleStartMessage.h>
#include <app/common/gui/product/tips/GuiTutorialFrame.h>
#include <app/common/gui/product/message/GuiWaitButton.h>

#include <atomic>

#include <cstdint>

namespace vireo::gui::tarka::battle {
class LifeDuration;
}  // namespace vireo::gui::tarka::battle

namespace vireo::gui {

class GuiStatusIconQueue;

// A HUD screen: an empty tree through which its states pass, never focused.
class GuiHudScreen : public GuiProduct {
public:
    explicit GuiHudScreen(const char* name = nullptr);
};

// A status icon row as the battle hands it: a list, or an explicit count of entries
// (GuiStatusEffectEntry records) with the character's battle handle. A row with a queue shows
// the entries there at once.
struct GuiStatusIconRow {
    const void* list = nullptr;
    std::int32_t count = 0;
    const void* entries = nullptr;
    std::int32_t value = 0;
    GuiStatusIconQueue* queue = nullptr;  // not owned: a child of the window that holds the row
    void setList(const void* l) {
        list = l;
        count = 0;
        entries = nullptr;
        value = 0;
    }
    void setEntries(std::int32_t n, const void* e, std::int32_t v);
};

// The low-HP screen "#BattleHpDanger": no tree of its own, it owns the full-screen effect
// "m_redying" from its start until the effect ends by itself (the effects engine tells its
// listener part) or the screen is destroyed (the effect is finished). Never focused; closing
// is at once, and with the destroy flag destroys it.
class GuiBattleHpDanger : public GuiHudScreen, public effect::ISimpleEffectListener {
public:
    static constexpr std::int32_t kAccessor = 56;
    static constexpr std::int32_t kEffectKind = 7;
    GuiBattleHpDanger();
    ~GuiBattleHpDanger() override;
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessor ? this : nullptr; }
    void close(bool immediate) override;
    void updateOpening(float ms) override;
    // Starts the effect (when none runs) and registers the screen closed.
    void start();
    std::int32_t effectHandle() const { return handle_.load(); }

    void onEffectStarted(IEffect*, std::int32_t) override {}
    void onEffectEnded(IEffect* effect, std::int32_t uid) override;
    void onEffectFinished(IEffect*, std::int32_t) override {}

private:
    // Cleared by the effects engine's thread when the effect ends.
    std::atomic<std::int32_t> handle_{-1};
};

}  // namespace vireo::gui
