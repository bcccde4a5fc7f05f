/*
 * Runs the page that installs or removes two parts of data, from checking the status to the
 * closing message. The constructor asks for the check, and update waits for it and the background
 * before building the choices from one status reading. Pad input goes through the listener to
 * decide or cancel. decide opens a question, and update acts on the answer, requests the command,
 * polls it and shows the outcome. state_ says which step is running, and chosen_ has to be set
 * before the progress page is built. Labels point at strings held in the page's members, so those
 * have to outlive them.
 */
#include <app/common/gui/product/tarka/field/InstallMenu.h>

#include <app/common/gui/component/ShopBgInfo.h>

#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/product/mainmenu/GuiMainConfigOptionList.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/io/Hid.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::gui::tarka::field {
namespace {

constexpr std::uint32_t kActionIn = 1, kActionLoop = 2, kActionOut = 3;
constexpr std::int32_t kSoundCancel = 3, kSoundDecide = 4, kSoundCursor = 5;
constexpr std::int32_t kBattlePartsResource = 19;
constexpr std::int32_t kMarkGlyph = 36;
constexpr std::uint32_t kUntranslatedRole = 21;
constexpr std::int32_t kMessageSize = 512;
constexpr const char* kConfirmName = "#InstallConf";
constexpr const char* kFinishName = "#InstallFinish";
constexpr const char* kErrorName = "#InstallError";
using Vector = GuiActionObject::Vector;

// Shared by all install pages and set through setServices. Its functions may be empty, so each is
// tested before it is called.
InstallMenu::Services gServices;

// Returns a label without a parent, which the caller has to append. Both of its colours are the
// same until a caller changes the second.
GuiTextLabel* makeLabel(float x, float y, std::int32_t width, std::uint32_t argb) {
    auto* label = new GuiTextLabel();
    label->fontSlot = 0;
    label->position = Vector{x, y, 0.0f, 1.0f};
    label->alignmentKind = 1;
    label->boxWidth = width;
    label->boxHeight = 18;
    argbToRgba(argb, label->colors[0]);
    argbToRgba(argb, label->colors[1]);
    GuiManager* manager = getGuiManager();
    if (manager && manager->isLargeFont()) label->textOptions |= 0x20u;
    label->flags |= kObjectDirty;
    return label;
}

// Writes both colours, so a caller wanting a different second one has to set it after this call.
void setColour(GuiTextLabel* label, std::uint32_t argb) {
    argbToRgba(argb, label->colors[0]);
    argbToRgba(argb, label->colors[1]);
    label->flags |= kObjectDirty;
}

GuiComponent* takeComponent(GuiActionObject* made) {
    GuiComponent* c = made ? made->asComponent() : nullptr;
    // An object that is no component is deleted here, since the caller gets null for it and could
    // not free it.
    if (made && !c) delete made;
    return c;
}

GuiComponent* commonPartsOrPlain(std::int32_t id) {
    GuiComponent* c = takeComponent(util::createCommonParts(id));
    if (c) return c;
    c = new GuiComponent();
    c->addAction(GuiAction::createDefaultIn(kActionIn));
    c->addAction(GuiAction::createDefaultOut(kActionOut));
    return c;
}

void place(GuiActionObject* o, float x, float y) {
    o->position = Vector{x, y, 0.0f, 1.0f};
    o->flags |= kObjectDirty;
}

// Null is accepted because several parts exist in some states and not in others. The part is also
// unhidden, so a hidden one becomes visible when its action starts.
void replay(GuiActionObject* o, std::uint32_t stop, std::uint32_t play) {
    if (!o) return;
    o->stopAction(stop);
    o->setHidden(false);
    o->playAction(play);
}

// "%s_%d" of the id and 0.
void suffixed(char out[32], const char* id) {
    // At most 29 characters of the id are kept, which leaves three of the 32 bytes for "_0" and
    // the terminator. The copy does not allow out and id to overlap.
    const std::size_t n = std::min<std::size_t>(std::strlen(id), 29);
    std::memcpy(out, id, n);
    std::memcpy(out + n, "_0", 3);
}

// The text of id with one number, into out (kMessageSize bytes).
void localized(char* out, const char* id, const std::int64_t* value) {
    // The text is written to out before the local string ends. Without a value it is copied
    // unformatted, and a value above the 32-bit range is capped, not wrapped.
    GuiString pattern;
    pattern.set(id);
    const char* text = pattern.text() ? pattern.text() : "";
    if (value) {
        const GuiTextArgument argument{GuiString::emptyText(), std::int32_t(std::min<std::int64_t>(*value, INT32_MAX))};
        util::localizeTextCodes(out, kMessageSize, text, &argument, 1);
    } else {
        std::snprintf(out, kMessageSize, "%s", text);
    }
}

// Null means either no window of that name or a product of another class. The states take null as
// a window that has gone.
GuiMessageWindow* messageWindow(const char* name) {
    GuiManager* manager = getGuiManager();
    return manager ? dynamic_cast<GuiMessageWindow*>(manager->findProductByName(name, false)) : nullptr;
}

}  // namespace

// ---- a choice row ----

