// The sound layout manager as the layout engine's sound bridge reaches it: pages by number and
// the page operations the bridge uses (switch, add, remove, volume, position, touch, present),
// each under the manager lock. The sound system registers one over its manager while it runs.
#pragma once
#include <Kiva/Engine/Sd/Layout/SoundLayoutManager.h>

#include <map>
#include <memory>
#include <mutex>

namespace Varn::Kiva::Engine::Sd::Layout {

class ILayoutManager;

class SoundLayoutBridge final : public LayoutBridge {
public:
    // The manager is not owned and must outlive the bridge.
    explicit SoundLayoutBridge(ILayoutManager* manager) : manager_(manager) {}
    SoundLayoutBridge(const SoundLayoutBridge&) = delete;
    SoundLayoutBridge& operator=(const SoundLayoutBridge&) = delete;

    // The number; -1 when the manager's page array is full.
    std::int32_t CreatePage(std::int32_t number) override;
    // A view of the page, valid until the page is deleted; null without the page.
    LayoutPage* FindPage(std::int32_t number) override;
    void DeletePage(std::int32_t number) override;
    // One-shot sounds live on the driver's own page only: nothing on the layout's pages.
    void StopOneShotOnPages(std::uint32_t) override {}
    void SetOneShotValueOnPages(std::uint32_t, float) override {}
    // The AB groups (two groups and their factors).
    void SetParameters(std::int32_t a, std::int32_t b, float c, float d) override;
    // Whether the placed sounds are paused.
    bool QueryState() override;

private:
    ILayoutManager* manager_;
    std::mutex viewsLock_;
    std::map<std::int32_t, std::unique_ptr<LayoutPage>> views_;
};

}  // namespace Varn::Kiva::Engine::Sd::Layout
