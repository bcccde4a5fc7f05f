/*
 * Shows one post: subject, item and category parts, a framed picture, and the title, caption and
 * message as one scrolling list. The constructor takes the part tree apart and turns some of its
 * labels into style sources for the list. A text setter wraps its text into a SnsTextBlock and
 * resets the list, whose cells then read single lines back through lineAt. The picture is made at
 * once for a photograph, or by update when the load request has finished. update also runs the
 * stick scrolling, the slide and the scroll bar.
 */
#include <app/common/gui/product/tarka/common/SnsPostWindow.h>

#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/component/GuiPrimitive.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/tarka/common/SnsPictures.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/gui/util/GuiTextUtil.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/io/Hid.h>
#include <util/lib_gf/Ease.h>

#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vireo::gui::tarka::common {
namespace {

using Vector = GuiActionObject::Vector;

constexpr std::uint32_t kTextFromString = 0x100;
constexpr std::uint32_t kTextSqueezed = 0x20;
constexpr std::int32_t kRemovedParts[] = {2032, 2033, 2034, 2035, 2036, 2037, 2038, 2087};
constexpr float kStickScroll = 0.5f;
constexpr float kClipX = -40.0f, kClipWidth = 520.0f;
const Vector kExtraPosition{38.0f, 46.0f, 0.0f, 1.0f};
// Half of the 8 pixels createPicture takes off the frame's width and height, so the border is even
// on all four sides.
const Vector kPictureInset{4.0f, 4.0f, 0.0f, 0.0f};

void dirty(GuiActionObject* object) {
    if (object) object->flags |= kObjectDirty;
}

// A part taken out of the tree (owned by the caller from then on); null when absent or the
// root itself.
GuiActionObject* takeOut(GuiActionObject* root, std::int32_t id) {
    GuiActionObject* part = GuiActionObject::findById(root, id);
    if (!part || part == root) return nullptr;
    part->detach();
    return part;
}

GuiLabel* findLabelPart(GuiActionObject* root, std::int32_t id) {
    return util::asLabel(GuiActionObject::findById(root, id));
}

// The label's text as the program's own bytes (a literal: a leading "$" is no text id).
void showLiteral(GuiLabel* label, const char* text) {
    if (!label) return;
    label->setTextData(text, false);
    label->textId = text;
    label->flags |= kObjectDirty;
}

// The nine-grid that frames the picture: the part itself or its first nine-grid child.
GuiActionObject* findNineGrid(GuiActionObject* part) {
    if (!part) return nullptr;
    if (util::asNineGrid(part)) return part;
    for (GuiActionObject* c = part->getFirstChild(); c != nullptr; c = c->getNextSibling())
        if (util::asNineGrid(c)) return c;
    return nullptr;
}

// Puts node in front of every other child of parent (drawn first, under them).
void insertFirst(GuiActionObject* parent, GuiActionObject* node) {
    // The children are collected first because detaching one would break the walk along its
    // siblings; appending them in the same order afterwards keeps their drawing order.
    std::vector<GuiActionObject*> children;
    for (GuiActionObject* c = parent->getFirstChild(); c != nullptr; c = c->getNextSibling()) children.push_back(c);
    for (GuiActionObject* c : children) c->detach();
    parent->appendChild(node);
    for (GuiActionObject* c : children) parent->appendChild(c);
}

}  // namespace

// Indexed by category; -1 marks category 0, which has no icon part.
const std::int32_t SnsPostWindow::kCategoryIconParts[kCategoryCount] = {-1,   2041, 2514, 2088, 2045,
                                                                        2044, 2047, 2048, 2043};

// ---------------------------------------------------------------------------------------------

SnsTextBlock::SnsTextBlock(std::uint32_t maxLines) : lines_(new GuiString[maxLines]), max_(maxLines) {}

SnsTextBlock::~SnsTextBlock() {
    delete[] lines_;
    delete style_;
}

// Takes ownership of the label. Passing the current style again must do nothing, or it would be
// deleted and then kept.
void SnsTextBlock::setStyle(GuiLabel* style) {
    if (style == style_) return;
    delete style_;
    style_ = style;
}

