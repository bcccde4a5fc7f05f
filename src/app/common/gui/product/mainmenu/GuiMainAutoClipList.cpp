/*
 * Shows the available clips of one category, optionally of one chapter, and opens the chosen one
 * in a tips window. The list is built once in the constructor from the r_atclip sheet; cells then
 * look their row up again by entry name whenever they are refreshed. Read and available states
 * live in the database under an address computed from category and sort id. Input arrives through
 * one shared listener, which hands the masked pad state to the list. Deciding marks the clip read,
 * fades the screen out and hides the owner's panel, and the next activation undoes the fade and
 * the hiding.
 */
#include <app/common/gui/product/mainmenu/GuiMainAutoClipList.h>

#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/resident/DatasheetRef.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/product/mainmenu/GuiMainArchiveRows.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/util/CommonParts.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/io/Hid.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo::gui {
namespace {

using Clips = db::DatasheetRef<ds::schema::kAtClipFields>;
#define CLIP(name) db::fieldIndex(ds::schema::kAtClipFields, name)

constexpr std::uint32_t kActionIn = 1, kActionLoop = 2;
constexpr std::int32_t kSoundCancel = 3, kSoundCursor = 5, kSoundPage = 29, kSoundBeep = 73;
constexpr float kListX = 655.0f, kListY = 134.0f;
constexpr std::int32_t kMainMenuResource = 26;
constexpr std::int32_t kClipHeaderPart = 927, kClipGlyphSheet = 9;

// Null when there is no main menu or it is of another class, so callers test the result.
GuiMainMenu* mainMenu() { return dynamic_cast<GuiMainMenu*>(getGuiManager()->getMainMenu()); }

// Holds no state of its own: the list is found from the product passed in, which lets a single
// instance serve every list.
class ClipListListener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t, GuiProduct* product) override {
        auto* list = dynamic_cast<GuiMainAutoClipList*>(product);
        io::Hid* hid = io::getHid();
        const io::PadState* pad = hid ? hid->pads[0] : nullptr;
        if (!list || !pad) return;
        GuiManager* manager = getGuiManager();
        list->handleInput(manager->maskInput(pad->pressed), manager->maskInput(pad->repeated));
    }
};
ClipListListener gListener;

// Looks at every byte, so a name counts as empty only when the whole fixed field is zero.
bool isEmpty(const FixedName& name) {
    for (char c : name.chars)
        if (c != 0) return false;
    return true;
}

}  // namespace

// Flags are kept 64 to a category, so larger sort ids spill into the following ones: category 3
// with sort id 70 gives table category 4, bit 6. Reading and writing a flag must both go through
// here to meet at the same bit.
void GuiMainAutoClipListImpl::address(std::int32_t category, std::int32_t sortId, std::int32_t* tableCategory,
                                      std::int32_t* bit) {
    *tableCategory = category + sortId / 64;
    *bit = sortId % 64;
}

bool GuiMainAutoClipListImpl::isAvailable(std::int32_t category, std::int32_t sortId) {
    std::int32_t c = 0, b = 0;
    address(category, sortId, &c, &b);
    // Past category 15 the database's range check refuses the read (and says so).
    return db::isClipAvailable(c, b);
}

// Chapter -1 takes every chapter. The result is ordered by sort id, and unused entries are cleared
// so that no name from an earlier build remains.
void GuiMainAutoClipListImpl::build(std::int32_t category, std::int32_t chapter) {
    struct Taken {
        FixedName name;
        std::int32_t sortId;
    };
    Taken taken[kCapacity];
    std::int32_t n = 0;
    bool overflow = false;
    Clips sheet("r_atclip");
    for (std::int32_t i = 0; i < sheet.count(); ++i) {
        const std::uint8_t* row = sheet.row(i);
        if (!row) continue;
        const FixedName name = sheet.rowName(i);
        const std::int32_t c = std::int32_t(Clips::u(row, CLIP("u4Category")));
        const std::int32_t sortId = std::int32_t(Clips::u(row, CLIP("u8SortId")));
        const std::int32_t h = std::int32_t(Clips::u(row, CLIP("u4Chapter")));
        // Availability is tested last, so the database is asked only about rows that already match
        // the category and chapter.
        if (c != category || (chapter != -1 && h != chapter) || !isAvailable(c, sortId)) continue;
        // The cut is made in sheet order, before sorting: a late row with a low sort id is dropped
        // once the array is full. The loop goes on only to skip the rest.
        if (n >= kCapacity) {
            overflow = true;
            continue;
        }
        taken[n++] = Taken{name, sortId};
    }
    if (overflow) debugPrintf("[GUI] auto-clip category %d: more than 64 clips, the first 64 kept\n", int(category));
    // The stable sort leaves clips with equal sort ids in sheet order.
    std::stable_sort(taken, taken + n, [](const Taken& a, const Taken& b) { return a.sortId < b.sortId; });
    for (std::int32_t i = 0; i < kCapacity; ++i) entries[i] = i < n ? taken[i].name : FixedName{};
    count = std::uint32_t(n);
}

