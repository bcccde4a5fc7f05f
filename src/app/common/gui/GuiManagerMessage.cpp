/*
 * Decodes a record of saved message windows into the manager and later builds and opens the
 * windows from it, once for each record stored.
 */
#include <app/common/gui/GuiManager.h>

#include <app/common/gui/product/GuiMessageWindow.h>

namespace vireo::gui {

bool GuiManager::setSavedWindows(const std::uint8_t* record, std::size_t size) {
    // Decoding into a local keeps the earlier entries and the restored mark when a record is
    // refused.
    GuiSavedWindowRecord decoded;
    if (!decodeSavedWindows(record, size, &decoded)) return false;
    savedWindows_ = decoded;
    savedWindowsRestored_ = 0;
    return true;
}

std::int32_t GuiManager::restoreSavedWindows() {
    if (savedWindowsRestored_) return 0;
    std::int32_t made = 0;
    // The decoder kept the count within the four entries.
    for (std::uint32_t i = 0; i < savedWindows_.count; ++i) {
        const GuiSavedWindow& w = savedWindows_.entries[i];
        auto* window = new GuiMessageWindow(w.name, w.name, w.x, w.y, w.width, w.height, w.option);
        window->windowFlags |= GuiMessageWindow::kWindowSaveData;
        window->setFlags(GuiProduct::kFlagFocusable, false);
        window->setPlacement(w.placementH, w.placementV);
        window->setDrawLayer(6);
        addProduct(window);
        window->open(false, false);
        ++made;
    }
    // Set even for an empty record; a further call returns 0 until setSavedWindows stores another
    // record.
    savedWindowsRestored_ = 1;
    return made;
}

}  // namespace vireo::gui
