/*
 * Shows one timed notice whose text, tree and placement all follow from its kind. setUp does the
 * whole build: it picks the text, creates the tree, writes the label, fits the background to the
 * measured text and places the root. updateActive then counts the time and closes. onManagerNotify
 * rescales item notices when the large font changes, and setUp calls it too, so both ways share
 * the same code. Nodes are found by their position from the end of the root's children, so the
 * order of children in the resource matters.
 */
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/product/hud/GuiFieldReceiveMessage.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/gui/util/GuiColorUtil.h>

#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kReceiveDrawLayer = 4;
constexpr float kNoticeY = 126.0f, kAnnouncementX = 98.0f;
constexpr float kLargeScale = 1.3333334f;
// Resources stamped after this carry both item icons in one tree, one of which is hidden.
constexpr std::int32_t kSingleIconStamp = 2011060800;

struct Kind {
    const char* text;
    std::int32_t parts;
};
// Kinds 7 to 16; any other (0, 1, 6 and above 16) is the last row.
constexpr Kind kAnnouncements[] = {
    {"$m_res_atcr_sn", 1365},  {"$m_res_atcr_ql0", 2862}, {"$m_res_atcr_ql1", 2862}, {"$m_res_atcr_dlc", 1365},
    {"$m_res_atcr_web", 1365}, {"$m_res_atcr_acx", 1365}, {"$m_res_atcr_ql2", 3127}, {"$m_res_atcr_ql3", 3127},
    {"$m_res_atcr_ql4", 2862}, {"$m_res_atcr_ql5", 2862},
};
// Also serves as a marker: setUp compares a kind's text with this one to decide how the string is
// set.
constexpr Kind kOther = {"$m_res_atcr_rs", 1365};

// The n-th child from the end (1 the last), or null.
GuiActionObject* childFromEnd(GuiActionObject* parent, std::int32_t n) {
    // Counts first, then walks again from the front: with 5 children, n 2 gives index 3. An n
    // above the count gives null, but the parent must not be null.
    std::int32_t count = 0;
    for (GuiActionObject* c = parent->getFirstChild(); c; c = c->getNextSibling()) ++count;
    std::int32_t index = count - n;
    if (index < 0) return nullptr;
    GuiActionObject* c = parent->getFirstChild();
    while (c && index-- > 0) c = c->getNextSibling();
    return c;
}

}  // namespace

// The table starts at kind 7, so kind 8 reads its second row. Item kinds would get the general
// text here, but setUp shows their name instead.
const char* GuiFieldReceiveMessage::kindText(std::int32_t kind) {
    return kind >= 7 && kind <= 16 ? kAnnouncements[kind - 7].text : kOther.text;
}

// The item kinds are split by parity: 2 and 4 share one tree, 3 and 5 the other.
std::int32_t GuiFieldReceiveMessage::kindParts(std::int32_t kind) {
    if (kind == 2 || kind == 4) return 1500;
    if (kind == 3 || kind == 5) return 1504;
    return kind >= 7 && kind <= 16 ? kAnnouncements[kind - 7].parts : kOther.parts;
}

GuiFieldReceiveMessage::GuiFieldReceiveMessage() : GuiProduct("#FldRMsg") {
    setFlags(kFlagFocusable, false);
    setDrawLayer(kReceiveDrawLayer);
    // An empty root from the start, which stays in place if setUp cannot create a tree.
    setRoot(new GuiFrame());
}

