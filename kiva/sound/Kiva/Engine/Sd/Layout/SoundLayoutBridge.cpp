/*
 * Reaches the layout manager's pages by number for the layout engine. FindPage hands out one
 * cached PageView per number, and an operation on that view takes the manager lock, looks the page
 * up again and runs a short lambda on it. A view holds just the manager pointer and the number, so
 * a page deleted and made again under the same number is reached through the same view.
 */
#include <Kiva/Engine/Sd/Layout/ILayoutManager.h>
#include <Kiva/Engine/Sd/Layout/SoundLayoutBridge.h>
#include <Kiva/Engine/Sd/Layout/SoundPage.h>

namespace Varn::Kiva::Engine::Sd::Layout {

namespace {

// One page by number; every operation finds the page again under the manager lock, so a
// page deleted meanwhile is simply missing.
class PageView final : public LayoutPage {
public:
    PageView(ILayoutManager* manager, std::int32_t number) : manager_(manager), number_(number) {}

    void Switch(std::int32_t on, std::int32_t group) override {
        With(0, [&](SoundPage& p) { return p.SetEnable(on != 0, group), 0; });
    }
    std::int32_t AddObject(const void* record, std::int32_t serial, std::int32_t flag) override {
        // An id of 0 counts as a refusal unless serial 0 was asked for: serial 5 answered with 0
        // gives -1, serial 0 answered with 0 gives 0.
        return With(-1, [&](SoundPage& p) {
            const std::int32_t id = p.RegisterObject(record, serial, flag != 0, 0, 0, 1);
            return id == 0 && serial != 0 ? -1 : id;
        });
    }
    void RemoveObject(std::int32_t object, std::int32_t fade) override {
        With(0, [&](SoundPage& p) {
            if (object == -1)
                p.RemoveGroup(-1, fade);
            else
                p.RemoveObject(object, fade);
            return 0;
        });
    }
    void SetObjectValues(std::int32_t object, float volume, float fade) override {
        // The fade is cut to a whole number, so 12.9 becomes 12.
        With(0, [&](SoundPage& p) { return p.SetObjectVolume(object, volume, std::int32_t(fade)), 0; });
    }
    void SetObjectSwitch(std::int32_t object, std::int32_t on) override {
        With(0, [&](SoundPage& p) { return p.TouchObject(object, on), 0; });
    }
    void SetObjectPosition(std::int32_t object, const float position[4]) override {
        const Vector v(position[0], position[1], position[2], position[3]);
        With(0, [&](SoundPage& p) { return p.SetObjectPos(object, v), 0; });
    }
    bool IsObjectPlaying(std::int32_t object) override {
        return With(false, [&](SoundPage& p) { return p.HasObject(object); });
    }

private:
    // The fallback's type sets R, which is why the lambdas around void calls end in ", 0". f must
    // return normally, because Unlock is a plain call after it.
    template <class R, class F>
    R With(R fallback, F f) {
        manager_->Lock();
        SoundPage* page = manager_->FindPage(number_);
        R result = page ? f(*page) : fallback;
        manager_->Unlock();
        return result;
    }

    ILayoutManager* manager_;
    std::int32_t number_;
};

}  // namespace

std::int32_t SoundLayoutBridge::CreatePage(std::int32_t number) {
    const std::int32_t made = manager_->CreatePage(number);
    return made == 0 && number != 0 ? -1 : made;
}

LayoutPage* SoundLayoutBridge::FindPage(std::int32_t number) {
    if (!manager_->FindPage(number)) return nullptr;
    // viewsLock_ covers the map alone; the manager has already been asked, so it is not called
    // with this lock held.
    std::lock_guard<std::mutex> guard(viewsLock_);
    std::unique_ptr<LayoutPage>& view = views_[number];
    if (!view) view = std::make_unique<PageView>(manager_, number);
    return view.get();
}

void SoundLayoutBridge::DeletePage(std::int32_t number) {
    if (number == 0) return;
    manager_->DeletePage(number);
}

void SoundLayoutBridge::SetParameters(std::int32_t a, std::int32_t b, float c, float d) {
    manager_->SetAbGroups(a, b, c, d);
}

bool SoundLayoutBridge::QueryState() { return manager_->IsPause(); }

}  // namespace Varn::Kiva::Engine::Sd::Layout
