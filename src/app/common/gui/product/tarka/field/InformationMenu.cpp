/*
 * Shows parsed information entries as a scrolling list of text rows. The constructor parses the
 * text and requests the background, but the list waits for the first update that finds the
 * background ready, because its cells come from that picture set. Rows point into the parser's
 * text, so the parser has to stay alive while they are read. Pad input passes from the shared
 * listener to the page's handlers, which move the list or leave. Once leaving has begun, the
 * closing flag makes those handlers do nothing.
 */
#include <app/common/gui/product/tarka/field/InformationMenu.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/ShopBgInfo.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/tarka/field/FieldLabelText.h>
#include <app/common/gui/product/tarka/field/InformationParser.h>
#include <app/common/gui/product/tarka/field/TimeTableMenu.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/io/Hid.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <algorithm>
#include <cstring>

namespace vireo::gui::tarka::field {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr std::int32_t kSoundCancel = 3;
constexpr std::int32_t kSoundCursor = 5;
constexpr std::int32_t kSoundPage = 29;
// All three are screen positions, but the scroll bar is placed relative to the list, so buildList
// gives it 112 - 128 = -16.
constexpr float kListX = 128.0f, kListY = 80.0f, kScrollBarX = 112.0f;
constexpr const char kBreak[] = "@r";

unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

void playSound(std::int32_t type) {
    if (GuiManager* manager = getGuiManager()) manager->playSE(type);
}

// Pad 0 as the page's buttons while it is of its kind and the main menu takes input.
class MyHidListener final : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* product) override {
        auto* page = dynamic_cast<InformationMenu*>(product);
        std::uint32_t pressed = 0, moves = 0;
        if (page == nullptr || page->kind != InformationMenu::kScreenKind || !readMenuPad(hidId, &pressed, &moves)) return;
        if (!page->mainMenuActive()) return;
        // A move whose button is not freshly pressed counts as a repeat. The list receives that as
        // noWrap, which sets a held direction apart from a new press.
        const auto repeat = [&](std::uint32_t bit) { return (pressed & bit) == 0; };
        // One event leads to one action at most: up is tried first, and cancel counts when none of
        // the four moves is present.
        if (moves & io::pad::kLeftButtonUp)
            page->onUp(repeat(io::pad::kLeftButtonUp));
        else if (moves & io::pad::kLeftButtonDown)
            page->onDown(repeat(io::pad::kLeftButtonDown));
        else if (moves & io::pad::kLeftButtonLeft)
            page->onLeft();
        else if (moves & io::pad::kLeftButtonRight)
            page->onRight();
        else if (pressed & io::cancelButtonMask)
            page->onCancel();
    }
};

MyHidListener& hidListener() {
    static MyHidListener listener;
    return listener;
}

}  // namespace

// A null text gives no row, while an empty one gives one empty row. An entry with title "A@rB",
// time "T" and null info gives four rows: "A", "B", "T" and the blank one.
void InformationListImpl::build(const InformationEntry* entries, std::int32_t count) {
    rows_.clear();
    if (entries == nullptr) return;
    for (std::int32_t e = 0; e < count; ++e) {
        const InformationEntry& entry = entries[e];
        const char* texts[3] = {entry.title, entry.time, entry.info};
        for (std::int32_t kind = 0; kind < 3; ++kind) {
            const char* piece = texts[kind];
            if (piece == nullptr) continue;
            for (;;) {
                // The pointer runs on to the end of the whole text, not to the end of the piece;
                // rowText finds the cut when the row is shown.
                rows_.push_back(InformationRow{kind, &entry, piece});
                const char* next = std::strstr(piece, kBreak);
                if (next == nullptr) break;
                // Two is the length of "@r". A text that ends with the break therefore gives one
                // more, empty row.
                piece = next + 2;
            }
        }
        rows_.push_back(InformationRow{InformationRow::kBlank, &entry, nullptr});
    }
}

bool InformationListImpl::rowText(std::int32_t i, char* out, std::size_t size) const {
    if (size == 0) return false;
    // The buffer is ended before the row is looked up, so a missing or blank row still leaves a
    // valid empty string.
    out[0] = '\0';
    const InformationRow* r = row(i);
    if (r == nullptr || r->text == nullptr) return false;
    const char* end = std::strstr(r->text, kBreak);
    std::size_t n = end ? std::size_t(end - r->text) : std::strlen(r->text);
    // The smallest of the piece, the row limit and the room in the buffer wins, with one byte kept
    // for the terminator.
    n = std::min({n, kMaxRowText, size - 1});
    std::memcpy(out, r->text, n);
    out[n] = '\0';
    return r->kind == InformationRow::kTitle;
}

