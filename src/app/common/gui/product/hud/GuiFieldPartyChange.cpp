/*
 * Turns two raw member arrays into rows of parts and plays them as a timed sequence. build makes
 * the title, one panel for each list and, through buildList, up to seven rows in a panel; then it
 * leaves the screen closed. open skips the opening and makes the screen active at once, after
 * which updateActive steps phase_ from 1 to 6: leaving rows in, leaving rows out, a gap, joining
 * rows in, close. rows_, faces_ and title_ point at nodes of the screen's own tree. rowsBuilt_
 * ties both halves together: when it is false there is no sequence to play.
 */
#include <app/common/gui/product/hud/GuiFieldPartyChange.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/gui/component/GuiBattleFaceIcon.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiTextCompose.h>

#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kActionIn = 1, kActionLoop = 2, kActionOut = 3;
constexpr std::int32_t kTitleParts = 1215;
constexpr float kTitleX = 640.0f, kTitleY = 360.0f;
// Rows form a staircase: each entry is 44 lower and its item 30 further right than the one before.
// In the leaving list, k 2 has its row at y 468 and its item at x 60.
constexpr float kRowStep = 44.0f, kIndent = 30.0f;
constexpr std::int32_t kRowStaggerFrames = 20;
constexpr std::int32_t kFaceWidth = 90, kFaceHeight = 42, kFaceImageX = 100;
constexpr float kLeavingGap = 500.0f;
// The first two ids mark entries without a member. The shared id 19 is a real member whose face is
// drawn with the image of 17.
constexpr std::int32_t kNoMember = 0, kNoMemberToo = 17, kSharedFace = 19, kSharedFaceShown = 17;

// The two lists' parts and texts.
struct ListLayout {
    std::int32_t rowParts, entryParts;
    float rowY;
    const char* caption;
    std::int32_t captionParts, nameParts, roleParts, faceParts;
    float faceOffsetX;
};
// Indexed by the List enum, so the leaving row must stay first and the joining row second.
constexpr ListLayout kLayouts[2] = {
    {1213, 1177, 380.0f, "$m_res_mchg_out", 1190, 1191, 1181, 1187, 0.0f},
    {1214, 1192, 390.0f, "$m_res_mchg_in", 1204, 1203, 1201, 1199, 100.0f},
};

// Indexed by the role byte of an entry, not by the number in the text id: role 0 shows "$role_02"
// and role 1 "$role_00".
constexpr GuiFieldPartyChange::Role kRoles[6] = {
    {"$role_02", 0xff605040u, 0xff808040u}, {"$role_00", 0xff604040u, 0xff806060u},
    {"$role_01", 0xff404060u, 0xff707080u}, {"$role_04", 0xff402060u, 0xff807080u},
    {"$role_03", 0xff404040u, 0xff808080u}, {"$role_05", 0xff406040u, 0xff708070u},
};
constexpr GuiFieldPartyChange::Role kNoRole = {"", 0xff606060u, 0xff808080u};

// A negative index gives null, which buildList relies on when it asks for the second child from
// the end of an item that has only one.
GuiActionObject* childAt(GuiActionObject* parent, std::int32_t index) {
    GuiActionObject* c = parent && index >= 0 ? parent->getFirstChild() : nullptr;
    while (c && index-- > 0) c = c->getNextSibling();
    return c;
}

std::int32_t childCount(GuiActionObject* parent) {
    std::int32_t n = 0;
    for (GuiActionObject* c = parent ? parent->getFirstChild() : nullptr; c; c = c->getNextSibling()) ++n;
    return n;
}

// A child of the entry (not deeper) with the parts id.
GuiActionObject* entryChild(GuiActionObject* entry, std::int32_t partsId) {
    for (GuiActionObject* c = entry->getFirstChild(); c; c = c->getNextSibling())
        if (c->partsId == partsId) return c;
    return nullptr;
}

GuiFontLabel* fontLabelOf(GuiActionObject* o) {
    GuiComponent* c = o ? o->asComponent() : nullptr;
    return c ? c->asFontLabel() : nullptr;
}

GuiLabel* labelOf(GuiActionObject* o) {
    GuiComponent* c = o ? o->asComponent() : nullptr;
    return c ? c->asLabel() : nullptr;
}

// Joins the bytes with the lowest first, so the caller's array needs no alignment: 5, 1, 0, 0
// reads as 261.
std::int32_t readInt(const std::uint8_t* p) {
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                        std::uint32_t(p[3]) << 24);
}

}  // namespace

const GuiFieldPartyChange::Role& GuiFieldPartyChange::roleOf(std::int32_t role) {
    return role >= 0 && role < 6 ? kRoles[role] : kNoRole;
}

// The replacement goes in while the old node still marks the place; after detach that place would
// be lost. The old node is deleted even if it had no parent, so callers must have copied what they
// need from it. If either argument is null, nothing is changed or freed.
void GuiFieldPartyChange::replaceComponent(GuiActionObject* old, GuiActionObject* replacement) {
    if (!old || !replacement) return;
    if (old->getParent()) old->insertAfter(replacement);
    old->detach();
    delete old;
}