InstallCell::InstallCell() {
    parts = commonPartsOrPlain(kPart);
    appendChild(parts);
    GuiActionObject* label = GuiActionObject::findById(parts, kLabelPart);
    choiceLabel = dynamic_cast<GuiTextLabel*>(label);
    // Later calls use the label without a test, so one is made when the part has none of its own.
    if (!choiceLabel) {
        choiceLabel = makeLabel(16.0f, 4.0f, 280, 0xFFFFFFFFu);
        parts->appendChild(choiceLabel);
    }
    const GuiActionObject* anchor = GuiActionObject::findById(parts, kMarkAnchorPart);
    // Without the anchor part the mark falls back to y 4 and, after the shift below, x 128.
    const float ax = anchor ? anchor->position.x : 0.0f;
    const float ay = anchor ? anchor->position.y : 4.0f;
    GuiManager* manager = getGuiManager();
    markLabel = makeLabel(ax + 144.0f - 16.0f, ay, 216, 0xFFFFFFFFu);
    markLabel->fontSlot = 0;
    markLabel->textOptions &= ~0x10u;
    char glyph[4] = {};
    util::makeIconGlyph(glyph, kMarkGlyph);
    markText_.copyFrom(glyph);
    // The label is given the member's text, because the local glyph array ends with the
    // constructor.
    markLabel->textId = markText_.text();
    markLabel->setHidden(true);
    parts->appendChild(markLabel);
    if (manager && manager->isLargeFont()) choiceLabel->textOptions |= 0x20u;
}

void InstallCell::setChoice(std::int32_t i, bool on, bool mark) {
    static const char* const kTexts[3] = {"$inst_item00", "$inst_item01", "$inst_item02"};
    index = i;
    enabled = on;
    marked = mark;
    // An index outside 0 to 2 gives a blank row. The mark is hidden for negative ones even when it
    // is asked for.
    choiceText_.set(i >= 0 && i < 3 ? kTexts[i] : "");
    choiceLabel->textId = choiceText_.text();
    choiceLabel->flags |= kObjectDirty;
    markLabel->setHidden(i < 0 || !mark);
    // Grey is the visible sign of a disabled row. The refusal itself is made in decide, which asks
    // isChoiceEnabled again.
    setColour(choiceLabel, on ? 0xFFFFFFFFu : 0xFF808080u);
}

void InstallCell::setScale(float s) {
    // The labels hang under parts, so the vertical scale is given to the parent alone and the
    // labels take the horizontal one.
    parts->scaleX = 1.0f;
    parts->scaleY = s;
    GuiManager* manager = getGuiManager();
    const float width = manager && choiceLabel->textId ? float(manager->measureTextWidth(choiceLabel->textId)) : 0.0f;
    // A text too wide at this scale is squeezed to fit: one twice as wide as kLabelFit gets 0.5 at
    // scale 1. Without a manager or text the width is 0, which takes the plain scale and so avoids
    // the division.
    choiceLabel->scaleX = width * s > kLabelFit ? kLabelFit / width : s;
    choiceLabel->scaleY = 1.0f;
    markLabel->scaleX = s;
    markLabel->scaleY = 1.0f;
    for (GuiActionObject* o : {static_cast<GuiActionObject*>(parts), static_cast<GuiActionObject*>(choiceLabel),
                               static_cast<GuiActionObject*>(markLabel)})
        o->flags |= kObjectDirty;
}

void InstallCell::setRowOffset(float y) {
    for (GuiActionObject* o : {static_cast<GuiActionObject*>(parts), static_cast<GuiActionObject*>(choiceLabel),
                               static_cast<GuiActionObject*>(markLabel)}) {
        o->scalePivotX = 0.0f;
        o->scalePivotY = y;
        o->flags |= kObjectDirty;
    }
}

// ---- the choices ----

bool InstallListImpl::isChoiceEnabled(std::int32_t row) const {
    // Row 0 installs what is missing, row 1 the first part, and row 2 removes. Row 1 has no test
    // for space because the page lets the player choose just when the first part fits. With the
    // first part installed, the second missing and too little space, row 2 alone is enabled.
    switch (row) {
    case 0: return !(firstInstalled && secondInstalled) && enoughAll;
    case 1: return !firstInstalled;
    case 2: return firstInstalled || secondInstalled;
    default: return false;
    }
}

// A mark means already installed. Row 0 needs both parts for it, and the removal row has none.
bool InstallListImpl::isChoiceMarked(std::int32_t row) const {
    switch (row) {
    case 0: return firstInstalled && secondInstalled;
    case 1: return firstInstalled != 0;
    default: return false;
    }
}

void InstallListImpl::refreshCell(GuiComponent* cell, std::uint32_t row) {
    auto* c = static_cast<InstallCell*>(cell);
    // Rows past the last choice are blanked, so a reused cell does not keep its earlier text or
    // mark.
    if (row >= kChoices) {
        c->setChoice(-1, false, false);
        return;
    }
    c->setChoice(std::int32_t(row), isChoiceEnabled(std::int32_t(row)), isChoiceMarked(std::int32_t(row)));
}

void InstallListImpl::setRowScale(GuiComponent* cell, float scale) { static_cast<InstallCell*>(cell)->setScale(scale); }

void InstallListImpl::setScaleOrigin(GuiComponent* cell, std::int32_t kind) {
    // The sign of kind picks the edge that stays fixed while the row scales: 0 for the top, 14 for
    // the middle and 28 for the bottom.
    static_cast<InstallCell*>(cell)->setRowOffset(kind < 0 ? 0.0f : kind > 0 ? 28.0f : 14.0f);
}

// ---- values ----

void InstallMenu::setServices(const Services& services) { gServices = services; }
const InstallMenu::Services& InstallMenu::services() { return gServices; }

std::int64_t InstallMenu::toMiB(std::int64_t bytes) {
    constexpr std::int64_t kMiB = 1048576;
    // Rounds up, so that a size is not shown as less than it needs: 1048576 bytes give 1 and
    // 1048577 give 2. Testing the remainder avoids adding to bytes, which could overflow.
    return bytes / kMiB + (bytes % kMiB != 0 ? 1 : 0);
}

