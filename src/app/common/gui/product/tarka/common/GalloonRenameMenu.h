#pragma once
#include <app/common/gui/GuiProduct.h>

#include <cstddef>
#include <cstdint>

namespace vireo::gui::tarka::common {

// The mount's rename menu "#GalloonRename": invisible, it runs the on-screen message editor
// over the stored name and keeps the result word (-1 while the editor runs, 1 when a name was
// stored, 0 when the entry ended without one), then destroys itself. The message editor is
// not in this build: the entry ends at once as cancelled (one line says so).
class GalloonRenameMenu : public GuiProduct {
public:
    static constexpr std::size_t kNameBytes = 32;
    GalloonRenameMenu();
    ~GalloonRenameMenu() override;
    // Starts the editor; without one the entry is cancelled at once.
    void start();
    // The editor's answers: a non-empty text becomes the mount name (result 1), an empty one
    // leaves it (result 0); either way the menu goes.
    void onDecided(const char* text);
    void onCancelled();
    std::int32_t result() const { return result_; }
    const char* startingName() const { return name_; }

private:
    char name_[kNameBytes] = {};
    std::int32_t result_ = -1;
};

}  // namespace vireo::gui::tarka::common