// With the normal font, option 0x20 follows whether the unscaled title is too wide; with the large
// font the options are left as they are. The scale is f unless the scaled title would pass the
// limit: a title twice as wide as kTitleWidth gets 0.5 at f 1.
void GuiMainAutoClipList::fitTitle(float width, float f, bool bigFont, std::uint32_t* flags, float* scaleX) {
    if (!bigFont) *flags = width > kTitleWidth ? (*flags | 0x20u) : (*flags & ~0x20u);
    *scaleX = width * f > kTitleWidth && width > 0.0f ? kTitleWidth / width : f;
}

// ---- a row ----

GuiMainAutoClipListCell::GuiMainAutoClipListCell() {
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* provider = manager ? manager->getProvider(kMainMenuResource) : nullptr;
    root = provider ? provider->createParts(878) : nullptr;
    // An empty frame stands in when the resource or part is absent, so the other methods can use
    // root without a test.
    if (!root) root = new GuiFrame();
    appendChild(root);
    GuiActionObject* model = GuiActionObject::findById(root, 898);
    titleLabel = new GuiTextLabel();
    titleLabel->textOptions &= ~0x10u;
    titleLabel->position = Vector{32.0f, 3.0f, 0.0f, 1.0f};
    titleLabel->boxWidth = 216;
    titleLabel->boxHeight = 18;
    titleLabel->alignmentKind = 1;
    for (auto& c : titleLabel->colors) c[0] = c[1] = c[2] = c[3] = 255;
    if (manager && manager->isLargeFont()) titleLabel->textOptions |= 0x20u;
    root->appendChild(titleLabel);
    // The part's own label only carries the title's actions.
    if (model && model != root) {
        // The actions are copied before the model is deleted. The test above also keeps the root
        // itself from being deleted should the search return it.
        GuiActionObject::copyActions(titleLabel, model);
        model->detach();
        delete model;
    }
}

// Creates or deletes the tag only when its state changes, so it can be called on every refresh.
// The pointer is null while the tag is not shown, and other methods rely on that: decide takes a
// present newTag to mean an unread clip.
void GuiMainAutoClipListCell::showTag(GuiComponent** tag, bool show, bool read) {
    if (show && !*tag) {
        // The read tag stands as a plain marker until the icon tags of the common resource
        // are in the program; the new tag is the common mark.
        *tag = read ? new GuiFrame() : util::createNewMarkTag();
        (*tag)->position = Vector{8.0f, 3.0f, 0.0f, 1.0f};
        root->appendChild(*tag);
        // The title stays the last child, drawn over the tag.
        titleLabel->detach();
        root->appendChild(titleLabel);
    } else if (!show && *tag) {
        (*tag)->detach();
        delete *tag;
        *tag = nullptr;
    }
}

void GuiMainAutoClipListCell::setTitle(const char* text) {
    title_.set(text ? text : "");
    titleLabel->textId = title_.text();
    titleLabel->flags |= kObjectDirty;
    GuiManager* manager = getGuiManager();
    const char* shown = title_.text() ? title_.text() : "";
    // An empty title gets width 0, which the scaling below treats as no limit and never divides
    // by.
    titleWidth = manager && *shown ? float(manager->measureTextWidth(shown)) : 0.0f;
    if (manager && !manager->isLargeFont()) {
        float ignored = 1.0f;
        GuiMainAutoClipList::fitTitle(titleWidth, 1.0f, false, &titleLabel->textOptions, &ignored);
    }
    // The new width can change the horizontal fit, so the row's current scale is applied again.
    setRowScale(rowScale);
}