void InstallMenu::formatElapsed(char* out, std::size_t size, float elapsedMs) {
    // Hours appear from the first full one on: 65000 ms reads " 1:05" and 3725000 ms reads
    // "1:02:05".
    const std::int64_t ms = std::int64_t(elapsedMs);
    const std::int64_t h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60;
    if (h <= 0)
        std::snprintf(out, size, "%2d:%02d", int(m), int(s));
    else
        std::snprintf(out, size, "%d:%02d:%02d", int(h), int(m), int(s));
}

void InstallMenu::formatPercent(char* out, std::size_t size, std::int64_t done, std::int64_t total) {
    if (total <= 0) {
        std::snprintf(out, size, "  0 %%");
        return;
    }
    // A status that overshoots still reads 100.
    done = std::clamp<std::int64_t>(done, 0, total);
    // The division cuts, so 999 of 1000 reads 99 and 100 appears just when everything is done. The
    // clamp above also keeps the number within three digits.
    std::snprintf(out, size, "%3d %%", int(done * 100 / total));
}

std::int64_t InstallMenu::remainingSeconds(std::int64_t done, std::int64_t total, float elapsedMs) {
    // Both tests keep the divisor below from being zero. The 0 then means that no estimate exists.
    if (total <= 0 || done <= 0) return 0;
    done = std::min(done, total);
    const float p = float(done) * 100.0f / float(total);
    // Assumes the rest goes at the average speed so far. With 25 of 100 done after 30000 ms, it is
    // 75 * 30000 / (25 * 1000) = 90 seconds.
    return std::int64_t((100.0f - p) * elapsedMs / (p * 1000.0f));
}

// ---- the page ----

void InstallMenu::Listener::onInput(std::uint32_t hidId, GuiProduct* product) {
    std::uint32_t pressed = 0, moves = 0;
    if (!readMenuPad(hidId, &pressed, &moves)) return;
    // The cast is unchecked and relies on the listener being attached by an install page, as
    // update does.
    static_cast<InstallMenu*>(product)->handleInput(pressed, moves);
}

InstallMenu::InstallMenu(GuiMainMenu* owner) : GuiProduct("#InstallMenu"), owner_(owner) {
    debugPrintf("InstallMenu()%s\n", DebugAddress(this).c_str());
    setDrawLayer(6);
    setFlags(0x180, true);
    auto* root = new GuiFrame();
    root->addAction(GuiAction::createDefaultIn(kActionIn));
    root->addAction(GuiAction::createDefaultOut(kActionOut));
    setRoot(root);
    // The picture set stands behind the page, hidden until the page shows it.
    background_ = new ShopBgInfo();
    root->appendChild(background_);
    background_->setHidden(true);
    background_->requestBackground(kPictureSet);
    if (gServices.request) {
        // Asks for the check under sub-code 0. update builds nothing while this command is
        // pending, because the status is read right after it.
        checkCommandId_ = gServices.request(0);
    } else {
        debugPrintf("[GUI] install page: no install service, installing is not possible\n");
    }
    setState(kCreatedClosed);
    // The base versions are called on purpose: the page's own update would already try to build
    // the choices, which has to wait for the check and the picture.
    GuiProduct::close(true);
    setState(kCreatedClosed);
    GuiProduct::update(0.0f);
    root->setOwnerProduct(this);
    if (owner_) owner_->setTopBarVisible(false);
}

InstallMenu::~InstallMenu() {
    debugPrintf("~InstallMenu()%s\n", DebugAddress(this).c_str());
    // The page hides the finger cursor while it works, so it is made visible again for whatever
    // comes next, whichever state the page ends in.
    if (GuiManager* manager = getGuiManager()) manager->setFingerCursorVisible(true);
}

bool InstallMenu::isPending(std::uint32_t id) const {
    // Zero stands for no command and counts as ended, so a page without a request service does not
    // wait for one.
    if (id == 0) return false;
    return gServices.pending ? gServices.pending(id) : main::ScriptTaskIdServer::isValidId(id);
}

loader::InstallStatus InstallMenu::readStatus() const {
    loader::InstallStatus s;
    // A failed read may have filled part of the struct, so it is replaced by a default one as a
    // whole.
    if (!gServices.readStatus || !gServices.readStatus(&s)) s = loader::InstallStatus{};
    return s;
}

// A new tree of the picture set's part, shown as the set's own part was, which then hides;
// the common part (or a plain one) when the set lacks it.
GuiComponent* InstallMenu::copyBackgroundPart(std::int32_t partsId) {
    GuiComponent* copy = takeComponent(background_->copyPart(partsId));
    if (copy == nullptr) return commonPartsOrPlain(partsId);
    if (GuiActionObject* own = background_->findPart(partsId)) {
        copy->setHidden((own->flags & kObjectHidden) != 0);
        own->setHidden(true);
    }
    return copy;
}

