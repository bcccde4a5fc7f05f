// The invisible screen "#SnsMsgEdit" that runs the on-screen text entry for one text: it
// starts the entry over the caller's buffer, and once the entry is done copies the typed text
// back (never half a character) and tells its listener: decided with the text, or cancelled
// (also for an empty text unless the mode lets an empty text count). Then it closes. GUI
// thread, under the manager's lock.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstddef>
#include <cstdint>

namespace vireo::gui {
class GuiTextEntry;
}

namespace vireo::gui::tarka::common {

class SnsMsgEditListener;

class GuiMainSnsMsgEdit : public GuiProduct {
public:
    // Mode 1: an empty text is a decision too.
    static constexpr std::int32_t kModeEmptyCancels = 0, kModeEmptyDecides = 1;

    // The buffer (size bytes, holding the starting text) and the listener are the caller's and
    // must outlive the editor, or the listener be taken back with setListener (null).
    GuiMainSnsMsgEdit(const char* title, std::int32_t maxCharacters, char* buffer, std::size_t size,
                      SnsMsgEditListener* listener, std::int32_t mode);
    ~GuiMainSnsMsgEdit() override;

    void update(float ms) override;
    void setListener(SnsMsgEditListener* listener) { listener_ = listener; }
    // True while the text entry runs.
    bool isEditing() const { return entry_ != nullptr; }
    GuiTextEntry* entry() const { return entry_; }

private:
    void finish();

    GuiTextEntry* entry_ = nullptr;
    char* buffer_;
    std::size_t size_;
    SnsMsgEditListener* listener_;
    std::int32_t mode_;
    bool noEntry_ = false;
};

}  // namespace vireo::gui::tarka::common