// Wraps text into at most max_ lines and drops the rest. The style has to be set first: its
// horizontal scale decides the wrapping, and a later setStyle does not wrap again.
void SnsTextBlock::setText(const char* text, float width) {
    count_ = 0;
    for (std::uint32_t i = 0; i < max_; ++i) lines_[i].copyText(nullptr);  // the empty text with its parts end
    GuiManager* manager = getGuiManager();
    if (!text || !*text || !manager) return;
    // Layout measures unscaled text, so the width is divided by the scale: 400 pixels at scale 0.5
    // hold 800 units of text. The floor of 1 keeps the line width positive.
    const float scale = style_ && style_->scaleX > 0.0f ? style_->scaleX : 1.0f;
    const std::int32_t lineWidth = std::max(std::int32_t(width / scale), 1);
    const GuiFont& font = manager->getFont(1);
    const std::int32_t language = util::currentTextLanguage();
    TextRunState state;
    const char* at = text;
    std::vector<char> line;
    while (*at && count_ < max_) {
        const LineLayout layout = GuiFont::layoutText(font, false, at, lineWidth, 0, state, language);
        const char* end = layout.end ? layout.end : at;
        line.assign(layout.start ? layout.start : at, end);
        line.push_back('\0');
        lines_[count_++].copyFrom(line.data());  // one line of plain characters, no parts
        state = layout.state;
        // A layout that does not move forward ends the loop; otherwise the same line would be
        // stored until the block is full.
        if (!layout.next || layout.next <= at) break;
        at = layout.next;
    }
}

const char* SnsTextBlock::line(std::uint32_t index) const {
    return index < count_ ? lines_[index].text() : nullptr;
}

// The list holds at most 2 + 2 + 32 = 36 rows, and the array order is the order on screen, since
// lineAt walks it from the front.
SnsTextListImpl::SnsTextListImpl() : blocks{SnsTextBlock(2), SnsTextBlock(2), SnsTextBlock(32)} {}

GuiComponent* SnsTextListImpl::createCell(std::uint32_t) {
    auto* label = new GuiTextLabel();
    label->fontSlot = 0;
    label->boxWidth = std::int32_t(kListWidth);
    label->boxHeight = kRowHeight;
    label->alignmentKind = 1;
    return label;
}

std::uint32_t SnsTextListImpl::getCount() const {
    std::uint32_t n = 0;
    for (const SnsTextBlock& b : blocks) n += b.lineCount();
    return n;
}

// Turns a list row into a line of a block by subtracting the line counts passed over. With blocks
// of 2, 1 and 5 lines, row 4 becomes 2 and then 1, the second line of the third block. A row past
// the end gives null for both line and block.
const char* SnsTextListImpl::lineAt(std::uint32_t index, const SnsTextBlock** block) const {
    for (const SnsTextBlock& b : blocks) {
        if (index < b.lineCount()) {
            if (block) *block = &b;
            return b.line(index);
        }
        index -= b.lineCount();
    }
    if (block) *block = nullptr;
    return nullptr;
}

void SnsTextListImpl::refreshCell(GuiComponent* cell, std::uint32_t index) {
    GuiLabel* row = cell ? cell->asLabel() : nullptr;
    if (!row) return;
    const SnsTextBlock* block = nullptr;
    const char* text = lineAt(index, &block);
    // A cell may have shown another block before, so the style is copied again at each refresh
    // that finds one; without text the cell shows an empty row instead of its old line.
    if (block && block->style()) util::copyLabelStyle(row, block->style());
    showLiteral(row, text ? text : "");
}

// ---------------------------------------------------------------------------------------------