// Builds one row and returns it, owned by parent. A negative labelPart makes a row without text
// and leaves labelOut untouched, and a null text leaves the label as the part has it.
GuiComponent* InstallMenu::addRow(GuiComponent* parent, std::int32_t partsId, float x, float y,
                                  std::int32_t labelPart, const char* text, GuiTextLabel** labelOut) {
    GuiComponent* row = copyBackgroundPart(partsId);
    place(row, x, y);
    parent->appendChild(row);
    if (labelPart >= 0) {
        auto* label = dynamic_cast<GuiTextLabel*>(GuiActionObject::findById(row, labelPart));
        if (!label) {
            label = makeLabel(0.0f, 0.0f, 640, 0xFFFFFFFFu);
            row->appendChild(label);
        }
        // Each text takes a slot in texts_ that the label then points into. When the slots are
        // used up the row still appears, but without the new text.
        if (text && textCount_ < std::int32_t(sizeof texts_ / sizeof texts_[0])) {
            GuiString& s = texts_[textCount_++];
            // A leading "$" marks a text id to be looked up. Anything else is finished text, such
            // as one with its numbers already put in.
            if (text[0] == '$')
                s.set(text);
            else
                s.copyFrom(text);
            label->textId = s.text();
            label->flags |= kObjectDirty;
        }
        if (labelOut) *labelOut = label;
    }
    return row;
}

void InstallMenu::setGuide(const char* id) {
    // The label is pointed at the string again after each change, since setting it may move its
    // text.
    guide_.set(id ? id : "");
    if (guideLabel_) {
        guideLabel_->textId = guide_.text();
        guideLabel_->flags |= kObjectDirty;
    }
}

void InstallMenu::buildSelectionPage() {
    GuiComponent* root = getRoot();
    const loader::InstallStatus s = readStatus();
    // Counts what is missing, not the full sizes: with the first part installed and a second one
    // of 500 bytes, needAll_ is 500. The values are kept because pollInstall measures progress
    // against them later.
    needAll_ = (s.firstInstalled ? 0 : s.firstSize) + (s.secondInstalled ? 0 : s.secondSize);
    needFirst_ = s.firstInstalled ? 0 : s.firstSize;
    // Remembers that needAll_ includes the first part, so that pollInstall adds its progress just
    // in that case.
    firstPending_ = !s.firstInstalled;
    const bool enoughAll = s.freeBytes >= needAll_;
    const bool enoughFirst = s.freeBytes >= needFirst_;
    char id[32], text[kMessageSize];
    background_->setHidden(false);

    addRow(root, 1679, 0.0f, 40.0f, 1679, "$inst_mtxt00");
    addRow(root, 1688, 0.0f, 660.0f, 1688, nullptr, &guideLabel_);
    setGuide("$inst_guide00");

    container_ = new GuiComponent();
    container_->addAction(GuiAction::createDefaultIn(kActionIn));
    container_->addAction(GuiAction::createDefaultOut(kActionOut));
    root->appendChild(container_);
    // The list is of use when the status is good and at least the first part fits. Otherwise an
    // error message takes its place.
    container_->setHidden(!(enoughFirst && s.statusCode == 1));
    GuiTextLabel* caption = makeLabel(518.0f, 88.0f, 480, 0xFFFFFFFFu);
    texts_[textCount_].set("$inst_mtxt01");
    caption->textId = texts_[textCount_++].text();
    container_->appendChild(caption);
    selectionFrame_ = nullptr;
    auto* frame = new GuiFrame();
    place(frame, -750.0f, 112.0f);
    container_->appendChild(frame);
    GuiTextLabel* heading = makeLabel(114.0f, 112.0f, 480, 0xFFFFFFFFu);
    texts_[textCount_].set("$inst_mtxt02");
    heading->textId = texts_[textCount_++].text();
    container_->appendChild(heading);
    list_ = new List();
    list_->impl.firstInstalled = s.firstInstalled;
    list_->impl.secondInstalled = s.secondInstalled;
    list_->impl.enoughAll = enoughAll ? 1 : 0;
    list_->clipX = -128;
    list_->clipWidth = 1280;
    GuiManager* manager = getGuiManager();
    list_->popupEnabled = manager && manager->isLargeFont();
    list_->highlight = true;
    place(list_, 0.0f, 128.0f);
    container_->appendChild(list_);
    // Has to follow the three flags given to the list above, because the cells take their enabled
    // look and mark from them.
    list_->refreshCells();

    // The choice-page group: three pairs of a heading and its text over their backdrops.
    std::int32_t g = 0;
    selectionGroup_[g++] = addRow(root, 1694, 0.0f, 238.0f, -1, nullptr);
    selectionGroup_[g++] = addRow(root, 1683, 128.0f, 238.0f, 1685, "$inst_title00");
    suffixed(id, "$inst_txt00");
    selectionGroup_[g++] = addRow(root, 1683, 168.0f, 262.0f, 1685, id);
    selectionGroup_[g++] = addRow(root, 1704, 0.0f, 366.0f, -1, nullptr);
    selectionGroup_[g++] = addRow(root, 1683, 230.0f, 366.0f, 1685, "$inst_title01");
    {
        GuiString pattern;
        suffixed(id, "$inst_txt01");
        pattern.set(id);
        // The first number is the size of both parts together and the second that of the second
        // part alone. Both are full sizes, whatever is installed already.
        const GuiTextArgument args[2] = {
            {GuiString::emptyText(), std::int32_t(std::min<std::int64_t>(toMiB(s.firstSize + s.secondSize), INT32_MAX))},
            {GuiString::emptyText(), std::int32_t(std::min<std::int64_t>(toMiB(s.secondSize), INT32_MAX))}};
        util::localizeTextCodes(text, sizeof text, pattern.text() ? pattern.text() : "", args, 2);
        selectionGroup_[g++] = addRow(root, 1683, 230.0f, 390.0f, 1685, text);
    }
    selectionGroup_[g++] = addRow(root, 1704, 200.0f, 476.0f, -1, nullptr);
    selectionGroup_[g++] = addRow(root, 1683, 230.0f, 476.0f, 1685, "$inst_title02");
    {
        suffixed(id, "$inst_txt02");
        const std::int64_t mib = toMiB(s.firstSize);
        localized(text, id, &mib);
        selectionGroup_[g++] = addRow(root, 1683, 230.0f, 500.0f, 1685, text);
    }
    cursorPart_ = copyBackgroundPart(1706);
    root->appendChild(cursorPart_);
    {
        suffixed(id, "$inst_mtxt03");
        const std::int64_t mib = toMiB(s.freeBytes);
        localized(text, id, &mib);
        // With any status other than 1 the free space is not known to be valid, so the row gets no
        // text and is hidden.
        freePart_ = addRow(root, 1699, 0.0f, 590.0f, 1703, s.statusCode == 1 ? text : nullptr);
        freePart_->setHidden(s.statusCode != 1);
    }
    busyPart_ = copyBackgroundPart(1710);
    place(busyPart_, 0.0f, 420.0f);
    busyPart_->setHidden(true);
    root->appendChild(busyPart_);

    // The in action is started afresh now that the rows hang under the root, and the update of
    // zero length applies its first step at once.
    root->stopAction(kActionLoop);
    root->stopAction(kActionIn);
    root->playAction(kActionIn);
    root->update(0.0f);

    // Picks the first state from the space. With 300 free, a first part of 200 and a second of
    // 400, both missing, needFirst_ is 200 and needAll_ 600: the player is warned, then may choose
    // with row 0 disabled. When not even the first part fits, or the status is bad, the message
    // leads to closing.
    if (s.statusCode == 1 && enoughFirst && enoughAll) {
        state_ = kChoosing;
    } else if (s.statusCode == 1 && enoughFirst) {
        state_ = kWarning;
        // With the first part in place the warning names the second part's size alone, else that
        // of both.
        if (s.firstInstalled)
            showErrorMessage(3, toMiB(s.secondSize));
        else
            showErrorMessage(1, toMiB(s.firstSize + s.secondSize));
    } else if (s.statusCode == 1) {
        state_ = kError;
        showErrorMessage(0, toMiB(s.firstSize));
    } else {
        state_ = kError;
        showErrorMessage(2, 0);
    }
    setSelectionVisible(s.statusCode == 1);
}

