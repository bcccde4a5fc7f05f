/*
 * Lists the available auto clips of one category and opens a tips window for the chosen one. The
 * constructor builds a sorted list of clip names, then a fixed set of cells that refreshCells()
 * refills from the top row whenever the list moves. Input reaches handleInput() through a shared
 * listener, and decide() marks the clip read, hides the owner's panel and fades the list out. When
 * the screen becomes active again, update() calls activate(), which undoes that. The read state
 * lives in the database; the cells keep only its address and the tags.
 */
#include <app/common/gui/product/GuiMainAutoClipList.h>

#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/resident/DatasheetRef.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/product/GuiMainMenu.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/io/Hid.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo::gui {
namespace {

using Clips = db::DatasheetRef<ds::schema::kAtClipFields>;
// Looks a column up by its field name, so the code does not depend on the column order.
#define CLIP(name) db::fieldIndex(ds::schema::kAtClipFields, name)

constexpr std::uint32_t kActionIn = 1, kActionLoop = 2;
constexpr std::int32_t kSoundCancel = 3, kSoundCursor = 5, kSoundPage = 29, kSoundBeep = 73;
constexpr float kListX = 655.0f, kListY = 134.0f;

// Null when the current main menu is absent or of another type, so callers test the result.
GuiMainMenu* mainMenu() { return dynamic_cast<GuiMainMenu*>(getGuiManager()->getMainMenu()); }

class ClipListListener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t, GuiProduct* product) override {
        auto* list = dynamic_cast<GuiMainAutoClipList*>(product);
        io::Hid* hid = io::getHid();
        // Pad 0 is read whatever device id the event carries.
        const io::PadState* pad = hid ? hid->pads[0] : nullptr;
        if (!list || !pad) return;
        GuiManager* manager = getGuiManager();
        list->handleInput(manager->maskInput(pad->pressed), manager->maskInput(pad->repeated));
    }
};
ClipListListener gListener;

bool isEmpty(const FixedName& name) {
    // The whole fixed-size name has to be zero, not just its first character.
    for (char c : name.chars)
        if (c != 0) return false;
    return true;
}

}  // namespace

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
        // A chapter of -1 takes clips of every chapter; clips that are not available yet are left
        // out of the list altogether.
        if (c != category || (chapter != -1 && h != chapter) || !isAvailable(c, sortId)) continue;
        // The limit applies in sheet order, before sorting, so the clips kept are the first found
        // and not those with the lowest sort ids.
        if (n >= kCapacity) {
            overflow = true;
            continue;
        }
        taken[n++] = Taken{name, sortId};
    }
    if (overflow) debugPrintf("[GUI] auto-clip category %d: more than 64 clips, the first 64 kept\n", int(category));
    // The stable sort leaves clips with equal sort ids in sheet order.
    std::stable_sort(taken, taken + n, [](const Taken& a, const Taken& b) { return a.sortId < b.sortId; });
    // Slots past n are blanked, so a rebuild leaves no names from an earlier list.
    for (std::int32_t i = 0; i < kCapacity; ++i) entries[i] = i < n ? taken[i].name : FixedName{};
    count = std::uint32_t(n);
}

void GuiMainAutoClipList::fitTitle(float width, float f, bool bigFont, std::uint32_t* flags, float* scaleX) {
    // With the big font the flags are left as they are. A title twice kTitleWidth wide at f = 1 is
    // given a scale of 0.5, which makes it fit exactly.
    if (!bigFont) *flags = width > kTitleWidth ? (*flags | 0x20u) : (*flags & ~0x20u);
    *scaleX = width * f > kTitleWidth && width > 0.0f ? kTitleWidth / width : f;
}

