// The auto-save icon "#AutoSaveIcon": no parts of its own, what shows is the 2-D effect
// "m_reautosave", started when the icon opens and finished when it closes. The GUI manager
// keeps at most one (its id, -1 none) and the pause's save waits for that id to go back to
// -1. Placed in the corner (116, 72) or at the screen's centre; a centred icon closes at
// once. Updated while the manager holds ordinary screens still, never focused. Built,
// opened and closed under the GUI lock; the effect's end arrives on the effects thread.
#pragma once
#include <app/common/effect/ISimpleEffectListener.h>
#include <app/common/gui/core/GuiProduct.h>

#include <atomic>
#include <cstdint>

namespace vireo::gui {

class GuiAutoSaveIcon : public GuiProduct, public effect::ISimpleEffectListener {
public:
    static constexpr std::int32_t kResource = 44;  // "gr_autosave"
    static constexpr std::int32_t kEffectKind = 8;
    static constexpr float kCornerX = 116.0f, kCornerY = 72.0f;
    // The icon's cell: the centre placement stands it 18 pixels left of and above the middle,
    // and the effect plays at the cell's centre.
    static constexpr float kCellHalf = 18.0f;

    GuiAutoSaveIcon();
    ~GuiAutoSaveIcon() override;
    GuiProduct* getAccessor(std::int32_t slot) override {
        return slot == kAccessAutoSaveIcon ? this : nullptr;
    }
    void open(bool immediate, bool withInput) override;
    void close(bool immediate) override;
    void updateOpening(float ms) override;

    // Resource 44, an empty frame as root, closed at once and queued with the manager.
    void build();
    // Nonzero: the corner; zero: the centre.
    void setPosition(std::int32_t corner);
    bool centred() const { return centred_ != 0; }
    std::int32_t effectHandle() const { return handle_.load(); }

    void onEffectStarted(IEffect*, std::int32_t) override {}
    void onEffectEnded(IEffect* effect, std::int32_t uid) override;
    void onEffectFinished(IEffect*, std::int32_t) override {}

private:
    void placeEffect();

    std::atomic<std::int32_t> handle_{-1};
    std::int32_t centred_ = 0;
};

}  // namespace vireo::gui