void InstallMenu::setSelectionVisible(bool shown) {
    for (GuiComponent* part : selectionGroup_)
        if (part) part->setHidden(!shown);
    if (GuiManager* manager = getGuiManager()) manager->setFingerCursorVisible(shown);
}

// Unlike setSelectionVisible this also takes away the list, the cursor part and the free space
// row, and leaves the finger cursor as it is.
void InstallMenu::hideAll() {
    for (GuiComponent* part : selectionGroup_)
        if (part) part->setHidden(true);
    for (GuiComponent* part : {container_, cursorPart_, freePart_})
        if (part) part->setHidden(true);
}

void InstallMenu::buildProgressPage() {
    GuiComponent* root = getRoot();
    // The choices are played out and not deleted, so the pointers to them stay valid for hideAll.
    for (GuiComponent* part : selectionGroup_) replay(part, kActionIn, kActionOut);
    replay(cursorPart_, kActionIn, kActionOut);
    replay(freePart_, kActionIn, kActionOut);
    setGuide("");
    addRow(root, 1694, 0.0f, 298.0f, -1, nullptr);
    // Removing has no measurable progress. It gets two busy parts instead of figures and returns
    // before the labels and the bar are made.
    if (chosen_ == 2) {
        addRow(root, 1683, 128.0f, 298.0f, 1685, "$inst_title20");
        addRow(root, 1683, 128.0f, 348.0f, 1685, "$inst_txt20");
        busyPart_->setHidden(false);
        busyPart_->playAction(kActionIn);
        GuiManager* manager = getGuiManager();
        GuiResourceProvider* parts = manager ? manager->getProvider(kBattlePartsResource) : nullptr;
        secondBusyPart_ = parts ? takeComponent(parts->createParts(2610)) : nullptr;
        // Without the resource an empty component takes its place, so that the later states can
        // play actions on it and use its presence as the sign of a removal.
        if (!secondBusyPart_) {
            secondBusyPart_ = new GuiComponent();
            secondBusyPart_->addAction(GuiAction::createDefaultIn(kActionIn));
            secondBusyPart_->addAction(GuiAction::createDefaultOut(kActionOut));
        }
        place(secondBusyPart_, 640.0f, 512.0f);
        auto* label = util::asLabel(GuiActionObject::findById(secondBusyPart_, 2611));
        if (label) {
            texts_[textCount_].set("$inst_mtxt04");
            label->setTextFromString(texts_[textCount_++]);
        } else {
            GuiTextLabel* own = makeLabel(0.0f, 0.0f, 480, 0xFFFFFFFFu);
            texts_[textCount_].set("$inst_mtxt04");
            own->textId = texts_[textCount_++].text();
            secondBusyPart_->appendChild(own);
        }
        root->appendChild(secondBusyPart_);
        secondBusyPart_->playAction(kActionIn);
        return;
    }
    addRow(root, 1683, 128.0f, 298.0f, 1685, "$inst_title10");
    addRow(root, 1683, 128.0f, 348.0f, 1685, "$inst_txt10");
    // Choice 1 counts the first part alone. Choice 2 has returned above, so the other case is
    // choice 0 with everything missing.
    const std::int64_t total = chosen_ != 0 ? needFirst_ : needAll_;
    char text[kMessageSize];
    const std::int64_t mib = toMiB(total);
    localized(text, "$inst_mtxt05_0", &mib);
    const float ys[3] = {430.0f, 468.0f, 510.0f};
    const char* titles[3] = {"$inst_title11", "$inst_title12", "$inst_title13"};
    GuiTextLabel* values[3] = {};
    for (int i = 0; i < 3; ++i) {
        addRow(root, 1694, i == 0 ? 128.0f : 0.0f, ys[i], -1, nullptr);
        addRow(root, 1683, 128.0f, ys[i], 1685, titles[i]);
        // The rows show the total size, the time passed and the time left. The first is final, and
        // pollInstall fills the other two through the labels kept below.
        addRow(root, 1708, 628.0f, ys[i], 1709, i == 0 ? text : "", &values[i]);
    }
    setColour(values[0], 0xFFF4CE80u);
    // Has to come after setColour, which writes both colours.
    argbToRgba(0xFFFF8000u, values[0]->colors[1]);
    elapsedLabel_ = values[1];
    remainingLabel_ = values[2];
    trackBar_ = new GuiMainConfigTrackBar(10);
    place(trackBar_, 108.0f, 546.0f);
    trackBar_->setValue(0);
    root->appendChild(trackBar_);
    trackBar_->playAction(kActionLoop);
    addRow(root, 1697, 640.0f, 560.0f, 1698, "", &percentLabel_);
    setColour(percentLabel_, 0xFFF4CE80u);
    argbToRgba(0xFFFF8000u, percentLabel_->colors[1]);
}