// Height is scaled on the root and width on the title, which is narrowed further if it would pass
// kTitleWidth. The factor is remembered so that setTitle can repeat the fit for a new text.
void GuiMainAutoClipListCell::setRowScale(float f) {
    root->scaleX = 1.0f;
    root->scaleY = f;
    float sx = f;
    if (titleWidth > 0.0f && titleWidth * f > GuiMainAutoClipList::kTitleWidth)
        sx = GuiMainAutoClipList::kTitleWidth / titleWidth;
    titleLabel->scaleX = sx;
    titleLabel->scaleY = 1.0f;
    root->flags |= kObjectDirty;
    titleLabel->flags |= kObjectDirty;
    if (newTag) {
        newTag->scaleX = f;
        newTag->scaleY = 1.0f;
        newTag->flags |= kObjectDirty;
    }
    rowScale = f;
}

// Negative, zero and positive kinds give pivots 0, 14 and 28. A tag created later does not get the
// pivot until the next call.
void GuiMainAutoClipListCell::setScaleOrigin(std::int32_t kind) {
    const float y = kind < 0 ? 0.0f : kind > 0 ? 28.0f : 14.0f;
    for (GuiActionObject* o : {static_cast<GuiActionObject*>(root), static_cast<GuiActionObject*>(titleLabel),
                               static_cast<GuiActionObject*>(newTag)}) {
        if (!o) continue;
        o->scalePivotX = 0.0f;
        o->scalePivotY = y;
        o->flags |= kObjectDirty;
    }
}

GuiComponent* GuiMainAutoClipListImpl::createCell(std::uint32_t) { return new GuiMainAutoClipListCell(); }

// Fills a cell for one list index, which may lie past the end when the list is shorter than the
// view. The category and sort id are stored in the cell so that decide can mark the clip read
// without searching the sheet again.
void GuiMainAutoClipListImpl::refreshCell(GuiComponent* component, std::uint32_t index) {
    auto* cell = static_cast<GuiMainAutoClipListCell*>(component);
    // A reused cell stops the blink and drops the tags of the row it showed before.
    if (index >= count) {
        cell->setTitle("");
        cell->showNewTag(false);
        cell->showReadTag(false);
        cell->stopAction(kActionLoop);
        return;
    }
    Clips sheet("r_atclip");
    const std::uint8_t* row = sheet.find(entries[index]);
    cell->setTitle(row ? sheet.text(row, CLIP("sTitleStrId")).chars : "");
    cell->category = row ? std::int32_t(Clips::u(row, CLIP("u4Category"))) : 0;
    cell->sortId = row ? std::int32_t(Clips::u(row, CLIP("u8SortId"))) : 0;
    std::int32_t c = 0, b = 0;
    address(cell->category, cell->sortId, &c, &b);
    const bool read = db::isClipRead(c, b);
    cell->showNewTag(!read);
    cell->showReadTag(read);
    if (cell->readTag) util::stopActions(cell->readTag, &kActionLoop, 1);
    if (!read && clock) {
        cell->playAction(kActionLoop);
        // Setting the action to the shared clock's time keeps the blinking rows in step, whatever
        // moment each was refreshed. Without a clock an unread row does not blink.
        cell->setActionTime(kActionLoop, *clock);
    } else {
        cell->stopAction(kActionLoop);
    }
}

void GuiMainAutoClipListImpl::setRowScale(GuiComponent* cell, float scale) {
    static_cast<GuiMainAutoClipListCell*>(cell)->setRowScale(scale);
}

void GuiMainAutoClipListImpl::setScaleOrigin(GuiComponent* cell, std::int32_t kind) {
    static_cast<GuiMainAutoClipListCell*>(cell)->setScaleOrigin(kind);
}

// ---- the screen ----

