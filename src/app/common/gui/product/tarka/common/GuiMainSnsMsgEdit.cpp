/*
 * Runs one text entry from construction to answer. The constructor starts the entry and registers
 * the product closed; update then polls the entry, and finish copies the text out, answers the
 * listener, frees the entry and begins the close. When no entry could be made, the cancel waits
 * until the product has been opened, so the listener hears it from update and not from inside the
 * constructor.
 */
#include <app/common/gui/product/tarka/common/GuiMainSnsMsgEdit.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/ports/GuiTextEntry.h>
#include <app/common/gui/product/tarka/common/SnsListeners.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>

#include <climits>

namespace vireo::gui::tarka::common {

GuiMainSnsMsgEdit::GuiMainSnsMsgEdit(const char* title, std::int32_t maxCharacters, char* buffer, std::size_t size,
                                     SnsMsgEditListener* listener, std::int32_t mode)
    : GuiProduct("#SnsMsgEdit"), buffer_(buffer), size_(size), listener_(listener), mode_(mode) {
    entry_ = GuiTextEntry::make();
    if (entry_ && !entry_->create(title ? title : "", maxCharacters)) {
        delete entry_;
        entry_ = nullptr;
    }
    setDrawLayer(2);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    setRoot(new GuiFrame());
    if (entry_) {
        // The entry keeps at most the maximum characters of the starting text.
        entry_->open(buffer_ && size_ > 0 ? buffer_ : "");
    } else {
        noEntry_ = true;
        static Varn::Kiva::Engine::SaidOnce said;
        if (said.First()) debugPrintf("[GUI] no text entry in this build: the message editor ends as cancelled\n");
    }
    adoptRootTree();
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    getRoot()->setOwnerProduct(this);
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
}

GuiMainSnsMsgEdit::~GuiMainSnsMsgEdit() { delete entry_; }

// Runs once per entry, since entry_ is null afterwards. The listener may take itself back with
// setListener(nullptr) during its answer, as GalloonRenameMenu does, so listener_ is not read
// again after the call.
void GuiMainSnsMsgEdit::finish() {
    SnsMsgEditListener* listener = listener_;
    if (entry_->getResult() != 0) {
        if (listener) listener->onCancelled();
    } else {
        // getText takes a 32-bit size, so a larger one is cut to INT_MAX instead of turning
        // negative.
        if (buffer_ && size_ > 0) entry_->getText(buffer_, std::int32_t(size_ > INT_MAX ? INT_MAX : size_));
        const bool empty = !buffer_ || size_ == 0 || buffer_[0] == '\0';
        if (listener) {
            if (!empty || mode_ == kModeEmptyDecides)
                listener->onDecided(buffer_ && size_ > 0 ? buffer_ : "");
            else
                listener->onCancelled();
        }
    }
    delete entry_;
    entry_ = nullptr;
    close(false);
}

void GuiMainSnsMsgEdit::update(float ms) {
    if (entry_) {
        entry_->update();
        if (entry_->isDone()) finish();
    } else if (noEntry_ && (stateByte() == kOpening || stateByte() == kActive)) {
        // Opened without an entry: the edit ends as cancelled at once.
        noEntry_ = false;
        if (listener_) listener_->onCancelled();
        close(false);
    }
    GuiProduct::update(ms);
}

}  // namespace vireo::gui::tarka::common