SnsPostWindow::SnsPostWindow(std::int32_t pictureNumber) : GuiProduct("#SnsPostWindow"), photoMode_(pictureNumber < 0) {
    setDrawLayer(2);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    setFocusable(false);

    GuiActionObject* parts = util::createCommonParts(kRootPart);
    // Without usable parts the window is still built on an empty root: the lookups below find
    // nothing, and the code that uses their results accepts null.
    GuiComponent* root = parts ? parts->asComponent() : nullptr;
    if (!root) {
        delete parts;
        root = new GuiComponent();
    }
    setRoot(root);
    root->position = Vector(kRestX, kRestY, 0.0f, 1.0f);
    dirty(root);
    for (std::int32_t id : kRemovedParts) delete takeOut(root, id);
    if (GuiLabel* heading = findLabelPart(root, kHeadingPart))
        if (auto* text = dynamic_cast<GuiTextLabel*>(heading)) text->setText("$f_sns_mtxt_02");

    subjectLabel_ = findLabelPart(root, kSubjectPart);
    // The original scale is remembered because setSubject narrows the label for long texts and has
    // to start from the original again.
    if (subjectLabel_) {
        subjectScale_[0] = subjectLabel_->scaleX;
        subjectScale_[1] = subjectLabel_->scaleY;
    }
    itemLabel_ = findLabelPart(root, kItemPart);
    priceLabel_ = findLabelPart(root, kPricePart);
    setItem(FixedName{}, false);

    list_ = new TextList();
    list_->clipX = std::int32_t(kClipX);
    list_->clipWidth = std::int32_t(kClipWidth);
    list_->clipHeight = std::int32_t(SnsTextListImpl::kVisibleRows) * SnsTextListImpl::kRowHeight;
    list_->listWidth = std::int32_t(SnsTextListImpl::kListWidth);
    GuiActionObject* titleStyle = GuiActionObject::findById(root, kTitleStylePart);
    if (titleStyle && titleStyle != root) {
        // The list takes over the title part's position and its place among the siblings, so it
        // has to be inserted before that part is detached. The part itself lives on as the title
        // block's style, or is deleted if it is not a label.
        list_->position = titleStyle->position;
        dirty(list_);
        titleStyle->insertAfter(list_);
        titleStyle->detach();
        if (GuiLabel* label = titleStyle->asComponent() ? titleStyle->asComponent()->asLabel() : nullptr)
            list_->impl.blocks[SnsTextListImpl::kTitle].setStyle(label);
        else
            delete titleStyle;
    } else {
        root->appendChild(list_);
    }
    if (GuiActionObject* caption = takeOut(root, kCaptionStylePart)) {
        if (GuiLabel* label = util::asLabel(caption)) {
            label->textOptions |= kTextSqueezed;
            list_->impl.blocks[SnsTextListImpl::kCaption].setStyle(label);
        } else {
            delete caption;
        }
    }
    if (GuiActionObject* message = takeOut(root, kMessageStylePart)) {
        if (GuiLabel* label = util::asLabel(message))
            list_->impl.blocks[SnsTextListImpl::kMessage].setStyle(label);
        else
            delete message;
    }

    scrollBar_ = new GuiMainScrollBar(std::int32_t(SnsTextListImpl::kVisibleRows) * SnsTextListImpl::kRowHeight,
                                      std::int32_t(SnsTextListImpl::kVisibleRows));
    // The root's x, set above, is subtracted because the bar becomes a child of the root while
    // kScrollBarX is not relative to it.
    scrollBar_->position = Vector(float(kScrollBarX) - root->position.x, list_->position.y, 0.0f, 1.0f);
    dirty(scrollBar_);
    scrollBar_->addAction(GuiAction::createDefaultIn(1));
    scrollBar_->addAction(GuiAction::createDefaultOut(3));
    root->appendChild(scrollBar_);
    list_->scrollBar = scrollBar_;
    list_->resetToTop();
    extraPart_ = util::createCommonParts(kExtraPart);
    if (extraPart_) {
        extraPart_->position = kExtraPosition;
        dirty(extraPart_);
        root->appendChild(extraPart_);
    }

    for (std::int32_t c = 0; c < kCategoryCount; ++c)
        icons_[c] = kCategoryIconParts[c] < 0 ? nullptr : GuiActionObject::findById(root, kCategoryIconParts[c]);
    // Needs icons_ and extraPart_ in place; leaves the icon of category 8 showing and the extra
    // part hidden.
    setCategory(8);

    if (photoMode_) {
        createPicture();
    } else if (GuiLoadManager* loads = GuiLoadManager::instance()) {
        request_ = loads->requestSnsPicture(pictureNumber, true);
    }

    adoptRootTree();
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
}

SnsPostWindow::~SnsPostWindow() {
    if (request_)
        if (GuiLoadManager* loads = GuiLoadManager::instance()) loads->releaseRequest(request_);
    request_ = nullptr;
}

GuiActionObject* SnsPostWindow::categoryIcon(std::int32_t category) const {
    return category >= 0 && category < kCategoryCount ? icons_[category] : nullptr;
}

void SnsPostWindow::setSubject(const char* text) {
    if (!subjectLabel_) return;
    subject_.set(text ? text : "");
    subjectLabel_->textOptions |= kTextFromString;
    subjectLabel_->setTextFromString(subject_);
    subjectLabel_->textId = subject_.text();
    float scale = subjectScale_[0];
    const GuiFont* font = subjectLabel_->font();
    const char* shown = subject_.text();
    if (font && shown && *shown) {
        // Long subjects are squeezed sideways to fit kSubjectWidth while their height stays: with
        // a limit of 400, a text 500 wide at scale 1 is drawn at 0.8. Starting from the remembered
        // scale lets a short subject return to full size after a long one.
        const float width = float(GuiFont::textWidth(*font, 0, shown, false, 0));
        if (width * scale > kSubjectWidth) scale = kSubjectWidth / width;
    }
    subjectLabel_->scaleX = scale;
    subjectLabel_->scaleY = subjectScale_[1];
    dirty(subjectLabel_);
}

