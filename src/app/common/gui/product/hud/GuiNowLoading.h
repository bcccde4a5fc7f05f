// The now-loading indicator "#GuiNowLoading": part 155 of "gr_now_loading" with twelve text
// lines in pairs of labels (a face and its shadow), a looping effect started again whenever
// it ends, and part 226 swaying with the pad's two sticks. Type 2 draws on layer 2 and runs
// while the manager holds other screens still; the others draw on layer 4 (the manager moves
// a high-layer request to 3). The effect's end arrives on the effects thread; everything else
// runs under the GUI lock.
#pragma once
#include <app/common/effect/ISimpleEffectListener.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <atomic>
#include <cstdint>

namespace vireo::gui {

class GuiActionObject;

// The indicator's place for the current language less its default place (796, 640): German
// (4) (180, 0), French (5) (30, 0), Spanish (6) (90, 0), else nothing.
GuiProduct::Vector getNowLoadingOffset();

class GuiNowLoading : public GuiProduct, public effect::ISimpleEffectListener {
public:
    static constexpr std::int32_t kRootParts = 155;
    static constexpr std::int32_t kSwayParts = 226;
    static constexpr std::int32_t kLines = 12;
    static constexpr float kSway = 5.0f;

    explicit GuiNowLoading(std::int32_t type);
    ~GuiNowLoading() override;
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessNowLoading ? this : nullptr; }
    void update(float ms) override;
    void close(bool immediate) override;

    // From the resource the creator handed over (an empty frame without part 155): the
    // looping root at its place, the twelve lines, closed at once and queued.
    void build();
    std::int32_t getType() const { return type_; }
    std::int32_t effectHandle() const { return handle_.load(); }
    GuiActionObject* swayPart() const { return sway_; }

    void onEffectStarted(IEffect*, std::int32_t) override {}
    void onEffectEnded(IEffect* effect, std::int32_t uid) override;
    void onEffectFinished(IEffect*, std::int32_t) override {}

private:
    std::int32_t type_;
    std::atomic<std::int32_t> handle_{-1};
    GuiActionObject* sway_ = nullptr;  // the root's
    Vector swayBase_{0.0f, 0.0f, 0.0f, 1.0f};
    GuiString lines_[kLines];
    GuiString empty_;
};

}  // namespace vireo::gui