GuiMainAutoClipList::GuiMainAutoClipList(std::int32_t category, const char* title, std::int32_t chapter,
                                         const float* clock, GuiComponent* ownerPanel)
    : GuiProduct("#AutoClipList"), ownerPanel_(ownerPanel), category_(category) {
    GuiManager* manager = getGuiManager();
    setDrawLayer(6);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    auto* root = new GuiFrame();
    root->addAction(GuiAction::createSlideIn(kActionIn));
    root->addAction(GuiAction::createSlideOut(3));
    // The title plate and header need the common resource; the list below is attached with or
    // without it.
    if (manager->getProvider(util::kCommonResourceSlot)) {
        if (GuiActionObject* plate = util::createCommonTextPart755(title)) {
            plate->position = Vector{654.0f, 94.0f, 0.0f, 1.0f};
            plate->flags |= kObjectDirty;
            root->appendChild(plate);
        }
        auto* header = new GuiComponent();
        header->position = Vector{655.0f, 118.0f, 0.0f, 1.0f};
        if (GuiActionObject* bar = util::createCommonParts(kClipHeaderPart)) header->appendChild(bar);
        auto* caption = new GuiFontLabel(manager->getProvider(kClipGlyphSheet), -2, nullptr);
        caption->position = Vector{2.0f, 2.0f, 0.0f, 1.0f};
        caption->setText("$m_atcl_head00");
        header->appendChild(caption);
        root->appendChild(header);
    }
    list_ = new ListBox();
    list_->popupEnabled = manager->isLargeFont();
    // The clock is set before the list is filled, because refreshCell reads it to start the blink.
    list_->impl.clock = clock;
    list_->impl.build(category, chapter);
    list_->resetToTop();
    list_->position = Vector{kListX, kListY, 0.0f, 1.0f};
    list_->flags |= kObjectDirty;
    root->appendChild(list_);
    // The screen's own bar, moved by the shown row; the list box's link stays empty.
    scrollBar_ = new GuiMainScrollBar(472, kVisible);
    scrollBar_->position = Vector{515.0f, 2.0f, 0.0f, 1.0f};
    // An empty list is given to the bar as one item, so its total is never 0.
    scrollBar_->setItemCount(std::max<std::int32_t>(std::int32_t(list_->impl.count), 1));
    scrollBar_->setPosition(0);
    list_->appendChild(scrollBar_);
    setRoot(root);
    setState(kCreatedClosed);
    close(true);
    // This runs the class's own update, which reads list_ and scrollBar_, so both must exist by
    // now.
    update(0.0f);
    root->setOwnerProduct(this);
    manager->addProduct(this);
}

GuiMainAutoClipList::~GuiMainAutoClipList() {
    // The id stays set from decide until the next activation, so a tips window still up is
    // destroyed along with the list.
    if (tipsId_ >= 0)
        if (GuiManager* manager = api::getGuiManager()) manager->destroyProduct(tipsId_, true);
}

std::int32_t GuiMainAutoClipList::scrollCount() const { return scrollBar_->total; }

// The position in rows, fractional during a scroll: a scrollPos of one and a half pitches gives
// 1.5. At rest it is the top row.
float GuiMainAutoClipList::shownRow() const {
    return list_->scrolling ? list_->scrollPos / kRowPitch : float(list_->top);
}

void GuiMainAutoClipList::update(float ms) {
    // Taken before the base update, which may advance the scroll; the bar and finger cursor are
    // touched only if the row changed.
    const float shown = shownRow();
    GuiProduct::update(ms);
    if (shownRow() != shown) {
        scrollBar_->setPositionFloat(shownRow());
        getGuiManager()->updateFingerCursor();
    }
    // The old state is saved first because the following lines overwrite seenState_. Comparing
    // with it makes activate run once on entering kActive, not on every frame.
    const std::uint8_t previous = seenState_;
    onStateChanged(&seenState_, &gListener);
    seenState_ = stateByte();
    if (previous != stateByte() && stateByte() == kActive) {
        getRoot()->playAction(kActionLoop);
        activate();
    }
}

void GuiMainAutoClipList::activate() {
    list_->highlight = true;
    list_->refreshCells();
    // Set when decide opened a tips window: this is the way back, so the panel reappears and the
    // window id is forgotten.
    if (tipsOpen_) {
        if (ownerPanel_) ownerPanel_->setHidden(false);
        tipsOpen_ = 0;
        tipsId_ = -1;
        GuiComponent* root = getRoot();
        root->stopAction(kFadeAction);
        // The fade-out from decide uses the same action id, so it is removed before the fade-in is
        // added under it.
        GuiActionObject::removeActions(root, kFadeAction);
        root->addAction(GuiAction::createDefaultIn(kFadeAction));
        root->playAction(kFadeAction);
    }
    GuiProduct::activate();
    updateHelp();
}