// Refreshes the figures and returns 0 while the command runs, 1 when all bytes arrived and 2 when
// they did not.
std::int32_t InstallMenu::pollInstall() {
    const loader::InstallStatus s = readStatus();
    formatElapsed(elapsedText_, sizeof elapsedText_, elapsedMs_);
    if (elapsedLabel_) {
        elapsedLabel_->textId = elapsedText_;
        elapsedLabel_->flags |= kObjectDirty;
    }
    std::int64_t total, done;
    if (chosen_ != 0) {
        total = needFirst_;
        done = s.firstDone;
    } else {
        total = needAll_;
        // With 200 bytes of the first part and 100 of the second done out of 600, this is 300. Had
        // the first part been installed before, needAll_ would leave it out, and adding its bytes
        // would overstate the progress.
        done = s.secondDone + (firstPending_ ? s.firstDone : 0);
    }
    // Before the first byte there is no speed to estimate from, so the time left and the bar stay
    // as they are.
    if (total > 0 && done > 0) {
        const std::int64_t seconds = remainingSeconds(done, total, elapsedMs_);
        char text[64];
        const GuiTextArgument argument{GuiString::emptyText(),
                                       std::int32_t(std::min<std::int64_t>(seconds > 60 ? seconds / 60 : seconds, INT32_MAX))};
        GuiString pattern;
        pattern.set(seconds > 60 ? "$inst_txt130" : "$inst_txt131");
        util::localizeTextCodes(text, sizeof text, pattern.text() ? pattern.text() : "", &argument, 1);
        // Kept in a member because the label points at it after the local buffer is gone.
        remainingText_.copyFrom(text);
        if (remainingLabel_) {
            remainingLabel_->textId = remainingText_.text();
            remainingLabel_->flags |= kObjectDirty;
        }
        // Capped at 1, so a count beyond the total does not push the bar past its end.
        barValue_ = float(std::min(done, total)) / float(total);
        if (trackBar_) trackBar_->setFraction(barValue_);
    }
    if (total > 0 && done > 0) {
        formatPercent(percentText_, sizeof percentText_, done, total);
    } else if (total <= 0) {
        formatPercent(percentText_, sizeof percentText_, 0, 0);
    }
    if (percentLabel_ && percentText_[0]) {
        percentLabel_->textId = percentText_;
        percentLabel_->flags |= kObjectDirty;
    }
    // The counts decide the outcome just after the command has ended: those of the first part for
    // choice 1, those of the second for choice 0.
    if (isPending(commandId_)) return 0;
    if (chosen_ != 0) return s.firstDone == s.firstSize ? 1 : 2;
    return s.secondDone == s.secondSize ? 1 : 2;
}

void InstallMenu::openMessage(const char* name, const char* text) {
    // Stored before the manager is looked for, so the text is kept even when no window can be
    // made. A longer text is cut to the buffer.
    std::snprintf(lastMessage_, sizeof lastMessage_, "%s", text);
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    const std::int32_t id = manager->createNamedSystemMessage(name, 0, 0, 0, 0, text, true, 0.0f, 0, 0, 0, 0, false, 0);
    if (auto* window = dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, false))) {
        window->setPlacement(1, 1);
        window->setDrawLayer(4);
        window->setFlags(0x80, true);
        window->open(false, true);
    }
}

// Index 0 reports a complete install, 1 an incomplete one and 2 a removal. The text of 1 has its
// id under the "_0" ending.
void InstallMenu::showFinishMessage(std::int32_t index) {
    messageIndex_ = index;
    debugPrintf("[GUI] install page: finish message %d\n", index);
    char id[32];
    if (index == 1)
        suffixed(id, "$inst_msg04");
    else
        std::snprintf(id, sizeof id, "%s", index == 0 ? "$inst_msg03" : "$inst_msg05");
    char text[kMessageSize];
    localized(text, id, nullptr);
    openMessage(kFinishName, text);
    setGuide("$inst_guide01");
    // This part exists after a removal alone. Both busy parts go from the loop to the out action,
    // and update deletes them afterwards.
    if (secondBusyPart_) {
        replay(busyPart_, kActionLoop, kActionOut);
        replay(secondBusyPart_, kActionLoop, kActionOut);
    }
}

