/*
 * Builds ready-made menu pieces out of numbered resource parts and adjusts the pieces already in a
 * tree. The builders create a part, write its text, position it and attach actions, then return a
 * tree. The setters instead find their targets by id or by position among siblings, and check the
 * type of what they find before writing to it. Changes to text, position or width raise
 * kObjectDirty on the changed object. Label texts are stored as pointers, so their lifetime
 * matters after the call returns. The mark row functions work on a MarkRow that the caller keeps
 * between calls.
 */
#include <app/common/gui/util/CommonParts.h>

#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/util/GuiBuiltinActions.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/gui/util/GuiColorUtil.h>

#include <string>
#include <unordered_set>

namespace vireo::gui::util {

namespace {

using Vector = Varn::Kiva::Engine::Math::Vector;
// Fades and slides are registered under the same two numbers, so code that starts action 1 or 3
// need not know which kind an object carries.
constexpr std::uint32_t kActionIn = 1, kActionOut = 3;
constexpr std::uint32_t kOffsetYTrack = 1;

// A label shows a text it does not own. Looked-up texts are kept for the run, one copy of
// each wording (the text tables bound them); other texts stay the caller's.
const char* keptText(const char* text) {
    if (text == nullptr || text[0] != '$') return text;
    GuiString resolved;
    resolved.set(text);
    // A name that resolves to nothing is shown as it was passed, "$" included; that pointer still
    // belongs to the caller.
    if (resolved.text() == nullptr) return text;
    // The set is allocated once and never deleted, so labels that outlive other statics still
    // point at valid text. Its nodes do not move on a rehash, so a pointer handed out earlier
    // stays good as more texts are added.
    static std::unordered_set<std::string>& kept = *new std::unordered_set<std::string>();
    return kept.insert(resolved.text()).first->c_str();
}

// Replaces the whole position, including the one the resource gave the part. The flag has to go
// with it, as for each position change here.
void place(GuiActionObject* object, const Vector& at) {
    object->position = at;
    object->flags |= kObjectDirty;
}

void addFades(GuiActionObject* object) {
    object->addAction(GuiAction::createDefaultIn(kActionIn));
    object->addAction(GuiAction::createDefaultOut(kActionOut));
}

// Both key lists drive the same track, the vertical offset. The out list should start at the value
// where the in list ends, or the component jumps when action 3 begins.
GuiComponent* slideComponent(const GuiKey* in, std::uint32_t inCount, const GuiKey* out, std::uint32_t outCount) {
    auto* component = new GuiComponent();
    if (component == nullptr) return nullptr;
    component->addAction(makeKeyAction(kActionIn, kOffsetYTrack, in, inCount, 0));
    component->addAction(makeKeyAction(kActionOut, kOffsetYTrack, out, outCount, 0));
    return component;
}

GuiPrimitiveNineGrid* nineGrid(GuiActionObject* object) { return util::asNineGrid(object); }
GuiPrimitiveRectangle* rectangle(GuiActionObject* object) { return util::asRectangle(object); }

// Searches depth first, the entry itself before its children, and takes the first rectangle met.
// An entry may therefore be a bare rectangle or a group with one somewhere below it.
GuiPrimitiveRectangle* entryRectangle(GuiActionObject* entry) {
    if (entry == nullptr) return nullptr;
    if (GuiPrimitiveRectangle* r = rectangle(entry)) return r;
    for (GuiActionObject* c = entry->getFirstChild(); c != nullptr; c = c->getNextSibling())
        if (GuiPrimitiveRectangle* r = entryRectangle(c)) return r;
    return nullptr;
}

// Looks only at the filled part of the row, so the zeros in unused id slots never match a real
// request for id 0. If an id occurs twice, the first entry wins. -1 means not in the row.
std::int32_t entryIndex(const MarkRow& row, std::int32_t id) {
    for (std::uint32_t i = 0; i < row.count && i < MarkRow::kMaxEntries; ++i)
        if (row.ids[i] == id) return std::int32_t(i);
    return -1;
}

// Changes one bit and leaves the other draw flags alone. An entry without a rectangle is skipped
// silently.
void setInactive(GuiActionObject* entry, bool inactive) {
    GuiPrimitiveRectangle* r = entryRectangle(entry);
    if (r == nullptr) return;
    if (inactive)
        r->drawFlags |= kRectangleInactive;
    else
        r->drawFlags &= ~kRectangleInactive;
}

void destroyMark(MarkRow& row, std::uint32_t i) {
    if (row.marks[i] == nullptr) return;
    // The mark leaves its entry's child list before it is deleted, so the tree keeps no pointer to
    // it. Clearing the slot afterwards is what lets a later call create a new mark.
    row.marks[i]->detach();
    delete row.marks[i];
    row.marks[i] = nullptr;
}

}  // namespace

// The text lands only if the last direct child is a label; otherwise the part comes back with its
// resource text. A text without "$" is stored by pointer, so the caller must keep it alive as long
// as the label.
GuiActionObject* createCommonTextPart(std::int32_t id, const char* text) {
    GuiActionObject* part = createCommonParts(id);
    if (part == nullptr || text == nullptr) return part;
    if (GuiLabel* label = findLastChildLabel(part)) {
        label->textId = keptText(text);
        label->flags |= kObjectDirty;
    }
    return part;
}

GuiActionObject* createCommonTextPart740(const char* text) { return createCommonTextPart(kCommonHeaderPart, text); }
GuiActionObject* createCommonTextPart755(const char* text) { return createCommonTextPart(kCommonCaptionPart, text); }

GuiActionObject* createCommonTextPart2540(const char* text, const Vector& position) {
    constexpr std::int32_t kPart = 2540, kLabel = 2541;
    GuiActionObject* part = createCommonParts(kPart);
    if (part == nullptr) return nullptr;
    // This part's label is found by id, not as the last child. A missing label or a null text
    // leaves the wording alone, but the part is still positioned and returned.
    if (GuiLabel* label = asLabel(GuiActionObject::findById(part, kLabel)); label != nullptr && text != nullptr) {
        label->textId = keptText(text);
        label->flags |= kObjectDirty;
    }
    place(part, position);
    return part;
}

GuiComponent* createCommonHeader(const char* text, std::uint32_t placed) {
    auto* header = new GuiComponent();
    if (header == nullptr) return nullptr;
    addSlideAction(header);
    GuiActionObject* part = createCommonTextPart740(text);
    if (part == nullptr) return header;
    // Only the low byte counts: 1 moves the part, while 0x100 masks to 0 and leaves it where the
    // resource put it.
    if ((placed & 0xFF) != 0) place(part, Vector(385.0f, 91.0f, 0.0f, 1.0f));
    header->appendChild(part);
    return header;
}

void setCommonWindowText(const char* text, GuiActionObject* window, std::uint32_t wide) {
    // Each window part holds both titles, and only the chosen one is written. Pass the same wide
    // value when changing the text later, or the other title receives it.
    const std::int32_t id = (wide & 0xFF) != 0 ? kCommonWindowWideTitle : kCommonWindowNarrowTitle;
    setFontLabelText(asFontLabel(GuiActionObject::findById(window, id)), text);  // resolves "$"
}

GuiActionObject* createCommonWindow(const char* text, const Vector& position, std::uint32_t wide) {
    GuiActionObject* window = createCommonParts(kCommonWindowPart);
    if (window == nullptr) return nullptr;
    setCommonWindowText(text, window, wide);
    place(window, position);
    addFades(window);
    return window;
}

GuiActionObject* createCommonFrame(const Vector& position) {
    GuiActionObject* frame = createCommonParts(kCommonFramePart);
    if (frame == nullptr) return nullptr;
    place(frame, position);
    addFades(frame);
    return frame;
}

// A null result does not mean that parent is unchanged: the frame is appended first and stays
// there even if the window could not be created.
GuiActionObject* createCommonFramedWindow(GuiActionObject* parent, const char* text, const Vector& windowPosition,
                                          const Vector& framePosition, std::uint32_t wide) {
    if (parent == nullptr) return nullptr;
    parent->appendChild(createCommonFrame(framePosition));  // null appends nothing
    GuiActionObject* window = createCommonWindow(text, windowPosition, wide);
    parent->appendChild(window);
    return window;
}

GuiComponent* createSlideUpComponent() {
    // Keys are pairs of frame and offset. The in slide reaches -96 at frame 10 and holds it to
    // frame 30; the out slide waits at -96 until frame 20 and is back at 0 by frame 30.
    static constexpr GuiKey kIn[3] = {{0, 0.0f}, {10, -96.0f}, {30, -96.0f}};
    static constexpr GuiKey kOut[3] = {{0, -96.0f}, {20, -96.0f}, {30, 0.0f}};
    return slideComponent(kIn, 3, kOut, 3);
}

GuiComponent* createSlideDownComponent() {
    // The in slide has no holding key, so its keys end at frame 10, not at 30 as in the upward
    // pair. The out timing is the same, with the sign reversed.
    static constexpr GuiKey kIn[2] = {{0, 0.0f}, {10, 96.0f}};
    static constexpr GuiKey kOut[3] = {{0, 96.0f}, {20, 96.0f}, {30, 0.0f}};
    return slideComponent(kIn, 2, kOut, 3);
}

GuiLabel* findLastChildLabel(GuiActionObject* object) { return object ? asLabel(object->getLastChild()) : nullptr; }

GuiLabel* appendCommonTitle755(GuiActionObject* parent, const Varn::Kiva::Engine::Math::Vector& position) {
    if (parent == nullptr) return nullptr;
    GuiLabel* title = nullptr;
    if (GuiActionObject* part = createCommonTextPart755(nullptr)) {
        part->position = position;
        part->flags |= kObjectDirty;
        parent->appendChild(part);
        title = findLastChildLabel(part);
    }
    // The plain label is also used when the part exists but its last child is not a label. The
    // part then stays under parent and the new label is added beside it, so the caller gets a
    // label for any non-null parent.
    if (title != nullptr) return title;
    auto* label = new GuiTextLabel();
    label->fontSlot = 1;
    label->position = position;
    for (int i = 0; i < 2; ++i) argbToRgba(0xFFFFFFFF, label->colors[i]);
    parent->appendChild(label);
    return label;
}
GuiLabel* findLabel1262(GuiActionObject* root) { return asLabel(GuiActionObject::findById(root, 1262)); }
GuiLabel* findLabel1263(GuiActionObject* root) { return asLabel(GuiActionObject::findById(root, 1263)); }

void setCommonPanelWidth(GuiActionObject* root, std::int32_t width) {
    // These two parts are only tested for, never changed. They show that root holds the expected
    // panel before any width is written.
    if (GuiActionObject::findById(root, 879) == nullptr || GuiActionObject::findById(root, 886) == nullptr) return;
    GuiPrimitiveNineGrid* first = nineGrid(GuiActionObject::findById(root, 1624));
    if (first == nullptr) return;
    first->width = width;
    first->flags |= kObjectDirty;
    GuiPrimitiveNineGrid* second = nineGrid(GuiActionObject::findById(root, 1625));
    if (second == nullptr) return;
    second->width = width;
    second->flags |= kObjectDirty;
    if (GuiPrimitiveNineGrid* third = nineGrid(GuiActionObject::findById(root, 1626))) {
        third->width = width;
        third->flags |= kObjectDirty;
    }
}

// The pieces are found by their place in the tree: the first child is the parts set, and the
// second child holds the rectangle followed by the nine-grid. Each lookup passes null on, so
// testing the last one covers the whole chain.
void setSplitBarWidth(GuiActionObject* root, std::int32_t width) {
    GuiActionObject* first = root ? root->getFirstChild() : nullptr;
    auto* set = first ? util::asPartsSet(first) : nullptr;
    const PartsSetPiece* piece = set ? set->piece(0) : nullptr;
    GuiActionObject* second = first ? first->getNextSibling() : nullptr;
    GuiPrimitiveRectangle* bar = second ? rectangle(second->getFirstChild()) : nullptr;
    GuiPrimitiveNineGrid* end = bar ? nineGrid(bar->getNextSibling()) : nullptr;
    if (piece == nullptr || end == nullptr) return;
    const std::int32_t total = std::int32_t(piece->width);
    bar->scaleX = bar->scaleY = 1.0f;
    // With a first piece 300 wide and width 80, the rectangle gets 220 and the nine-grid starts at
    // x 220 with 80. Nothing is clamped, so width should lie between 0 and the piece's width.
    bar->width = total - width;
    bar->flags |= kObjectDirty;
    end->position = Vector(float(total - width), 0.0f, 0.0f, 1.0f);
    end->scaleX = end->scaleY = 1.0f;
    end->width = width;
    end->flags |= kObjectDirty;
}

// The first row starts with one nine-grid, a. The second row must hold b to f in exactly this
// order, alternating nine-grid and rectangle. A non-null f proves that b to e were found too, so
// the test below needs only a and f, and nothing is written unless all six exist.
void resizeCommonBar(GuiActionObject* root, std::int32_t width) {
    GuiActionObject* top = root ? root->getFirstChild() : nullptr;
    GuiActionObject* bottom = top ? top->getNextSibling() : nullptr;
    GuiPrimitiveNineGrid* a = top ? nineGrid(top->getFirstChild()) : nullptr;
    GuiPrimitiveNineGrid* b = bottom ? nineGrid(bottom->getFirstChild()) : nullptr;
    GuiPrimitiveRectangle* c = b ? rectangle(b->getNextSibling()) : nullptr;
    GuiPrimitiveNineGrid* d = c ? nineGrid(c->getNextSibling()) : nullptr;
    GuiPrimitiveRectangle* e = d ? rectangle(d->getNextSibling()) : nullptr;
    GuiPrimitiveNineGrid* f = e ? nineGrid(e->getNextSibling()) : nullptr;
    if (a == nullptr || f == nullptr) return;
    // The cap must be taken from the old widths before they are overwritten. With a at 400 and b
    // at 380 it is 20; stretching to 500 gives b 480 and puts c at x 480, 20 wide. The new widths
    // again differ by 20, so repeated calls keep the cap.
    const std::int32_t cap = a->width - b->width;
    const std::int32_t x = width - cap;
    a->width = width;
    b->width = x;
    c->position = Vector(float(x), 0.0f, 0.0f, 1.0f);
    c->scaleX = c->scaleY = 1.0f;
    c->width = cap;
    d->width = x;
    e->width = x;
    e->drawFlags |= GuiPrimitiveRectangle::kDrawSecondSampling;  // point filtering
    f->width = x;
    for (GuiActionObject* o : {static_cast<GuiActionObject*>(a), static_cast<GuiActionObject*>(b),
                               static_cast<GuiActionObject*>(c), static_cast<GuiActionObject*>(d),
                               static_cast<GuiActionObject*>(e), static_cast<GuiActionObject*>(f)})
        o->flags |= kObjectDirty;
}

GuiActionObject* createBattleHelpParts(GuiResourceProvider* provider) {
    GuiActionObject* plate = provider ? provider->createParts(623) : nullptr;
    if (plate == nullptr) return nullptr;
    GuiActionObject* holder = findPartInSiblings(plate->getFirstChild(), 625);
    GuiFontLabel* label = nullptr;
    for (GuiActionObject* c = holder ? holder->getFirstChild() : nullptr; c != nullptr && label == nullptr;
         c = c->getNextSibling())
        label = asFontLabel(c);
    // Without the label the plate is still usable and is returned with its parts where the
    // resource put them.
    if (label == nullptr) return plate;
    label->setText("$btl_help");
    GuiManager* manager = getGuiManager();
    // A label that shows resolved text is measured through the manager, the other kind measures
    // itself. With no manager or no text id the width counts as 0, and the side parts stay put.
    const std::int32_t width = label->showsResolvedText()
                                   ? (manager && label->textId ? manager->measureTextWidth(label->textId) : 0)
                                   : label->textWidth();
    if (width <= 54) return plate;
    // The division is done in integers, so parts move by whole pixels: a text 77 wide gives 23 / 2
    // = 11.
    const float b = float((width - 54) / 2);
    // The move is added to the current position, so it fits only a freshly created plate; a second
    // run would push the parts further out. An id that is not among the plate's direct children is
    // skipped.
    auto shift = [plate](std::int32_t id, float dx) {
        if (GuiActionObject* part = findPartInSiblings(plate->getFirstChild(), id)) {
            part->position.x += dx;
            part->flags |= kObjectDirty;
        }
    };
    shift(624, -b);
    shift(630, b);
    shift(634, -b);
    return plate;
}

// Deactivating the row also removes its marks. Activating it does not bring them back; the caller
// has to show them again.
void setMarkRowActive(MarkRow& row, bool active) {
    for (std::uint32_t i = 0; i < row.count && i < MarkRow::kMaxEntries; ++i) {
        setInactive(row.entries[i], !active);
        if (!active) destroyMark(row, i);
    }
}

// Unlike the call for the whole row, this leaves the entry's mark in place. An unknown id does
// nothing.
void setMarkRowEntryActive(MarkRow& row, std::int32_t id, bool active) {
    const std::int32_t i = entryIndex(row, id);
    if (i >= 0) setInactive(row.entries[i], !active);
}

// Showing a mark twice keeps the first one, and hiding an absent one does nothing. The row points
// at primitives that belong to the entries' tree, so it must not be used after those entries are
// destroyed.
void setMarkRowEntryMark(MarkRow& row, std::int32_t id, bool shown) {
    const std::int32_t i = entryIndex(row, id);
    if (i < 0) return;
    if (!shown) {
        destroyMark(row, std::uint32_t(i));
        return;
    }
    GuiManager* manager = getGuiManager();
    if (row.marks[i] != nullptr || row.entries[i] == nullptr || manager == nullptr) return;
    // The text primitive keeps the pointer: every mark shows this one buffer, written for the
    // language of the latest mark.
    static char glyph[8] = {};
    makeIconGlyph(glyph, kMarkIcon);
    auto* mark = new GuiPrimitiveText();
    if (mark == nullptr) return;
    mark->setText(glyph, manager->getFont(0), 0, 1);
    // The position is relative to the entry, as the mark becomes its child.
    place(mark, Vector(70.0f, 24.0f, 0.0f, 1.0f));
    row.entries[i]->appendChild(mark);
    mark->update(0.0f);
    row.marks[i] = mark;
}

}  // namespace vireo::gui::util