void GuiMainAutoClipList::deactivate() {
    GuiManager* manager = getGuiManager();
    manager->setHelpText("", nullptr, false);
    if (GuiMainMenu* menu = mainMenu()) menu->setHeaderText("");
    list_->highlight = false;
    GuiProduct::deactivate();
}

void GuiMainAutoClipList::updateHelp() { getGuiManager()->setHelpText("$m_atcl_sub_h", nullptr, false); }

// While not active the point is fixed at (657, 148), which is the list's corner (655, 134) plus 2
// and 14.
void GuiMainAutoClipList::getCursorRect(Vector* out) {
    if (stateByte() == kActive)
        list_->getCursorPosition(*out);
    else
        *out = Vector{657.0f, 148.0f, 0.0f, 1.0f};
}

// Order matters here: the empty row is turned away first, then the clip is marked read, then the
// window opens and this screen fades out.
void GuiMainAutoClipList::decide() {
    GuiManager* manager = getGuiManager();
    const GuiMainAutoClipListImpl& impl = list_->impl;
    const FixedName e = list_->cursor < impl.count ? impl.entries[list_->cursor] : FixedName{};
    if (isEmpty(e)) {
        manager->playSE(kSoundBeep);
        return;
    }
    // Signed arithmetic lets a cursor above the view come out negative: cursor 3 with top 5 gives
    // -2, which fails the range test instead of indexing a cell.
    const std::int64_t row = std::int64_t(list_->cursor) - std::int64_t(list_->top);
    if (row >= 0 && row < kCells) {
        GuiMainAutoClipListCell* shown = cell(std::int32_t(row));
        if (shown->newTag) {
            std::int32_t c = 0, b = 0;
            GuiMainAutoClipListImpl::address(shown->category, shown->sortId, &c, &b);
            db::setClipRead(c, b);
            shown->showNewTag(false);
            shown->showReadTag(true);
        }
    } else {
        // With the cursor outside the visible cells there are no tags to switch, so the address
        // comes from the sheet and only the database is updated. The tags follow when the row is
        // next refreshed.
        Clips sheet("r_atclip");
        if (const std::uint8_t* row = sheet.find(e)) {
            std::int32_t c = 0, b = 0;
            GuiMainAutoClipListImpl::address(std::int32_t(Clips::u(row, CLIP("u4Category"))),
                                             std::int32_t(Clips::u(row, CLIP("u8SortId"))), &c, &b);
            if (!db::isClipRead(c, b)) db::setClipRead(c, b);
        }
    }
    // One byte longer than the name and zeroed, so a name filling the whole field is still
    // terminated.
    char name[FixedName::kSize + 1] = {};
    std::memcpy(name, e.chars, FixedName::kSize);
    tipsId_ = manager->createTipsWindow(name);
    if (GuiProduct* tips = manager->findProduct(tipsId_, false)) {
        tips->setFlags(kFlagAutoDestroy | kFlagKeepsRunning, true);
        tips->open(false, true);
    }
    if (ownerPanel_) ownerPanel_->setHidden(true);
    GuiComponent* root = getRoot();
    root->stopAction(kFadeAction);
    GuiActionObject::removeActions(root, kFadeAction);
    root->addAction(GuiAction::createDefaultOut(kFadeAction));
    root->playAction(kFadeAction);
    // Tells activate that the panel and the fade have to be restored.
    tipsOpen_ = 1;
    if (GuiMainMenu* menu = mainMenu()) menu->playDecideEffectAtCursor();
}

// At most one action is taken per call: confirm comes before cancel, and cancel before movement.
// The help text, finger cursor and sound follow only a move that moveListByPad reports, with the
// sound it chose for a row or a page.
void GuiMainAutoClipList::handleInput(std::uint32_t pressed, std::uint32_t moves) {
    GuiManager* manager = getGuiManager();
    auto moved = [&](bool ok, std::int32_t sound) {
        if (!ok) return;
        updateHelp();
        manager->updateFingerCursor();
        manager->playSE(sound);
    };
    if (pressed & io::confirmButtonMask) {
        decide();
    } else if (pressed & io::cancelButtonMask) {
        close(false);
        manager->playSE(kSoundCancel);
    } else {
        std::int32_t sound = 0;
        if (moveListByPad(*list_, pressed, moves, kSoundCursor, kSoundPage, &sound)) moved(true, sound);
    }
}

}  // namespace vireo::gui