void InstallMenu::showErrorMessage(std::int32_t index, std::int64_t value) {
    messageIndex_ = index;
    debugPrintf("[GUI] install page: error message %d\n", index);
    char id[32];
    std::snprintf(id, sizeof id, "$inst_err%02d", int(index));
    char text[kMessageSize];
    // Messages 0, 1 and 3 name a size and have the "_0" ending, so 3 becomes "$inst_err03_0".
    // Message 2 has neither.
    if (index == 0 || index == 1 || index == 3) {
        char base[32];
        // The id is copied aside first because suffixed may not read from the buffer it writes to.
        std::memcpy(base, id, sizeof base);
        suffixed(id, base);
        localized(text, id, &value);
    } else {
        localized(text, id, nullptr);
    }
    openMessage(kErrorName, text);
    // Messages 1 and 3 are warnings after which the player goes on to choose, while the others end
    // the page, so the guide text differs.
    setGuide(index == 1 || index == 3 ? "$inst_guide02" : "$inst_guide01");
}

void InstallMenu::removeSelectionFrame() {
    if (!selectionFrame_) return;
    // Detached before the delete so that the container keeps no pointer to it. The null lets the
    // next decide build a new one.
    selectionFrame_->detach();
    delete selectionFrame_;
    selectionFrame_ = nullptr;
}

void InstallMenu::decide() {
    // Besides the state, an open question also blocks this, so a second press cannot ask twice.
    if (!acceptInput_ || state_ != kChoosing || !list_ || messageWindow(kConfirmName)) return;
    const std::int32_t choice = std::int32_t(list_->cursor);
    // A disabled row is ignored without a sound, and chosen_ keeps its value.
    if (!list_->impl.isChoiceEnabled(choice)) return;
    chosen_ = choice;
    static const char* const kIds[3] = {"$inst_msg00", "$inst_msg01", "$inst_msg02"};
    char id[32];
    suffixed(id, kIds[choice]);
    GuiString pattern;
    pattern.set(id);
    const char* resolved = pattern.text();
    char text[kMessageSize];
    // A text that still begins with "$" is an id without a translation. It is reported and
    // replaced by a built-in question, so the page can go on.
    if (resolved && resolved[0] != 0 && resolved[0] != '$') {
        const std::int64_t mib = toMiB(choice == 0 ? needAll_ : needFirst_);
        localized(text, id, &mib);
    } else {
        reportDebugError(nullptr, __FILE__, __LINE__, kUntranslatedRole, "製品版で翻訳必須なものが翻訳されてません。 %s", id);
        std::snprintf(text, sizeof text, "%s", "Confirm|Yes|No");
    }
    openMessage(kConfirmName, text);
    debugPrintf("[GUI] install page: asking about choice %d\n", int(choice));
    state_ = kConfirming;
    if (cursorPart_) replay(cursorPart_, kActionOut, kActionIn);
    GuiManager* manager = getGuiManager();
    if (manager) manager->playSE(kSoundDecide);
    if (!selectionFrame_) {
        selectionFrame_ = takeComponent(util::createCursorParts());
        if (!selectionFrame_) selectionFrame_ = new GuiFrame();
        Vector at;
        // The frame is put where the cursor stands to mark the row in question. It stays until the
        // answer is no.
        getCursorRect(&at);
        place(selectionFrame_, at.x, at.y);
        container_->appendChild(selectionFrame_);
        selectionFrame_->playAction(kActionLoop);
    }
}

void InstallMenu::cancel() {
    if (!acceptInput_ || state_ != kChoosing) return;
    if (owner_)
        closeOrLeaveMainMenu(owner_, false);
    else
        close(false);
    // No finish window exists here, so the next update takes it as dismissed. Setting closing_
    // keeps that from closing a second time.
    state_ = kFinished;
    closing_ = true;
    if (GuiManager* manager = getGuiManager()) manager->playSE(kSoundCancel);
}

bool InstallMenu::cursorUp(bool repeat) {
    // The move is tested last, so the list is not touched while input is refused. A cursor that
    // cannot move makes no sound.
    if (!acceptInput_ || state_ != kChoosing || !list_ || !list_->moveCursorUp(repeat)) return false;
    GuiManager* manager = getGuiManager();
    manager->updateFingerCursor();
    manager->playSE(kSoundCursor);
    return true;
}

bool InstallMenu::cursorDown(bool repeat) {
    if (!acceptInput_ || state_ != kChoosing || !list_ || !list_->moveCursorDown(repeat)) return false;
    GuiManager* manager = getGuiManager();
    manager->updateFingerCursor();
    manager->playSE(kSoundCursor);
    return true;
}

void InstallMenu::handleInput(std::uint32_t pressed, std::uint32_t repeated) {
    // One action per call, in this order: confirm wins over cancel, and a fresh press over a
    // repeat. The list is told which of the two it was.
    if (pressed & io::confirmButtonMask)
        decide();
    else if (pressed & io::cancelButtonMask)
        cancel();
    else if (pressed & io::pad::kLeftButtonUp)
        cursorUp(false);
    else if (pressed & io::pad::kLeftButtonDown)
        cursorDown(false);
    else if (repeated & io::pad::kLeftButtonUp)
        cursorUp(true);
    else if (repeated & io::pad::kLeftButtonDown)
        cursorDown(true);
}

void InstallMenu::activate() {
    if (list_) {
        // The highlight returns just while choosing, so becoming active during a question or an
        // install does not light up the list.
        list_->highlight = state_ == kChoosing;
        list_->refreshCells();
    }
    GuiProduct::activate();
}

void InstallMenu::deactivate() {
    if (list_) list_->highlight = false;
    GuiProduct::deactivate();
}