GuiFieldPartyChange::GuiFieldPartyChange() : GuiProduct("#FldPChange") {
    setFlags(kFlagFocusable, false);
}

// The name strings go with the members, before the screen base.
GuiFieldPartyChange::~GuiFieldPartyChange() = default;

// The mask keeps the list index at 0 or 1, and a k outside the array gives null.
GuiActionObject* GuiFieldPartyChange::row(std::int32_t list, std::int32_t k) const {
    return k >= 0 && k < kMaxMembers ? rows_[list & 1][k] : nullptr;
}

GuiBattleFaceIcon* GuiFieldPartyChange::face(std::int32_t list, std::int32_t k) const {
    return k >= 0 && k < kMaxMembers ? faces_[list & 1][k] : nullptr;
}

void GuiFieldPartyChange::build(const void* joining, std::int32_t joiningCount, const void* leaving,
                                std::int32_t leavingCount, std::int32_t displayMs) {
    // A count of zero or less and a null array both mean an empty list. updateActive uses the two
    // flags to cut that list's share of the waiting.
    noLeaving_ = leavingCount <= 0 || leaving == nullptr;
    noJoining_ = joiningCount <= 0 || joining == nullptr;
    displayTime_ = float(displayMs);
    auto* root = new GuiFrame();
    setRoot(root);
    GuiResourceProvider* provider = getProvider();
    // The stamp must be greater than kRowStamp; an equal one still counts as older. updateActive
    // takes its short path when this is false.
    rowsBuilt_ = provider != nullptr && provider->stamp() > kRowStamp;
    if (rowsBuilt_) {
        GuiActionObject* title = provider->createParts(kTitleParts);
        if (title) {
            title_ = title;
            title->position = GuiActionObject::Vector{kTitleX, kTitleY, 0.0f, 1.0f};
            title->flags |= kObjectDirty;
            for (GuiActionObject* c = title->getFirstChild(); c; c = c->getNextSibling())
                if (GuiFontLabel* label = fontLabelOf(c)) label->setText("$m_res_mchg_ttl");
            root->appendChild(title);
        }
        // Both panels are made even for an empty list, and the leaving one comes first among the
        // root's children.
        panels_[kLeaving] = new GuiPanel();
        root->appendChild(panels_[kLeaving]);
        if (!noLeaving_) buildList(kLeaving, static_cast<const std::uint8_t*>(leaving), leavingCount);
        panels_[kJoining] = new GuiPanel();
        root->appendChild(panels_[kJoining]);
        if (!noJoining_) buildList(kJoining, static_cast<const std::uint8_t*>(joining), joiningCount);
    }
    setState(kCreatedClosed);
    GuiProduct::close(true);
    GuiProduct::update(0.0f);
}

// k is the entry's index, not a count of rows made. A skipped entry therefore leaves a null in
// rows_ and a gap on screen: with entry 1 skipped, leaving rows 0 and 2 stand at y 380 and 468.
void GuiFieldPartyChange::buildList(std::int32_t list, const std::uint8_t* entries, std::int32_t count) {
    const ListLayout& layout = kLayouts[list];
    GuiResourceProvider* provider = getProvider();
    const bool menuOpen = db::isMenuUnlocked(0);
    if (count > kMaxMembers) count = kMaxMembers;  // the manager refuses longer lists
    for (std::int32_t k = 0; k < count; ++k) {
        const std::uint8_t* entry = entries + k * kEntryBytes;
        const std::int32_t id = readInt(entry);
        // Read as signed, so a byte of 255 becomes -1 and roleOf answers with the empty grey role.
        const std::int32_t role = std::int8_t(entry[4]);
        if (id == kNoMember || id == kNoMemberToo) continue;
        GuiActionObject* rowNode = provider->createParts(layout.rowParts);
        if (!rowNode) continue;
        rowNode->position = GuiActionObject::Vector{0.0f, layout.rowY + kRowStep * float(k), 0.0f, 1.0f};
        rowNode->flags |= kObjectDirty;
        panels_[list]->appendChild(rowNode);
        rows_[list][k] = rowNode;
        GuiActionObject* item = provider->createParts(layout.entryParts);
        // The row is already stored and attached by now; without an item it stays in the sequence
        // with nothing in it.
        if (!item) continue;
        item->position = GuiActionObject::Vector{kIndent * float(k), 0.0f, 0.0f, 1.0f};
        item->flags |= kObjectDirty;
        rowNode->appendChild(item);

        if (GuiFontLabel* caption = fontLabelOf(entryChild(item, layout.captionParts))) caption->setText(layout.caption);
        char nameId[16] = {};
        util::getCharaNameTextId(nameId, id);
        names_[list][k].set(nameId);
        if (GuiLabel* name = labelOf(entryChild(item, layout.nameParts))) name->setTextFromString(names_[list][k]);
        if (GuiFontLabel* roleLabel = fontLabelOf(entryChild(item, layout.roleParts))) {
            const Role& r = roleOf(role);
            roleLabel->setText(r.text);
            roleLabel->setColors(r.first, r.second);
            // Only the leaving list hides its roles while menu 0 is locked; joining members show
            // theirs regardless.
            if (list == kLeaving && !menuOpen) roleLabel->setHidden(true);
        }
        if (GuiActionObject* placeholder = entryChild(item, layout.faceParts)) {
            auto* icon = new GuiBattleFaceIcon(kFaceWidth, kFaceHeight);
            // The icon takes over position and actions from the placeholder, and this has to be
            // done before replaceComponent deletes it. The joining layout also moves the face 100
            // to the right.
            icon->position = placeholder->position;
            icon->position.x += layout.faceOffsetX;
            icon->flags |= kObjectDirty;
            GuiActionObject::copyActions(icon, placeholder);
            icon->setFace(id == kSharedFace ? kSharedFaceShown : id, kFaceImageX);
            replaceComponent(placeholder, icon);
            faces_[list][k] = icon;
        }
        // The last two children are alternative marks and one of them is hidden. With 8 children,
        // row 0 hides index 7 and each later row hides index 6.
        const std::int32_t n = childCount(item);
        if (GuiActionObject* mark = childAt(item, k == 0 ? n - 1 : n - 2)) mark->setHidden(true);
    }
}

