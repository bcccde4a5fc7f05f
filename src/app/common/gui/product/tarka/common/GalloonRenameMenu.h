#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/tarka/common/SnsListeners.h>

#include <cstddef>
#include <cstdint>

namespace vireo::gui::tarka::common {

class GuiMainSnsMsgEdit;

// The mount's rename menu "#GalloonRename": invisible, it runs the on-screen message editor
// over the stored name (at most 10 characters) and keeps the result word (-1 while the editor
// runs, 1 when a name was stored, 0 when the entry ended without one), then destroys itself.
// Built, started and registered by its constructor. GUI thread, under the manager's lock.
class GalloonRenameMenu : public GuiProduct {
public:
    static constexpr std::size_t kNameBytes = 32;
    static constexpr std::int32_t kMaxCharacters = 10;

    GalloonRenameMenu();
    ~GalloonRenameMenu() override;
    // The editor's answers: a non-empty text becomes the mount name (result 1), an empty one
    // leaves it (result 0); either way the menu goes. Nothing once the menu is no longer live.
    void onDecided(const char* text);
    void onCancelled();
    std::int32_t result() const { return result_; }
    const char* startingName() const { return start_; }
    GuiMainSnsMsgEdit* editor() const;

private:
    class GalloonRenameListener : public SnsMsgEditListener {
    public:
        explicit GalloonRenameListener(GalloonRenameMenu* menu) : menu_(menu) {}
        void onDecided(const char* text) override { menu_->onDecided(text); }
        void onCancelled() override { menu_->onCancelled(); }

    private:
        GalloonRenameMenu* menu_;
    };
    // The menu when it is still the live "#GalloonRename".
    bool isLive() const;
    // Detaches the running editor's answers and forgets it.
    void forgetEditor();

    GalloonRenameListener listener_{this};
    char name_[kNameBytes] = {};
    char start_[kNameBytes] = {};
    std::int32_t result_ = -1;
    std::int32_t editorId_ = -1;
    bool ended_ = false;  // destruction asked for: later answers change nothing
};

}  // namespace vireo::gui::tarka::common