void InstallMenu::getCursorRect(Vector* out) {
    // No finger over the progress and the closing messages: the choices are gone by then.
    if (!list_ || (state_ >= kInstallingFirst && state_ <= kError)) {
        *out = Vector{0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    list_->getCursorPosition(*out);
}

// A message window that is gone counts as answered: a vanished question as "no", a vanished
// notice as dismissed, so that no state waits for ever.
void InstallMenu::updateMessageState(const char* name) {
    GuiMessageWindow* window = messageWindow(name);
    if (window && !window->isFinished(false)) return;
    if (window) window->close(false);
    // update comes here again on each frame until the page is gone, and the flag lets the closing
    // run once.
    if (closing_) return;
    closing_ = true;
    hideAll();
    if (owner_)
        closeOrLeaveMainMenu(owner_, false);
    else
        close(false);
}

void InstallMenu::update(float ms) {
    GuiProduct::update(ms);
    elapsedMs_ += ms;
    GuiManager* manager = getGuiManager();
    if (!built_) {
        // Returning here also keeps acceptInput_ from being set before there are choices to act
        // on.
        if (isPending(checkCommandId_) || !background_->isReady()) return;
        buildSelectionPage();
        built_ = true;
        // Attached after the build, so no input arrives while the list does not exist.
        attachListener(&listener_, kFirstPadHidId);
        if (manager) manager->updateFingerCursor();
    }
    switch (state_) {
    case kChoosing:
        // Once the list has stopped moving in, the finger cursor is placed again to match its
        // final position. The flag makes this happen once.
        if (!containerSettled_ && container_ && !container_->isAnyActionPlaying(0)) {
            containerSettled_ = true;
            if (manager) manager->updateFingerCursor();
            container_->stopAction(kActionIn);
        }
        break;
    case kConfirming: {
        GuiMessageWindow* window = messageWindow(kConfirmName);
        if (window && !window->isFinished(false)) break;
        // Answer 0 is yes. The index has to be read before the window is closed below.
        const bool yes = window && window->cursorIndex() == 0;
        if (window) window->close(false);
        if (!yes) {
            // Anything but yes returns to the choices and undoes what decide put up: the frame and
            // the cursor part.
            state_ = kChoosing;
            if (list_) list_->highlight = true;
            removeSelectionFrame();
            if (cursorPart_) replay(cursorPart_, kActionIn, kActionOut);
            break;
        }
        if (manager) manager->setFingerCursorVisible(false);
        buildProgressPage();
        // The time has run since the page was made. It is reset so that the display and the
        // estimate count from the start of the work.
        elapsedMs_ = 0.0f;
        // Both tables are indexed by the choice: 0 asks for sub-code 2, 1 for sub-code 1 and 2 for
        // sub-code 3, each with its own state.
        static const std::uint32_t kSubCodes[3] = {2, 1, 3};
        static const State kStates[3] = {kInstallingAll, kInstallingFirst, kRemoving};
        commandId_ = gServices.request ? gServices.request(kSubCodes[chosen_]) : 0;
        debugPrintf("[GUI] install page: sub-code %u asked (command %u)\n", kSubCodes[chosen_], commandId_);
        state_ = kStates[chosen_];
        if (manager) manager->updateFingerCursor();
        if (cursorPart_) replay(cursorPart_, kActionIn, kActionOut);
        break;
    }
    case kInstallingFirst:
    case kInstallingAll: {
        const std::int32_t result = pollInstall();
        if (result == 0) break;
        showFinishMessage(result == 1 ? 0 : 1);
        state_ = kFinished;
        break;
    }
    case kRemoving:
        // A removal has no outcome test: the end of the command is taken as its completion.
        if (!isPending(commandId_)) {
            showFinishMessage(2);
            state_ = kFinished;
            break;
        }
        if (busyPart_ && secondBusyPart_ && busyPart_->isActionPlaying(kActionIn) &&
            !container_->isAnyActionPlaying(0)) {
            // Both parts go into the loop on the same update, and with the in action stopped the
            // switch is not repeated.
            replay(busyPart_, kActionIn, kActionLoop);
            replay(secondBusyPart_, kActionIn, kActionLoop);
        }
        break;
    case kFinished:
    case kError:
        updateMessageState(state_ == kFinished ? kFinishName : kErrorName);
        // The two parts are made visible and deleted as a pair, so testing the second also covers
        // the first. They are deleted once they are playing out and the container is at rest, then
        // set to null so that later updates skip this.
        if (secondBusyPart_ && busyPart_->isActionPlaying(kActionOut) && !container_->isAnyActionPlaying(0)) {
            busyPart_->detach();
            delete busyPart_;
            busyPart_ = nullptr;
            secondBusyPart_->detach();
            delete secondBusyPart_;
            secondBusyPart_ = nullptr;
        }
        break;
    case kWarning: {
        GuiMessageWindow* window = messageWindow(kErrorName);
        if (window && !window->isFinished(false)) break;
        if (window) window->close(false);
        // Unlike an error, a dismissed or vanished warning leads to the choices, so the cursor,
        // highlight and guide text are set up for choosing.
        state_ = kChoosing;
        if (manager) manager->setFingerCursorVisible(true);
        if (list_) list_->highlight = true;
        setGuide("$inst_guide00");
        break;
    }
    default: break;
    }
    const std::uint8_t ownerState = owner_ ? owner_->stateByte() : stateByte();
    // Input is accepted from the first update on which the owner, or the page itself without one,
    // is active. The flag then stays set.
    if (ownerState == kActive) acceptInput_ = true;
}

}  // namespace vireo::gui::tarka::field
