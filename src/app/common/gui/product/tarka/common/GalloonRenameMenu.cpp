#include <app/common/gui/product/tarka/common/GalloonRenameMenu.h>

#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/GuiManager.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstdint>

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
}

GalloonRenameMenu::~GalloonRenameMenu() {
    Printer::GetInstance()->Print(3, "~GalloonRenameMenu() 0x%08x", addressWord(this));
}

void GalloonRenameMenu::start() {
    static Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[GUI] no message editor in this build: the mount's rename ends as cancelled\n");
    onCancelled();
}

void GalloonRenameMenu::onDecided(const char* text) {
    if (text && text[0] != '\0') {
        db::setShortText(text);
        result_ = 1;
    } else {
        result_ = 0;
    }
    getGuiManager()->destroyProduct(getId(), false);
}

void GalloonRenameMenu::onCancelled() {
    result_ = 0;
    getGuiManager()->destroyProduct(getId(), false);
}

}  // namespace vireo::gui::tarka::common