GuiMainAutoClipList::GuiMainAutoClipList(std::int32_t category, const char* title, std::int32_t chapter,
                                         const float* clock, GuiComponent* ownerPanel)
    : GuiProduct("#AutoClipList"), ownerPanel_(ownerPanel), category_(category) {
    GuiManager* manager = getGuiManager();
    setDrawLayer(6);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    auto* root = new GuiFrame();
    root->addAction(GuiAction::createSlideIn(kActionIn));
    root->addAction(GuiAction::createSlideOut(3));
    auto* titleLabel = makeTitleLabel(title, 654.0f, 94.0f);
    root->appendChild(titleLabel);
    // Set before refreshCells() runs, which reads the clock to time the unread cells.
    impl_.clock = clock;
    impl_.build(category, chapter);
    rows_.count = std::int32_t(impl_.count);
    rows_.visible = kVisible;
    rows_.resetToTop();
    list_ = new GuiFrame();
    list_->position = Vector{kListX, kListY, 0.0f, 1.0f};
    for (std::int32_t i = 0; i < kCells; ++i) {
        auto* cell = new GuiFrame();
        cell->position = Vector{0.0f, kRowPitch * float(i), 0.0f, 1.0f};
        auto* label = new GuiTextLabel();
        label->position = Vector{32.0f, 3.0f, 0.0f, 1.0f};
        label->boxWidth = 216;
        label->boxHeight = 18;
        label->alignmentKind = 1;
        for (auto& c : label->colors) c[0] = c[1] = c[2] = c[3] = 255;
        if (manager->isLargeFont()) label->textOptions |= 0x20u;
        cell->appendChild(label);
        list_->appendChild(cell);
        cells_[i] = cell;
        titles_[i] = label;
    }
    root->appendChild(list_);
    // The screen's own bar: the list's top row moves it.
    scrollBar_ = new GuiMainScrollBar(472, kVisible);
    scrollBar_->position = Vector{515.0f, 2.0f, 0.0f, 1.0f};
    // An empty list still gives the bar one item.
    scrollBar_->setItemCount(std::max<std::int32_t>(std::int32_t(impl_.count), 1));
    scrollBar_->setPosition(0);
    list_->appendChild(scrollBar_);
    // Needs the list, the cells and their labels in place, as it writes to each of them.
    refreshCells();
    setRoot(root);
    // The screen is brought to its closed state with a zero-length update before the manager gets
    // it; opening it is left to the caller.
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    manager->addProduct(this);
}

GuiMainAutoClipList::~GuiMainAutoClipList() {
    // tipsId_ is set from decide() until the next activation, so a list destroyed in between takes
    // its tips window with it. The manager may already be gone by then.
    if (tipsId_ >= 0)
        if (GuiManager* manager = api::getGuiManager()) manager->destroyProduct(tipsId_, true);
}

void GuiMainAutoClipList::showTag(std::int32_t cell, GuiComponent** tag, bool show, bool read) {
    // Safe to repeat: a tag is created only when absent and deleted only when present, so
    // refreshing a cell never stacks a second one.
    if (show && !*tag) {
        // The read tag stands as a plain marker until the icon tags of the common resource
        // are in the program; the new tag is the common mark.
        *tag = read ? new GuiFrame() : util::createNewMarkTag();
        (*tag)->position = Vector{8.0f, 3.0f, 0.0f, 1.0f};
        cells_[cell]->appendChild(*tag);
        // The title stays the last child, drawn over the tag.
        titles_[cell]->detach();
        cells_[cell]->appendChild(titles_[cell]);
    } else if (!show && *tag) {
        (*tag)->detach();
        delete *tag;
        *tag = nullptr;
    }
}

