/*
 * Builds a pop-up from the provider's parts, fills its message and title labels, and counts its
 * display time down to a close of its own. setUp swaps the constructor's empty frame for the built
 * tree, primes the product closed and hands it to the manager last. The provider has to be set
 * before setUp, or the empty frame stays and no label is filled. close and update share
 * closeRequested_: a close during opening is only noted there, and update acts on it once the
 * state is active.
 */
#include <app/common/gui/product/tips/GuiTitleDisplay.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <plat/os/Process.h>
#include <util/lib_gf/FormatString.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

namespace vireo::gui {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

unsigned long long addressOf(const void* p) {
    return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p));
}

GuiLabel* asLabel(GuiActionObject* object) {
    return object && object->asComponent() ? util::asLabel(object) : nullptr;
}

void setLabelText(GuiActionObject* object, const char* text) {
    if (GuiLabel* label = asLabel(object)) {
        label->textId = text;
        label->flags |= kObjectDirty;
    }
}

}  // namespace

GuiTitleDisplay::GuiTitleDisplay() : GuiProduct("TitleDisplay") {
    Printer::GetInstance()->Print(3, "GuiTitleDisplay() 0x%08llx", addressOf(this));
    setFlags(kFlagFront, true);
    setDrawLayer(8);
    setFlags(kFlagAutoDestroy, true);
    setRoot(new GuiFrame());
}

GuiTitleDisplay::~GuiTitleDisplay() { Printer::GetInstance()->Print(3, "~GuiTitleDisplay() 0x%08llx", addressOf(this)); }

void GuiTitleDisplay::setUp(std::int32_t message, std::int32_t style, std::int32_t displayTime) {
    displayTime_ = displayTime;
    if (GuiResourceProvider* provider = getProvider()) {
        // A style other than 1 falls back to style 0: style 7 takes root 1, message label 406 and
        // title 399.
        const StyleParts& parts = kStyles[style == 1 ? 1 : 0];
        auto* root = new GuiFrame();
        setRoot(root);
        if (GuiActionObject* tree = provider->createParts(parts.root)) root->appendChild(tree);
        char record[FixedName::kSize] = {};
        formatString(record, sizeof record, "tut_msg_%03d", message);
        const char* text = db::getVireoText(FixedName::fromText(record));
        if (!text) plat::os::fatal("[GUI] TitleDisplay: no tutorial message %s", record);
        message_.set(text);
        for (GuiActionObject* o = GuiActionObject::findById(root, parts.message); o; o = o->getNextSibling())
            setLabelText(o, messageText());
        title_.set("$tutorial_00");
        // The title part is a holder: its first label child takes the text, and the break leaves
        // only the inner loop, so the siblings that follow are filled too.
        for (GuiActionObject* o = GuiActionObject::findById(root, parts.title); o; o = o->getNextSibling())
            for (GuiActionObject* inner = o->getFirstChild(); inner; inner = inner->getNextSibling())
                if (asLabel(inner)) {
                    setLabelText(inner, titleText());
                    break;
                }
        root->setOwnerProduct(this);
    }
    setFlags(kFlagFocusable, false);
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    getGuiManager()->addProduct(this);
}

void GuiTitleDisplay::update(float ms) {
    if (stateByte() == kActive) {
        if (displayTime_ != -1) {
            // The fraction of a millisecond is dropped, so a step of 16.7 counts as 16: a time of
            // 30 goes to 14, then to -2, which asks for the close and is set back to -1 so the
            // count stops.
            displayTime_ -= std::int32_t(ms);
            if (displayTime_ < 0) {
                displayTime_ = -1;
                closeRequested_ = 1;
            }
        }
        if (closeRequested_) close(false);
    }
    GuiProduct::update(ms);
}

void GuiTitleDisplay::close(bool immediate) {
    if (stateByte() == kOpening) {
        closeRequested_ = 1;
        return;
    }
    GuiProduct::close(immediate);
}

}  // namespace vireo::gui