void GuiFieldPartyChange::open(bool, bool) {
    disableInput(false);
    setState(kActive);
}

void GuiFieldPartyChange::staggerRows(std::int32_t list, std::uint32_t action) {
    // A negative time delays the start: k 3 gets -1000 ms, which is 60 frames. Skipped rows are
    // passed over but keep their slot, so the rows after them do not start earlier.
    for (std::int32_t k = 0; k < kMaxMembers; ++k)
        if (rows_[list][k]) rows_[list][k]->setActionTime(action, -framesToMilliseconds(kRowStaggerFrames * k));
}

// Stops the opposite action before playing the new one on the panel, then shifts the rows' times
// so that they follow one another.
void GuiFieldPartyChange::startList(std::int32_t list, std::uint32_t stop, std::uint32_t play) {
    if (GuiPanel* panel = panels_[list]) {
        panel->stopAction(stop);
        panel->playAction(play);
    }
    staggerRows(list, play);
}

// Each phase normally ends by setting the next, which then runs on the following update. With 6000
// ms the leaving rows get 3000 before going out, then 500 pass, and the joining rows get 3000
// before the close, so the whole takes a little over 6500.
void GuiFieldPartyChange::updateActive(float ms) {
    if (!rowsBuilt_) {
        // Older resources: the time counts down from 0, so the first active frame closes.
        elapsed_ -= ms;
        if (elapsed_ > 0.0f) return;
        setFlags(kFlagAutoDestroy, true);
        close(false);
        return;
    }
    // The first active update goes straight on into phase 1 without losing a frame.
    if (phase_ == 0) phase_ = 1;
    switch (phase_) {
    case 1:
        if (title_) {
            title_->stopAction(kActionOut);
            title_->playAction(kActionIn);
        }
        startList(kLeaving, kActionOut, kActionIn);
        elapsed_ = 0.0f;
        phase_ = 2;
        break;
    case 2:
        elapsed_ += ms;
        // Once the title's entry has run out and nothing else plays on it, it changes to its loop.
        // The loop test keeps later frames from starting it again.
        if (title_ && !title_->isAnyActionPlaying(0) && !title_->isActionPlaying(kActionLoop)) {
            title_->stopAction(kActionIn);
            title_->playAction(kActionLoop);
        }
        // Nobody leaves, so the half time and the gap are dropped. The nested call with 0 ms
        // starts the joining rows within this same update.
        if (noLeaving_) {
            phase_ = 4;
            updateActive(0.0f);
            break;
        }
        if (elapsed_ >= displayTime_ * 0.5f) {
            startList(kLeaving, kActionIn, kActionOut);
            elapsed_ = 0.0f;
            phase_ = 3;
        }
        break;
    case 3:
        elapsed_ += ms;
        // A fixed pause that does not scale with the display time.
        if (elapsed_ >= kLeavingGap) phase_ = 4;
        break;
    case 4:
        startList(kJoining, kActionOut, kActionIn);
        elapsed_ = 0.0f;
        phase_ = 5;
        break;
    case 5:
        elapsed_ += ms;
        // With nobody joining, the first update in this phase closes the notice without waiting.
        if (noJoining_ || elapsed_ >= displayTime_ * 0.5f) {
            // Hidden before the close, so only the title and the joining rows remain to be seen
            // while it closes.
            if (panels_[kLeaving]) panels_[kLeaving]->setHidden(true);
            setFlags(kFlagAutoDestroy, true);
            GuiProduct::close(false);
            // staggerRows only shifts the times of kActionOut and does not play it, so it comes
            // after the close.
            staggerRows(kJoining, kActionOut);
            // No case handles 6, so further active updates change nothing and the close is asked
            // for once.
            phase_ = 6;
        }
        break;
    default: break;
    }
}

}  // namespace vireo::gui