// Rewraps one block and sends the whole list back to the top. A running scroll is ended first
// because its target row belongs to the old text, and the bar is counted again since one block
// changes the total.
void SnsPostWindow::setBlockText(GuiString& string, SnsTextListImpl::Block block, const char* text) {
    if (!list_) return;
    string.set(text ? text : "");
    list_->impl.blocks[block].setText(string.text(), SnsTextListImpl::kListWidth);
    list_->finishScroll();
    list_->resetToTop();
    if (scrollBar_) {
        scrollBar_->setItemCount(std::int32_t(list_->count()));
        scrollBar_->setPosition(0);
    }
}

void SnsPostWindow::setTitle(const char* text) { setBlockText(title_, SnsTextListImpl::kTitle, text); }
void SnsPostWindow::setCaption(const char* text) { setBlockText(caption_, SnsTextListImpl::kCaption, text); }
void SnsPostWindow::setMessage(const char* text) { setBlockText(message_, SnsTextListImpl::kMessage, text); }

void SnsPostWindow::setItem(const FixedName& id, bool showPrice) {
    // The id is the post's even where the window has no line to show it on: the post sends it.
    itemId_ = id;
    if (!itemLabel_) return;
    GuiString form;
    if (id.isEmpty()) {
        form.set("$f_sns_26");
        std::snprintf(itemText_, sizeof itemText_, "%s", form.text() ? form.text() : "");
        showLiteral(itemLabel_, itemText_);
        return;
    }
    const db::ItemRef item(id);
    char name[160] = {};
    const std::int32_t icon = item.getIconKind();
    // A negative icon kind leaves name empty, so the display name starts at byte 0; otherwise it
    // follows the glyph. At most 127 bytes of display name leave 33 of the 160 for the glyph and
    // the two terminators.
    if (icon >= 0) util::makeIconGlyph(name, icon);
    const std::size_t used = std::strlen(name);
    char display[128] = {};
    item.getDisplayName(display, sizeof display);
    std::snprintf(name + used, sizeof name - used, "%s", display);
    util::addSecondTerminator(name);
    form.set("$f_sns_09");
    GuiTextArgument argument;
    argument.text = name;
    util::localizeTextCodes(itemText_, sizeof itemText_, form.text() ? form.text() : "", &argument, 1);
    showLiteral(itemLabel_, itemText_);
    if (showPrice && priceLabel_) {
        GuiString priceForm;
        priceForm.set("$f_sns_53");
        GuiTextArgument price;
        price.text = "";
        price.count = item.getPurchasePrice();
        util::localizeTextCodes(priceText_, sizeof priceText_, priceForm.text() ? priceForm.text() : "", &price, 1);
        showLiteral(priceLabel_, priceText_);
    }
}

void SnsPostWindow::setCategory(std::int32_t category) {
    // At most one icon stays visible; category 0 or a number out of range hides them all.
    for (std::int32_t c = 0; c < kCategoryCount; ++c)
        if (icons_[c]) icons_[c]->setHidden(c != category);
    if (extraPart_) extraPart_->setHidden(category != 3);
}

// Starts from where the root is now, not from the rest position, so a call during a slide down
// turns it round without a jump. update does the moving.
void SnsPostWindow::slideUp() {
    GuiComponent* root = getRoot();
    slide_ = Slide{root->position.x, root->position.y, kRestX, kUpY, 0.0f, true};
}

void SnsPostWindow::slideDown() {
    GuiComponent* root = getRoot();
    slide_ = Slide{root->position.x, root->position.y, kRestX, kRestY, 0.0f, true};
}

void SnsPostWindow::placeRoot() {
    GuiComponent* root = getRoot();
    const float e = Gf::easeSineIn(std::min(slide_.elapsed / kSlideMs, 1.0f));
    root->position = Vector(slide_.fromX + (slide_.toX - slide_.fromX) * e,
                            slide_.fromY + (slide_.toY - slide_.fromY) * e, 0.0f, 1.0f);
    dirty(root);
}

// Swaps the live capture for the "#backup" texture. Does nothing for downloaded posts or before a
// picture exists; if the texture is missing, the picture goes on showing what it had.
void SnsPostWindow::usePhotoTexture() {
    if (!photoMode_) return;
    if (auto* snap = dynamic_cast<SnsSnapPictureBase*>(picture_))
        if (!snap->useTexture("#backup"))
            vireo::debugPrintf("[GUI]no \"#backup\" texture for the post's photograph\n");
}

