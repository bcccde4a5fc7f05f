/*
 * Builds the nickname window from a title label and a window part cut out of a larger common part,
 * then lets its opener change the text and colours. The constructor does all the building and
 * registers the closed window with the manager. setText and setHighlight write to the one label
 * that the constructor found or made and mark it dirty; neither tests label_, because construction
 * never ends without one.
 */
#include <app/common/gui/product/tarka/common/SnsNicknameWindow.h>

#include <app/common/db/online/DatabaseSns.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiTextUtil.h>

namespace vireo::gui::tarka::common {
namespace {

using Vector = GuiActionObject::Vector;
const Vector kTitlePosition{392.0f, 96.0f, 0.0f, 1.0f};
// Where the window stands relative to its place in the part.
const Vector kWindowOffset{360.0f, 124.0f, 0.0f, 0.0f};

// Red sits in the top byte and alpha in the lowest, so 0xffffdcff gives 255, 255, 220, 255.
void setRgba(std::uint8_t out[4], std::uint32_t rgba) {
    out[0] = std::uint8_t(rgba >> 24);
    out[1] = std::uint8_t(rgba >> 16);
    out[2] = std::uint8_t(rgba >> 8);
    out[3] = std::uint8_t(rgba);
}

}  // namespace

SnsNicknameWindow::SnsNicknameWindow() : GuiProduct("#SnsNickanme") {
    setDrawLayer(2);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    setFlags(kFlagFocusable, false);
    auto* root = new GuiFrame();
    setRoot(root);
    if (GuiActionObject* title = util::createCommonTextPart755("$f_sns_43")) {
        title->position = kTitlePosition;
        title->flags |= kObjectDirty;
        root->appendChild(title);
    }
    GuiActionObject* parts = util::createCommonParts(kPart);
    GuiActionObject* window = GuiActionObject::findById(parts, kWindowPart);
    if (window && window != parts) {
        // The window has to leave its part's tree here, since the rest of that tree is deleted
        // below and would take the window along.
        window->detach();
        window->position = Vector(window->position.x + kWindowOffset.x, window->position.y + kWindowOffset.y,
                                  window->position.z, window->position.w);
        window->flags |= kObjectDirty;
        root->appendChild(window);
        label_ = dynamic_cast<GuiTextLabel*>(GuiActionObject::findById(window, kLabelPart));
    }
    if (window != parts) delete parts;
    else if (window) root->appendChild(window);
    if (!label_) {
        // Without the part the name still shows, where the window would stand.
        label_ = new GuiTextLabel();
        label_->fontSlot = 1;
        label_->position = Vector(kWindowOffset.x + 16.0f, kWindowOffset.y + 8.0f, 0.0f, 1.0f);
        label_->boxWidth = 320;
        label_->boxHeight = 24;
        label_->alignmentKind = 1;
        root->appendChild(label_);
    }
    // This writes to label_, so it has to come after the fallback that makes a label when the part
    // has none.
    setHighlight(false);
    adoptRootTree();
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
}

SnsNicknameWindow::~SnsNicknameWindow() = default;

void SnsNicknameWindow::setText(const char* text) {
    label_->textOptions |= 0x100;
    // A nickname is the player's own words: a leading "$" is no text id, so the label shows
    // the window's own copy as it stands.
    const std::size_t length = util::copyBounded(text_, sizeof text_ - 1, text ? text : "");
    // The trim returns the length to keep, so a two-byte character cut in half at the end is
    // dropped whole. A null text ends up as an empty name.
    text_[db::snsTrimTrailingLeadByte(text_, std::int32_t(length))] = 0;
    label_->setTextData(text_, false);
    label_->textId = text_;
    label_->flags |= kObjectDirty;
}

// Text colour and tint change together; switching off writes white to both, which fully undoes an
// earlier highlight.
void SnsNicknameWindow::setHighlight(bool on) {
    setRgba(label_->colors[0], on ? kHighlightText : kPlain);
    const std::uint32_t tint = on ? kHighlightTint : kPlain;
    label_->setColor(std::uint8_t(tint >> 24), std::uint8_t(tint >> 16), std::uint8_t(tint >> 8), std::uint8_t(tint));
    label_->flags |= kObjectDirty;
}

}  // namespace vireo::gui::tarka::common