namespace {
GuiLabel* labelOf(GuiActionObject* object) {
    GuiComponent* component = object ? object->asComponent() : nullptr;
    return component ? component->asLabel() : nullptr;
}
}  // namespace

GuiComponent* InformationListImpl::createCell(std::uint32_t) {
    auto* cell = new GuiComponent();
    GuiActionObject* text = cells_ ? cells_->createParts(kTextPart) : nullptr;
    // The label is looked for before the decoration is made, so on failure the text part is the
    // one thing to delete. A missing decoration is accepted, since refreshCell skips it.
    if (text && labelOf(GuiActionObject::findById(text, kTextLabel))) {
        if (GuiActionObject* decoration = cells_->createParts(kTitleDecoration)) cell->appendChild(decoration);
        cell->appendChild(text);
        return cell;
    }
    delete text;
    // Without the picture set's parts a cell is a plain label, its title rows coloured.
    auto* label = new GuiTextLabel();
    label->fontSlot = 1;
    label->boxWidth = std::int32_t(kListWidth);
    label->boxHeight = kRowHeight;
    argbToRgba(0xffffffffu, label->colors[0]);
    argbToRgba(0xff000000u, label->colors[1]);
    cell->appendChild(label);
    return cell;
}

void InformationListImpl::refreshCell(GuiComponent* cell, std::uint32_t index) {
    if (cell == nullptr) return;
    GuiLabel* label = labelOf(GuiActionObject::findById(cell, kTextLabel));
    // A cell without the picture set's label id is one of the fallback cells, where the label is
    // the first child.
    const bool plain = label == nullptr;
    if (plain) label = labelOf(cell->getFirstChild());
    if (label == nullptr) return;
    // The cells are reused in turn: a cell's text lives in the slot the index falls on.
    GuiString& text = cellTexts_[index % (kVisibleRows + 1)];
    char piece[kMaxRowText + 1];
    // The count is at least 24 even with fewer rows, so an index can lie past the last row. It
    // yields empty text and no title, which wipes what a reused cell showed before.
    const bool title = rowText(std::int32_t(std::min<std::uint32_t>(index, 0x7fffffff)), piece, sizeof piece);
    text.copyFrom(piece);
    label->textId = text.text();
    label->flags |= kObjectDirty;
    if (plain) {
        argbToRgba(title ? 0xfff0c860u : 0xffffffffu, label->colors[0]);
    } else if (GuiActionObject* decoration = GuiActionObject::findById(cell, kTitleDecoration)) {
        // Set in both directions, because a reused cell may have shown a title row before.
        decoration->setHidden(!title);
    }
}

bool InformationList::moveCursorUp(bool noWrap) {
    // The base list moves first, and its answer decides the sound, so a refused move stays silent.
    // The other three moves follow the same pattern.
    if (!GuiVirtualListBox::moveCursorUp(noWrap)) return false;
    playSound(kSoundCursor);
    return true;
}

bool InformationList::moveCursorDown(bool noWrap) {
    if (!GuiVirtualListBox::moveCursorDown(noWrap)) return false;
    playSound(kSoundCursor);
    return true;
}

bool InformationList::pageUp() {
    if (!GuiVirtualListBox::pageUp()) return false;
    playSound(kSoundPage);
    return true;
}

bool InformationList::pageDown() {
    if (!GuiVirtualListBox::pageDown()) return false;
    playSound(kSoundPage);
    return true;
}

InformationMenu::InformationMenu(GuiMainMenu* mainMenu) : GuiProduct("#InformationMenu"), mainMenu_(mainMenu) {
    Printer::GetInstance()->Print(3, "InformationMenu() 0x%08llx", addressOf(this));
    kind = kScreenKind;
    setDrawLayer(kDrawLayer);
    setFlags(kFlagKeepDrawOrder | kFlagKeepsRunning, true);
    auto* root = new GuiFrame();
    setRoot(root);
    background_ = new ShopBgInfo();
    root->appendChild(background_);
    background_->requestBackground(kPictureSet);
    parser_ = new InformationParser();
    // A failed parse leaves no entries, which the page shows as no rows.
    parser_->parse();
    setState(kCreatedClosed);
    // The base version is named on purpose: the page's own close would go through
    // TimeTableMenu::closePage. The state is set again afterwards, so it ends as created closed
    // whatever the base close left.
    GuiProduct::close(true);
    setState(kCreatedClosed);
    GuiProduct::update(0.0f);
    root->setOwnerProduct(this);
    if (mainMenu_) mainMenu_->setTopBarVisible(false);
}

