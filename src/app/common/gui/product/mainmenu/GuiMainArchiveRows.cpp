/*
 * Steps a screen through loading its "book" text and builds the white title labels. step is called
 * repeatedly and moves at most one outcome further each time, so a successful load gives kWaiting
 * until it is seen, then kLoaded once, then kOpen.
 */
#include <app/common/gui/product/mainmenu/GuiMainArchiveRows.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/manager/GuiManager.h>

namespace vireo::gui {
namespace {
constexpr std::int32_t kRequestLoaded = 2, kRequestEnded = 3;
}

void GuiTitleLabel::setText(const char* text) {
    text_.set(text ? text : "");
    textId = text_.text();
    flags |= kObjectDirty;
}

GuiTitleLabel* makeTitleLabel(const char* text, float x, float y) {
    auto* label = new GuiTitleLabel();
    label->setText(text);
    label->fontSlot = 1;
    label->position = GuiActionObject::Vector{x, y, 0.0f, 1.0f};
    for (auto& c : label->colors) c[0] = c[1] = c[2] = c[3] = 255;
    return label;
}

GuiBookRequest::Outcome GuiBookRequest::step() {
    GuiManager* manager = getGuiManager();
    switch (stage_) {
    case 0:
        request_ = manager->requestGuiText("book");
        stage_ = 1;
        // Without a load manager there is nothing to wait for: it counts as ended.
        if (!request_) {
            stage_ = 3;
            return kEnded;
        }
        return kWaiting;
    case 1:
        // An ended request is given back before the stage moves on, so holds() is already false
        // when the caller sees kEnded.
        if (request_->state == kRequestEnded) {
            release();
            stage_ = 3;
            return kEnded;
        }
        if (request_->state == kRequestLoaded) {
            stage_ = 2;
            return kLoaded;
        }
        return kWaiting;
    case 2: stage_ = 3; return kOpen;
    default: return kOpen;
    }
}

void GuiBookRequest::release() {
    if (!request_) return;
    // The manager may be gone when the destructor gets here; the pointer is cleared either way,
    // which makes a second release do nothing.
    if (GuiManager* manager = api::getGuiManager()) manager->releaseGuiText(request_);
    request_ = nullptr;
}

}  // namespace vireo::gui