// Reads exactly 16 bytes from name whatever the type, so the caller's buffer must be that long
// even for an announcement.
void GuiFieldReceiveMessage::setUp(std::int32_t type, std::int32_t value, const char name[16]) {
    type_ = type;
    value_ = value;
    std::memcpy(name_, name, 16);  // a name of 16 bytes keeps no NUL: the 17th stays 0
    // 3000 gives 2000 ms of active time. At 1000 or less the limit is not above 0, and the first
    // active update closes the notice.
    displayTime_ = float(value - 1000);
    setFlags(kFlagAutoDestroy, true);
    const bool item = isItemKind(type);
    // The announcement that stands for all others converts its special codes.
    text_.set(item ? name_ : kindText(type), !item && std::strcmp(kindText(type), kOther.text) == 0);

    GuiResourceProvider* provider = getProvider();
    GuiActionObject* tree = provider ? provider->createParts(kindParts(type)) : nullptr;
    GuiComponent* root = tree ? tree->asComponent() : nullptr;
    if (!root) {
        delete tree;
        return;  // the empty notice still opens, closes and goes
    }
    setRoot(root);
    // In an item tree the last two children are the icons, so the label is third from the end; in
    // an announcement tree it is second from the end.
    GuiActionObject* labelNode = childFromEnd(root, item ? 3 : 2);
    label_ = util::asLabel(labelNode);
    if (label_) {
        label_->labelOptions |= 0x20;
        label_->textId = text_.text();
        label_->flags |= kObjectDirty;
        std::int32_t textWidth = 0;
        // Only a label that is not a font label and has a font is measured. Otherwise the text
        // counts as 0 wide and the background is fitted to the margins alone.
        if (const GuiFont* font = label_->asFontLabel() ? nullptr : label_->font())
            textWidth = GuiFont::textWidth(*font, 0, label_->textId, false, label_->boxWidth);
        // Twice the label's x gives equal margins, less 16. Text 200 wide at x 40 gives w 264, a
        // grid of 256 and, on a screen 1280 wide, an item notice at x 508.
        const std::int32_t w = textWidth - 16 + 2 * std::int32_t(label_->position.x);
        GuiActionObject* first = root->getFirstChild();
        GuiPrimitive* primitive = first ? first->asPrimitive() : nullptr;
        if (GuiPrimitiveNineGrid* grid = primitive ? primitive->asNineGrid() : nullptr) grid->width = w - 8;
        const float x = item ? float((util::getScreenWidth() - w) >> 1) : kAnnouncementX;
        root->position = GuiActionObject::Vector{x, kNoticeY, 0.0f, 1.0f};
        root->flags |= kObjectDirty;
    }
    if (item && provider->stamp() > kSingleIconStamp) {
        // Types 2 and 3 hide the last child and types 4 and 5 the one before it, so one icon stays
        // visible. With an older stamp nothing is hidden.
        GuiActionObject* icon = childFromEnd(root, type == 2 || type == 3 ? 1 : 2);
        if (icon) icon->setHidden(true);
    }
    GuiManager* manager = getGuiManager();
    // Applies a large font that is already on when the notice is made. It comes last because the
    // handler needs type_ and the new root.
    if (manager && manager->isLargeFont()) onManagerNotify(0, 1, 0);
}

void GuiFieldReceiveMessage::updateOpening(float) {
    updateLoopOpening();
}

void GuiFieldReceiveMessage::updateActive(float ms) {
    // The time spent opening is not counted.
    elapsed_ += ms;
    if (elapsed_ < displayTime_) return;
    elapsed_ = 0.0f;
    close(false);
}

void GuiFieldReceiveMessage::onManagerNotify(std::int32_t a, std::int32_t largeFont, std::int32_t) {
    GuiComponent* root = getRoot();
    // Reacts only to notification 0, and announcements keep their size. The call from setUp passes
    // 0 for this reason.
    if (a != 0 || !isItemKind(type_) || !root) return;
    // The scale is assigned, not multiplied, so repeated notifications do not add up.
    root->scaleX = root->scaleY = largeFont ? kLargeScale : 1.0f;
    root->flags |= kObjectDirty;
    // The two item icons (the last two children) sample differently while enlarged.
    for (std::int32_t n = 1; n <= 2; ++n) {
        GuiActionObject* icon = childFromEnd(root, n);
        auto rectangleOf = [](GuiActionObject* o) {
            GuiPrimitive* p = o ? o->asPrimitive() : nullptr;
            return p ? p->asRectangle() : nullptr;
        };
        GuiPrimitiveRectangle* rect = rectangleOf(icon);
        // If the icon node is not a rectangle itself, its direct children are tried and the first
        // rectangle among them is taken; deeper levels are not searched.
        for (GuiActionObject* c = icon && !rect ? icon->getFirstChild() : nullptr; c && !rect; c = c->getNextSibling())
            rect = rectangleOf(c);
        if (!rect) continue;
        // The flag is cleared again for the normal font, so switching back restores the usual
        // sampling.
        if (largeFont)
            rect->drawFlags |= GuiPrimitiveRectangle::kDrawSecondSampling;
        else
            rect->drawFlags &= ~GuiPrimitiveRectangle::kDrawSecondSampling;
    }
}

}  // namespace vireo::gui