InformationMenu::~InformationMenu() {
    Printer::GetInstance()->Print(3, "~InformationMenu() 0x%08llx", addressOf(this));
    delete parser_;
}

// Needs a ready background, since both the title part and the cell resource are taken from it. The
// rows are built before resetToTop, so the list starts from its final count.
void InformationMenu::buildList() {
    showLabelText(labelOf(background_->findPart(kTitlePart)), &title_, "$btl_mtxt_08");
    list_ = new InformationList(background_->getResource());
    list_->position = Vector(kListX, kListY, 0.0f, 1.0f);
    // The clip starts 128 left of the list, at the screen's left edge, and spans the screen width.
    // That keeps the scroll bar inside it; the height is 24 rows of 24, or 576.
    list_->clipX = -std::int32_t(kListX);
    list_->clipWidth = util::getScreenWidth();
    list_->clipHeight = std::int32_t(InformationListImpl::kVisibleRows) * InformationListImpl::kRowHeight;
    list_->listWidth = std::int32_t(InformationListImpl::kListWidth);
    list_->flags |= kObjectDirty;
    list_->attachScrollBar();
    // The bar stands left of the list, at x 112 of the screen.
    list_->scrollBar->position = Vector(kScrollBarX - kListX, 0.0f, 0.0f, 1.0f);
    getRoot()->appendChild(list_);
    list_->setOwnerProduct(this);
    list_->impl.build(parser_->entries(), parser_->entryCount());
    list_->resetToTop();
}

void InformationMenu::update(float ms) {
    // This is the state at the end of the previous update, so a change made by open or close
    // between two updates is also seen by onStateChanged.
    const std::uint8_t before = seenState_;
    // The list is built once, of the picture set's cells.
    if (list_ == nullptr && parser_ != nullptr && background_->isReady()) buildList();
    GuiProduct::update(ms);
    onStateChanged(&before, &hidListener());
    seenState_ = stateByte();
}

void InformationMenu::open(bool immediate, bool withInput) {
    GuiProduct::open(immediate, withInput);
    if (mainMenu_) mainMenu_->setHeaderText("$m_fltu_btn_01");
}

void InformationMenu::close(bool immediate) { TimeTableMenu::closePage(this, mainMenu_, immediate); }

void InformationMenu::onUp(bool repeat) {
    if (closing_ || list_ == nullptr) return;
    // Nothing is chosen here, so the cursor serves to push the view. Placing it on the top row
    // makes the next step up leave the view at once; during a scroll it is left as it is.
    if (!list_->scrolling) list_->cursor = list_->top;
    list_->moveCursorUp(repeat);
}

void InformationMenu::onDown(bool repeat) {
    if (closing_ || list_ == nullptr) return;
    // The bottom row plays the same part for moving down: with top at 10 the cursor goes to 33,
    // the last of the 24 visible rows.
    if (!list_->scrolling) list_->cursor = list_->top + InformationListImpl::kVisibleRows - 1;
    list_->moveCursorDown(repeat);
}

bool InformationMenu::mainMenuActive() const { return mainMenu_ == nullptr || mainMenuProduct()->isActive(); }
GuiProduct* InformationMenu::mainMenuProduct() const { return mainMenu_; }

void InformationMenu::onLeft() {
    if (!closing_ && list_ != nullptr) list_->pageUp();
}

void InformationMenu::onRight() {
    if (!closing_ && list_ != nullptr) list_->pageDown();
}

void InformationMenu::onCancel() {
    if (closing_) return;
    closeOrLeaveMainMenu(mainMenuProduct(), false);
    // Nothing in the page clears this flag again, so a second cancel or a later move is ignored
    // while the page goes away.
    closing_ = true;
    playSound(kSoundCancel);
}

}  // namespace vireo::gui::tarka::field