void GuiMainAutoClipList::refreshCells() {
    Clips sheet("r_atclip");
    GuiManager* manager = getGuiManager();
    for (std::int32_t i = 0; i < kCells; ++i) {
        // Cells are fixed places and only their contents scroll: with top at 5, cell 2 shows entry
        // 7.
        const std::int32_t index = rows_.top + i;
        cells_[i]->position.y = kRowPitch * float(i);
        // Cells past the end of the list lose their text and both tags, or they would go on
        // showing the clip they held before.
        if (index >= std::int32_t(impl_.count)) {
            titleTexts_[i].set("");
            titles_[i]->textId = titleTexts_[i].text();
            titles_[i]->flags |= kObjectDirty;
            showTag(i, &newTags_[i], false, false);
            showTag(i, &readTags_[i], false, true);
            cellCategory_[i] = cellSortId_[i] = 0;
            continue;
        }
        const std::uint8_t* row = sheet.find(impl_.entries[index]);
        // An entry whose name is not found in the sheet shows an empty title.
        titleTexts_[i].set(row ? sheet.text(row, CLIP("sTitleStrId")).chars : "");
        titles_[i]->textId = titleTexts_[i].text();
        titles_[i]->flags |= kObjectDirty;
        // Kept for decide(), which can then mark the clip read without another sheet lookup.
        cellCategory_[i] = row ? std::int32_t(Clips::u(row, CLIP("u4Category"))) : 0;
        cellSortId_[i] = row ? std::int32_t(Clips::u(row, CLIP("u8SortId"))) : 0;
        std::int32_t c = 0, b = 0;
        GuiMainAutoClipListImpl::address(cellCategory_[i], cellSortId_[i], &c, &b);
        const bool read = db::isClipRead(c, b);
        showTag(i, &newTags_[i], !read, false);
        showTag(i, &readTags_[i], read, true);
        // The width is estimated at 12 units per byte of the string set above, so 20 bytes count
        // as 240.
        float scale = 1.0f;
        fitTitle(float(std::strlen(titleTexts_[i].text() ? titleTexts_[i].text() : "")) * 12.0f, 1.0f,
                 manager->isLargeFont(), &titleFlags_[i], &scale);
        titles_[i]->scaleX = scale;
        // Taking the time from the shared clock keeps unread cells in phase although they are
        // refreshed at different moments.
        if (!read && impl_.clock) {
            cells_[i]->playAction(kActionLoop);
            cells_[i]->setActionTime(kActionLoop, *impl_.clock);
        }
    }
}

std::int32_t GuiMainAutoClipList::scrollCount() const { return scrollBar_->total; }

void GuiMainAutoClipList::update(float ms) {
    GuiProduct::update(ms);
    // The bar's own position serves as the last seen top row, so the bar and the finger cursor are
    // updated only when the list has scrolled.
    if (rows_.top != scrollBar_->itemPosition) {
        scrollBar_->setPosition(rows_.top);
        getGuiManager()->updateFingerCursor();
    }
    // Saved before seenState_ is overwritten, so the block below runs once on entering kActive and
    // not on every frame.
    const std::uint8_t previous = seenState_;
    onStateChanged(&seenState_, &gListener);
    seenState_ = stateByte();
    if (previous != stateByte() && stateByte() == kActive) {
        getRoot()->playAction(kActionLoop);
        activate();
    }
}

