// The kit windows of the field pages and the layout browser in a developer's run: built from
// the pages' own tables when the prototype menus start, each window given a binding that hands
// its page the item operations as (operation, item index, 0) and its window notifications.
// Left asks the item for its previous value, right for its next, decide decides; cancel
// closes the window. The field window also opens its three status pages; the layout window
// opens its two list windows. Main thread, never with the kit's menuLock held.
#pragma once
#include <app/common/debug/menu/DebugMenuPage.h>
#include <app/common/debug/menu/FieldDebugPages.h>

#include <cstdint>

namespace vireo::DebugMenu {

// The operation of a kit key on a page's item: left 0 (previous), right 1 (next), decide 2;
// -1 for any other key.
std::int32_t itemOperationOfKey(std::int32_t key);

// What a page window's kit callback is: forwards to its page.
class PageWindowBinding : public PrototypeMenu::CallBack {
public:
    explicit PageWindowBinding(DebugMenuPage* page) : page_(page) {}
    // (key, item index, unused): the page's slot 0 with the key's operation; 0 for other keys.
    std::int32_t onKey(std::int32_t key, std::intptr_t item, std::intptr_t) override;
    void onOpen() override { page_->onOpen(); }
    void onClose() override { page_->onClose(); }
    void onActivate() override { page_->onActivate(); }
    void onDeactivate() override { page_->onDeactivate(); }
    void onChange() override { page_->onChange(); }
    void onExtra() override { page_->onExtra(); }
    DebugMenuPage* page() const { return page_; }

private:
    DebugMenuPage* const page_;
};

// The window of a field page's table: one row per item named by its key, showing its label,
// with the item's range; false when the window exists already or the kit is not there.
bool buildFieldPageWindow(const FieldDebugPageTable& table, PrototypeMenu::CallBack* binding);

// The field windows (with the field window's buttons to its status pages) and the layout
// window, each with its page; false without a kit manager or when they are built already.
bool buildDebugMenuWindows();
// The prototype grid's buttons to the field and layout windows, which build them all the
// first time one is asked for (the kit keeps its windows as the demo's script expects until
// then). Before the grid opens.
void addDebugMenuLinks();
// The field page's window and the layout browser on pad 0, built with the others the first
// time; false without a kit manager.
bool openFieldDebugWindow();
bool openLayoutBrowserWindow();
// Destroys them and their bindings; before the kit manager goes. Nothing when none are built.
void destroyDebugMenuWindows();

}  // namespace vireo::DebugMenu
