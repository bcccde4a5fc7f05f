#include <app/common/gui/product/tarka/common/GalloonRenameMenu.h>

#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/tarka/common/GuiMainSnsMsgEdit.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstdint>
#include <cstring>

namespace vireo::gui::tarka::common {
namespace {
using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;
unsigned addressWord(const void* object) { return unsigned(reinterpret_cast<std::uintptr_t>(object)); }
}  // namespace

GalloonRenameMenu::GalloonRenameMenu() : GuiProduct("#GalloonRename") {
    Printer::GetInstance()->Print(3, "GalloonRenameMenu() 0x%08x", addressWord(this));
    setFlags(kFlagAutoDestroy, true);
    // The starting text: the stored name only when it was typed in the current language.
    db::DatabaseMenu::copyCheckedText(name_, sizeof name_);
    std::memcpy(start_, name_, sizeof start_);
    GuiManager* manager = getGuiManager();
    if (manager && getId() >= 0) {
        // Registered before the editor, so that an editor answering in its first update finds
        // the menu live.
        manager->addProduct(this);
        auto* editor = new GuiMainSnsMsgEdit("$glnrn_title01", kMaxCharacters, name_, sizeof name_, &listener_,
                                             GuiMainSnsMsgEdit::kModeEmptyCancels);
        editor->setFlags(kFlagAutoDestroy, true);
        editor->open(true, true);
        editorId_ = editor->getId();
    }
}

GalloonRenameMenu::~GalloonRenameMenu() {
    Printer::GetInstance()->Print(3, "~GalloonRenameMenu() 0x%08x", addressWord(this));
    // An editor still running must not call back into a menu that is gone.
    if (GuiMainSnsMsgEdit* running = editor()) running->setListener(nullptr);
}

GuiMainSnsMsgEdit* GalloonRenameMenu::editor() const {
    GuiManager* manager = getGuiManager();
    return manager && editorId_ >= 0 ? dynamic_cast<GuiMainSnsMsgEdit*>(manager->findProduct(editorId_, false))
                                     : nullptr;
}

void GalloonRenameMenu::forgetEditor() {
    // An editor still running (an answer that did not come from it) must not call back into
    // the menu once it is gone.
    if (GuiMainSnsMsgEdit* running = editor()) running->setListener(nullptr);
    editorId_ = -1;
}

bool GalloonRenameMenu::isLive() const {
    GuiManager* manager = getGuiManager();
    return manager && manager->findProductByName("#GalloonRename", false) == this;
}

void GalloonRenameMenu::onDecided(const char* text) {
    if (ended_ || !isLive()) return;
    ended_ = true;
    if (text && text[0] != '\0') {
        db::setShortText(text);
        result_ = 1;
    } else {
        result_ = 0;
    }
    forgetEditor();
    getGuiManager()->destroyProduct(getId(), false);
}

void GalloonRenameMenu::onCancelled() {
    if (ended_ || !isLive()) return;
    ended_ = true;
    result_ = 0;
    forgetEditor();
    getGuiManager()->destroyProduct(getId(), false);
}

}  // namespace vireo::gui::tarka::common