void GuiMainAutoClipList::activate() {
    refreshCells();
    // True only on the way back from a tips window. Clearing tipsId_ keeps the destructor from
    // asking for that window's destruction later.
    if (tipsOpen_) {
        if (ownerPanel_) ownerPanel_->setHidden(false);
        tipsOpen_ = 0;
        tipsId_ = -1;
        GuiComponent* root = getRoot();
        // Fade-in and fade-out share one action id, so the old one is stopped and removed before
        // the other is added.
        root->stopAction(kFadeAction);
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
    // The main menu may be absent, in which case only the help text is cleared.
    if (GuiMainMenu* menu = mainMenu()) menu->setHeaderText("");
    GuiProduct::deactivate();
}

void GuiMainAutoClipList::updateHelp() { getGuiManager()->setHelpText("$m_atcl_sub_h", nullptr, false); }

void GuiMainAutoClipList::getCursorRect(Vector* out) {
    // The inactive position equals that of the first row: 655 + 2 = 657 and 134 + 14 = 148.
    if (stateByte() == kActive)
        *out = Vector{kListX + 2.0f, kListY + 14.0f + kRowPitch * float(rows_.cursor - rows_.top), 0.0f, 1.0f};
    else
        *out = Vector{657.0f, 148.0f, 0.0f, 1.0f};
}

void GuiMainAutoClipList::decide() {
    GuiManager* manager = getGuiManager();
    // In an empty list the cursor is not below the count, so the name stays blank and only the
    // beep is heard.
    const FixedName e = rows_.cursor < std::int32_t(impl_.count) ? impl_.entries[rows_.cursor] : FixedName{};
    if (isEmpty(e)) {
        manager->playSE(kSoundBeep);
        return;
    }
    const std::int32_t cell = rows_.cursor - rows_.top;
    if (cell >= 0 && cell < kCells) {
        // The new tag doubles as the unread mark: a clip without one is already read and needs no
        // write.
        if (newTags_[cell]) {
            std::int32_t c = 0, b = 0;
            GuiMainAutoClipListImpl::address(cellCategory_[cell], cellSortId_[cell], &c, &b);
            db::setClipRead(c, b);
            // The tags are swapped in place, without refreshing the other cells.
            showTag(cell, &newTags_[cell], false, false);
            showTag(cell, &readTags_[cell], true, true);
        }
    } else {
        // The cursor's row has no cell here, so the flag's address comes from the sheet instead.
        Clips sheet("r_atclip");
        if (const std::uint8_t* row = sheet.find(e)) {
            std::int32_t c = 0, b = 0;
            GuiMainAutoClipListImpl::address(std::int32_t(Clips::u(row, CLIP("u4Category"))),
                                             std::int32_t(Clips::u(row, CLIP("u8SortId"))), &c, &b);
            if (!db::isClipRead(c, b)) db::setClipRead(c, b);
        }
    }
    // The extra byte terminates a name that fills all of FixedName::kSize.
    char name[FixedName::kSize + 1] = {};
    std::memcpy(name, e.chars, FixedName::kSize);
    tipsId_ = manager->createTipsWindow(name);
    // The window is looked up by id and opened only if the manager has it.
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
    // Tells the next activate() to show the panel again and fade the list back in.
    tipsOpen_ = 1;
    if (GuiMainMenu* menu = mainMenu()) menu->playDecideEffectAtCursor();
}

void GuiMainAutoClipList::handleInput(std::uint32_t pressed, std::uint32_t moves) {
    GuiManager* manager = getGuiManager();
    namespace pad = io::pad;
    auto moved = [&](bool ok, std::int32_t sound) {
        // A move that changed nothing, such as a held direction at the end of the list, causes
        // neither a redraw nor a sound.
        if (!ok) return;
        refreshCells();
        updateHelp();
        manager->updateFingerCursor();
        manager->playSE(sound);
    };
    // Held directions are compared as a whole, so two held together match none of the cases below.
    const std::uint32_t dirs = moves & 0xFu;
    if (pressed & io::confirmButtonMask) {
        decide();
    } else if (pressed & io::cancelButtonMask) {
        close(false);
        manager->playSE(kSoundCancel);
    } else if (pressed & pad::kLeftButtonUp) {
        moved(rows_.up(false), kSoundCursor);
    } else if (pressed & pad::kLeftButtonDown) {
        moved(rows_.down(false), kSoundCursor);
    } else if (pressed & pad::kLeftButtonLeft) {
        moved(rows_.pageUp(), kSoundPage);
    } else if (pressed & pad::kLeftButtonRight) {
        moved(rows_.pageDown(), kSoundPage);
    } else if (dirs == pad::kLeftButtonUp) {
        moved(rows_.up(true), kSoundCursor);
    } else if (dirs == pad::kLeftButtonDown) {
        moved(rows_.down(true), kSoundCursor);
    } else if (dirs == pad::kLeftButtonLeft) {
        moved(rows_.pageUp(), kSoundPage);
    } else if (dirs == pad::kLeftButtonRight) {
        moved(rows_.pageDown(), kSoundPage);
    }
}

}  // namespace vireo::gui