// Building a new snapshot picture fetches the capture texture from the snapshot manager again.
// picture_ is cleared before createPicture because that returns early when there is no frame, and
// a dead pointer would remain.
void SnsPostWindow::refreshPhoto() {
    if (!photoMode_) return;
    delete picture_;
    picture_ = nullptr;
    createPicture();
    if (picture_) picture_->update(0.0f);
}

void SnsPostWindow::createPicture() {
    GuiActionObject* frame = findNineGrid(GuiActionObject::findById(getRoot(), kFramePart));
    GuiActionObject* parent = frame ? frame->getParent() : nullptr;
    if (!frame || !parent) return;
    auto* grid = util::asNineGrid(frame);
    const std::int32_t w = grid ? grid->getWidth() : frame->getWidth();
    const std::int32_t h = grid ? grid->getHeight() : frame->getHeight();
    // Four pixels of frame remain on each side: a frame of 328 x 188 holds a picture of 320 x 180.
    GuiActionObject* picture = photoMode_ ? static_cast<GuiActionObject*>(new SnsSnapPicture(w - 8, h - 8))
                                          : static_cast<GuiActionObject*>(new SnsPicture(w - 8, h - 8));
    picture->position = Vector(frame->position.x + kPictureInset.x, frame->position.y + kPictureInset.y,
                               frame->position.z, 1.0f);
    picture->drawLayer = frame->drawLayer;
    dirty(picture);
    // Drawn before the frame, under it; a frame that leads its siblings gets it in front of all.
    if (GuiActionObject* previous = frame->getPrevSibling())
        previous->insertAfter(picture);
    else
        insertFirst(parent, picture);
    picture->setOwnerProduct(this);
    delete picture_;
    picture_ = picture;
}

// During a scroll the answer is fractional: with rows 30 pixels high, a position of 45 is row 1.5.
float SnsPostWindow::scrollRow() const {
    if (!list_) return 0.0f;
    if (list_->scrolling) return list_->scrollPos / float(SnsTextListImpl::kRowHeight);
    return float(list_->top);
}

void SnsPostWindow::scrollUp() {
    if (!list_) return;
    // Works from the row a running scroll is heading for, so quick presses add up. The cursor is
    // put on the top row first, so that moving it up pushes the list.
    const std::uint32_t top = list_->scrolling ? list_->targetTop : list_->top;
    if (list_->cursor != top) list_->setCursor(top, top);
    list_->moveCursorUp(true);
}

void SnsPostWindow::scrollDown() {
    if (!list_) return;
    const std::uint32_t top = list_->scrolling ? list_->targetTop : list_->top;
    const std::uint32_t count = list_->count();
    // Row top + 8 is treated as the bottom one; when it is already the last row, nothing is left
    // below. With 12 rows, top 2 still scrolls, as 10 is less than 11, while top 3 stops. Nine
    // rows or fewer do not scroll, and an empty list counts as 0. The 64-bit sum cannot wrap.
    if (std::uint64_t(top) + 8 >= std::uint64_t(count == 0 ? 0 : count - 1)) return;
    if (list_->cursor != top + 8) list_->setCursor(top + 8, top);
    list_->moveCursorDown(true);
}

void SnsPostWindow::update(float ms) {
    if (request_ && !picture_ && request_->state == kLoadLoaded) createPicture();
    if (list_ && isActive() && inputEnabled_) {
        GuiManager* manager = getGuiManager();
        io::Hid* hid = io::getHid();
        const io::PadState* pad = hid ? hid->pads[0] : nullptr;
        // In menu mode, held up or down buttons take precedence over the stick. The stick also
        // waits for a running scroll to end, so holding it moves one row at a time.
        const bool held = menuMode_ && manager && pad && (manager->maskInput(pad->buttons) & 0x3u) != 0;
        if (pad && !held && !list_->scrolling) {
            if (pad->leftStick.y > kStickScroll)
                scrollUp();
            else if (pad->leftStick.y < -kStickScroll)
                scrollDown();
        }
    }
    if (slide_.running) {
        slide_.elapsed = std::min(slide_.elapsed + ms, kSlideMs);
        placeRoot();
        if (slide_.elapsed >= kSlideMs) slide_.running = false;
    }
    const float before = scrollRow();
    GuiProduct::update(ms);
    const float after = scrollRow();
    // The bar follows in frames where the base update moved the list, fractions of a row included.
    if (after != before && scrollBar_) scrollBar_->setPositionFloat(after);
}

}  // namespace vireo::gui::tarka::common
