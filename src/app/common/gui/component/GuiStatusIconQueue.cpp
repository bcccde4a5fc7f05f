/*
 * Shows one character's status effects as a row of icons and plays queued changes to it one
 * command at a time. update drives it: it starts a command when none is playing, moves new icons
 * from incoming_ to shown_, steps their states and ends the command once its icons have finished.
 * An icon's slot is its index in shown_ and it glides there, so a change to that list calls for
 * new targets. The queue owns icons and commands, while current_ merely points at icons the lists
 * hold. setStatusEffects bypasses the queue and rebuilds the whole row.
 */
#include <app/common/gui/component/GuiStatusIconQueue.h>

#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/battle/DatabaseBattleState.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kRoleBadEffect = 19, kRoleEarlyRemoval = 10;
constexpr std::int32_t kHighestIcon = 53;
// A command that brings an effect of this group creates no icon for it.
constexpr std::int32_t kNoIconCategory = 33;
constexpr std::int32_t kMostEnchantSlots = 8;
// Action ids. They play on the first child of an icon's part, except that kActOffset plays on the
// part a boost adds and kActDispel on both the dispel part and the icon's own child.
constexpr std::uint32_t kActIn = 1, kActOut = 3, kActOffset = 70, kActTimeout = 65, kActOverwrite = 66,
                        kActBlink = 69, kActDispel = 71;

const char* nameOf(const FixedName& n) {
    return n.c_str();
}

// Compares all bytes of the two names, not just the text up to its end, so ids match only when
// their remaining bytes agree as well. isSys compares the text alone.
bool sameName(const FixedName& a, const FixedName& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Fills info and returns true only for an id that resolves to bound data; otherwise the bad id is
// reported and the caller has to give up.
bool lookUp(const FixedName& id, db::StatusEffectInfo& info) {
    if (info.assign(id) && info.isBound()) return true;
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleBadEffect, "ステータス効果ＩＤ<%s>が不正です。",
                     nameOf(id));
    return false;
}

GuiActionObject* firstChild(GuiActionObject* part) {
    return part ? part->getFirstChild() : nullptr;
}

GuiActionObject* lastChild(GuiActionObject* o) {
    GuiActionObject* last = o ? o->getFirstChild() : nullptr;
    while (last && last->getNextSibling()) last = last->getNextSibling();
    return last;
}

// Asks about every action, so a timeout blink still running counts as playing too. A null object
// is never playing, which lets a state with no face finish.
bool playing(GuiActionObject* o) {
    return o && o->isAnyActionPlaying(0);
}
void play(GuiActionObject* o, std::uint32_t id) {
    if (o) o->playAction(id);
}
void stop(GuiActionObject* o, std::uint32_t id) {
    if (o) o->stopAction(id);
}

bool isSys(const FixedName& n, const char* text) {
    return std::strcmp(n.c_str(), text) == 0;
}

}  // namespace

// False means a bad id or an icon number out of range. An icon number of 0 and a part without
// children return true and leave the picture as it was.
bool util::setStatusIconPicture(GuiActionObject* part, const FixedName& effectId, bool positive) {
    db::StatusEffectInfo info;
    if (!lookUp(effectId, info)) return false;
    const std::int32_t icon = info.getIcon() & 0xFF, frame = info.getIconFrame() & 0xF;
    if (icon == 0) return true;
    if (icon > kHighestIcon) {
        reportDebugError(
            nullptr, __FILE__, __LINE__, kRoleBadEffect,
            "ステータスアイコンの種類上限を超えています %d. bt_status_effのアイコンIDを確認してください",
            icon);
        return false;
    }
    // The part's first child holds the picture: its first child is the frame, its last child the
    // icon.
    GuiActionObject* holder = firstChild(part);
    if (!holder) return true;
    // The data's frame numbers start at 3: the cell keeps C's remainder and division.
    if (GuiPrimitiveRectangle* frameRect = util::asRectangle(holder->getFirstChild())) {
        // Frames lie 8 to a row in cells of 30 pixels, and a negative effect uses the frame two
        // further on. Frame 5 of a negative effect gives 5 + 2 - 3 = 4, so the offset is (120, 0).
        const std::int32_t f = frame + (positive ? 0 : 2) - 3;
        frameRect->imageOffsetU = (f % 8) * 30;
        frameRect->imageOffsetV = (f / 8) * 30;
        frameRect->flags |= kObjectDirty;
    }
    if (GuiPrimitiveRectangle* iconRect = util::asRectangle(lastChild(holder))) {
        // Icons count from 1 and lie 6 to a row in cells of 20 pixels: icon 8 is at (20, 20), and
        // the highest, 53, at (80, 160).
        iconRect->imageOffsetU = ((icon - 1) % 6) * 20;
        iconRect->imageOffsetV = ((icon - 1) / 6) * 20;
        iconRect->flags |= kObjectDirty;
    }
    return true;
}

// The id is stored even when its picture cannot be set, so removeIcon still finds the icon by it.
void GuiStatusIcon::setEffect(const FixedName& id, bool positive) {
    effectId = id;
    iconFlags = std::uint16_t(positive ? (iconFlags | kPositive) : (iconFlags & ~kPositive));
    util::setStatusIconPicture(part, id, positive);
}

GuiStatusIconQueue::GuiStatusIconQueue(std::int32_t ownerValue, std::int32_t memberIndex)
    : ownerValue(ownerValue), memberIndex(memberIndex) {
    iconFrame_ = new GuiFrame();
    secondFrame_ = new GuiFrame();
    appendChild(iconFrame_);
    appendChild(secondFrame_);
}

GuiStatusIconQueue::~GuiStatusIconQueue() {
    destroyAll();
}

// Null without a manager or a provider in the slot; callers have to check the result.
GuiActionObject* GuiStatusIconQueue::makePart(std::int32_t id) const {
    GuiResourceProvider* parts = getGuiManager() ? getGuiManager()->getProvider(kResourceSlot) : nullptr;
    return parts ? parts->createParts(id) : nullptr;
}

// Detaches the part before deleting it and clears the playing command's pointers to the icon. It
// does not touch the lists: the caller removes the entry itself.
void GuiStatusIconQueue::destroyIcon(GuiStatusIcon* icon) {
    if (!icon) return;
    if (icon->part) {
        icon->part->detach();
        delete icon->part;
    }
    if (current_ && current_->createdIcon == icon) current_->createdIcon = nullptr;
    if (current_ && current_->matchedIcon == icon) current_->matchedIcon = nullptr;
    delete icon;
}

void GuiStatusIconQueue::destroyAll() {
    for (auto* list : {&incoming_, &shown_, &spare_}) {
        for (GuiStatusIcon* icon : *list) destroyIcon(icon);
        list->clear();
    }
    // Comes after the icons, because destroyIcon still looks at current_.
    delete current_;
    current_ = nullptr;
    for (GuiStatusEffectCommand* c : commands_) delete c;
    commands_.clear();
}

// Only queues the change; nothing is looked up or shown before an update reaches it.
void GuiStatusIconQueue::pushCommand(const GuiStatusEffectRecord& record) {
    if (auto* command = new GuiStatusEffectCommand(record)) commands_.push_back(command);
}

void GuiStatusIconQueue::setStatusEffects(std::int32_t count, const GuiStatusEffectEntry* entries,
                                          std::int32_t handle) {
    charaHandle = handle;
    // Marks the playing command's icons as finished and runs one update of no time, which gives
    // the command a chance to settle before everything is dropped. Commands still waiting are
    // discarded by destroyAll.
    if (current_) {
        if (current_->createdIcon) current_->createdIcon->markFinished();
        if (current_->matchedIcon) current_->matchedIcon->markFinished();
        update(0.0f);
    }
    destroyAll();
    GuiResourceProvider* parts = getGuiManager() ? getGuiManager()->getProvider(kResourceSlot) : nullptr;
    // Without a usable provider the row stays empty, as the old icons are already gone.
    const bool usable = parts && parts->isValid() && parts->stamp() > kOldestStamp;
    for (std::int32_t i = 0; usable && entries && i < count; ++i) {
        GuiActionObject* part = parts->createParts(kIconPart);
        if (!part) continue;
        auto* icon = new GuiStatusIcon(this, part);
        if (!icon) {
            delete part;
            continue;
        }
        icon->enter(GuiStatusIcon::kAppear);
        icon->setEffect(entries[i].effect, (entries[i].flags & 1) != 0);
        shown_.push_back(icon);
        iconFrame_->appendChild(part);
    }
    // Slots follow the index in shown_, not the entry number, so an entry whose part could not be
    // created leaves no gap. The position is set along with the target, so the rebuilt row does
    // not glide in.
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        GuiStatusIcon* icon = shown_[i];
        icon->targetX = float(i) * kSlotWidth;
        icon->part->position.x = icon->targetX;
        icon->part->flags |= kObjectDirty;
        stop(firstChild(icon->part), kActTimeout);
    }
}

// Searches the icons not yet in the row, then the row, then the spare ones, and takes only the
// first match. Mode 9 starts the vanish state and keeps the icon in its slot; any other mode
// removes it at once.
bool GuiStatusIconQueue::removeIcon(const FixedName& effectId, std::int32_t mode) {
    for (auto it = incoming_.begin(); it != incoming_.end(); ++it) {
        if (!sameName((*it)->effectId, effectId)) continue;
        GuiStatusIcon* icon = *it;
        incoming_.erase(it);
        destroyIcon(icon);
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleEarlyRemoval,
                         "状態アイコンが画面に出るまえに消えました。");
        // No new targets are needed here: an incoming icon has no slot in the row yet.
        return true;
    }
    bool found = false;
    for (auto it = shown_.begin(); it != shown_.end(); ++it) {
        if (!sameName((*it)->effectId, effectId)) continue;
        found = true;
        if (mode == 9) {
            (*it)->enter(GuiStatusIcon::kVanish);
        } else {
            GuiStatusIcon* icon = *it;
            shown_.erase(it);
            destroyIcon(icon);
        }
        break;
    }
    if (!found) {
        for (auto it = spare_.begin(); it != spare_.end(); ++it) {
            if (!sameName((*it)->effectId, effectId)) continue;
            GuiStatusIcon* icon = *it;
            spare_.erase(it);
            destroyIcon(icon);
            found = true;
            break;
        }
    }
    retarget();
    return found;
}

// Sets targets only; blinkAndGlide moves the icons there over the following updates.
void GuiStatusIconQueue::retarget() {
    for (std::size_t i = 0; i < shown_.size(); ++i) shown_[i]->targetX = float(i) * kSlotWidth;
}

// Takes the front command, so the queue must not be empty, and current_ must be null or its
// command would be lost. The new effect may create an icon and the old one may put a shown icon
// into a new state; a command that does neither ends here.
void GuiStatusIconQueue::startCommand() {
    GuiStatusEffectCommand* command = commands_.front();
    commands_.pop_front();
    current_ = command;
    const GuiStatusEffectRecord& r = command->record;
    // Drops the command alone. An icon already put in incoming_ stays there and still enters the
    // row.
    auto end = [&] {
        delete current_;
        current_ = nullptr;
    };
    bool needsIcon = false;
    if (!r.newEffect.isEmpty()) {
        db::StatusEffectInfo info;
        if (!lookUp(r.newEffect, info)) return end();
        const std::int32_t k = r.kind;
        // Kinds 3 to 8, 12, 13 and -1 bring no icon of their own. Kinds 3, 5 and 7, for instance,
        // show the new effect on the icon of the old one instead.
        needsIcon =
            !((k >= 3 && k <= 8) || k == 12 || k == 13 || k == -1) && info.getGroup() != kNoIconCategory;
        if (needsIcon) {
            GuiActionObject* part = makePart(kIconPart);
            if (!part) return end();
            auto* icon = new GuiStatusIcon(this, part);
            if (!icon) {
                delete part;
                return end();
            }
            icon->setEffect(r.newEffect, (r.flags & 1) != 0);
            // Waits two slots beyond the next free one: with three icons shown it stands at slot 5
            // and later glides to slot 3. The target equals the position, so it has nowhere to
            // move until update gives it a slot.
            part->position.x += float(shown_.size() + 2) * kSlotWidth;
            part->flags |= kObjectDirty;
            icon->targetX = part->position.x;
            incoming_.push_back(icon);
            command->createdIcon = icon;
        }
    }
    bool changes = false;
    if (!r.oldEffect.isEmpty()) {
        db::StatusEffectInfo info;
        if (!lookUp(r.oldEffect, info)) return end();
        GuiStatusIcon* icon = nullptr;
        // Only the row is searched, so an old effect that is still incoming or spare is not
        // changed.
        for (GuiStatusIcon* s : shown_)
            if (sameName(s->effectId, r.oldEffect)) {
                icon = s;
                break;
            }
        std::int32_t next = GuiStatusIcon::kNone;
        switch (r.kind) {
            case 3:
                next = GuiStatusIcon::kBoost;
                break;
            case 4:
            case 6:
                next = GuiStatusIcon::kDispel;
                break;
            case 5:
            case 7:
                next = GuiStatusIcon::kOverwrite;
                break;
            case 12:
                next = GuiStatusIcon::kStopBlink;
                break;
            case 8:
            case -1:
                break;
            default:
                next = GuiStatusIcon::kVanish;
                break;
        }
        if (icon && next != GuiStatusIcon::kNone) {
            if (next == GuiStatusIcon::kBoost) {
                if (GuiActionObject* boost = makePart(kIconPart)) {
                    util::setStatusIconPicture(boost, r.newEffect, (r.flags & 1) != 0);
                    // Added as the last child, which is where stepIcon looks to see whether the
                    // boost is still playing.
                    icon->part->appendChild(boost);
                    icon->attached = boost;
                    boost->playAction(kActOffset);
                }
            } else if (next == GuiStatusIcon::kDispel) {
                if (GuiActionObject* effect = makePart(kDispelPart)) {
                    icon->part->appendChild(effect);
                    icon->attached = effect;
                    effect->playAction(kActDispel);
                }
            } else if (next == GuiStatusIcon::kOverwrite) {
                // Id and picture change before the action plays, so from here on the icon is found
                // by the new effect and no longer by the old.
                icon->setEffect(r.newEffect, (r.flags & 1) != 0);
            }
            icon->enter(next);
            command->matchedIcon = icon;
            changes = true;
        }
    }
    if (!needsIcon && !changes && r.kind != 8) end();
}

// Step 0 of a state starts its action and step 1 waits until the face has stopped playing, then
// marks the icon finished. What becomes of a finished icon is decided in update and settle, so no
// icon is destroyed here.
void GuiStatusIconQueue::stepIcon(GuiStatusIcon& icon, float, std::int32_t) {
    GuiActionObject* face = firstChild(icon.part);
    auto finishWith = [&](std::uint32_t id) {
        if (playing(face)) return;
        stop(face, id);
        icon.markFinished();
    };
    switch (icon.state) {
        case GuiStatusIcon::kAppear:
            if (icon.step == 0) {
                play(face, kActIn);
                icon.step = 1;
            } else if (icon.step == 1) {
                finishWith(kActIn);
            }
            break;
        case GuiStatusIcon::kVanish:
            if (icon.step == 0) {
                // The timeout blink is stopped first, since playing counts it too and would hold
                // the state open for as long as it ran.
                stop(face, kActTimeout);
                play(face, kActOut);
                icon.step = 1;
            } else if (icon.step == 1) {
                finishWith(kActOut);
            }
            break;
        case GuiStatusIcon::kOverwrite:
            if (icon.step == 0) {
                stop(face, kActTimeout);
                play(face, kActOverwrite);
                icon.step = 1;
            } else if (icon.step == 1) {
                // The icon may also be finished from outside, when update cuts the overwrite
                // short; the action is then stopped while still playing.
                if (!playing(face) || icon.finished()) {
                    stop(face, kActOverwrite);
                    if (!icon.finished()) icon.markFinished();
                }
            }
            break;
        case GuiStatusIcon::kBoost:
            if (icon.step == 0) {
                // The boost part plays to its end first; only then does the icon itself blink.
                if (playing(lastChild(icon.part))) break;
                stop(face, kActTimeout);
                play(face, kActBlink);
                icon.step = 1;
            } else if (icon.step == 1) {
                finishWith(kActBlink);
            }
            break;
        case GuiStatusIcon::kDispel:
            if (icon.step == 0) {
                stop(face, kActTimeout);
                play(face, kActDispel);
                icon.step = 1;
            } else if (icon.step == 1) {
                finishWith(kActDispel);
            }
            break;
        case GuiStatusIcon::kStopBlink:
            if (icon.step == 0) {
                stop(face, kActTimeout);
                icon.markFinished();
            }
            break;
        default:
            break;
    }
}

// For the player's own member the battle's current handle is used, for others the one
// setStatusEffects was given.
std::int32_t GuiStatusIconQueue::characterHandle() const {
    const api::BattleValueSource* battle = api::getBattleValueSource();
    if (battle && battle->playerMemberIndex && battle->playerHandle &&
        battle->playerMemberIndex() == memberIndex)
        return battle->playerHandle();
    return charaHandle;
}

// Starts the timeout blink when the remaining time is below the battle constant, then moves the
// icon towards its slot. A handle of -1, an instance beyond the slot limit or a failed query skips
// the blink but not the move.
void GuiStatusIconQueue::blinkAndGlide(GuiStatusIcon& icon, float dt, std::int32_t instance) {
    const api::BattleValueSource* battle = api::getBattleValueSource();
    const std::int32_t handle = characterHandle();
    std::int32_t remaining = -1;
    if (battle && battle->statusRemainingTime && handle != -1 && instance < kInstancesPerSlot &&
        battle->statusRemainingTime(handle, icon.effectId, instance, &remaining) && remaining >= 0 &&
        remaining < db::BattleConstants().getStEfIcnActTime()) {
        GuiActionObject* face = firstChild(icon.part);
        const std::int32_t status = battle->combatantStatusByte ? battle->combatantStatusByte(handle) : 0;
        // With status bit 0x20 set, sys31 and sys32 do not blink however little time they have
        // left.
        const bool kept =
            (status & 0x20) != 0 && (isSys(icon.effectId, "sys31") || isSys(icon.effectId, "sys32"));
        // Started only when not already playing, or each update would start it afresh.
        if (face && !face->isActionPlaying(kActTimeout) && !kept) face->playAction(kActTimeout);
    }
    if (!icon.part) return;
    // The step is cut at the target so that the icon cannot overshoot and swing back: from 100 to
    // 70 in steps of 8 it passes 92, 84 and 76 and stops at 70.
    const float step = kGlideSpeed * dt;
    float& x = icon.part->position.x;
    if (x < icon.targetX)
        x = std::min(icon.targetX, x + step);
    else if (x > icon.targetX)
        x = std::max(icon.targetX, x - step);
    icon.part->flags |= kObjectDirty;
}

// Carries out what the finished state means for the row. Vanish, boost and dispel remove and
// delete the icon, so the caller must not use it afterwards; an overwritten icon lives on, and
// other states change nothing.
void GuiStatusIconQueue::settle(GuiStatusIcon* icon) {
    auto at = std::find(shown_.begin(), shown_.end(), icon);
    switch (icon->state) {
        case GuiStatusIcon::kVanish:
            if (at != shown_.end()) shown_.erase(at);
            destroyIcon(icon);
            break;
        case GuiStatusIcon::kOverwrite:
            // Attaching the part again puts it last among the frame's children, in line with its
            // new place in the row. Overwriting B in A, B, C gives A, C, B, and B then glides from
            // slot 1 to slot 2.
            icon->part->detach();
            iconFrame_->appendChild(icon->part);
            if (at != shown_.end()) {
                shown_.erase(at);
                shown_.push_back(icon);
            }
            break;
        case GuiStatusIcon::kBoost:
        case GuiStatusIcon::kDispel:
            // The added part is detached and deleted before the icon's part that holds it.
            if (icon->attached) {
                icon->attached->detach();
                delete icon->attached;
                icon->attached = nullptr;
            }
            if (at != shown_.end()) shown_.erase(at);
            destroyIcon(icon);
            break;
        default:
            break;
    }
}

void GuiStatusIconQueue::update(float ms) {
    // 1. Kind 8 settles at once, wherever it waits.
    for (auto it = commands_.begin(); it != commands_.end();) {
        if ((*it)->record.kind != 8) {
            ++it;
            continue;
        }
        // Mode 8 removes the icon without a vanish action, even while another command is playing.
        if (!(*it)->record.oldEffect.isEmpty()) removeIcon((*it)->record.oldEffect, 8);
        delete *it;
        it = commands_.erase(it);
    }
    // 2. The next command.
    if (!current_ && !commands_.empty()) startCommand();
    // 3. One incoming icon a frame enters the row.
    bool entered = false;
    if (!incoming_.empty()) {
        GuiStatusIcon* icon = incoming_.front();
        // Entering before the icons are stepped lets the appear action start in this same update.
        incoming_.erase(incoming_.begin());
        icon->enter(GuiStatusIcon::kAppear);
        shown_.push_back(icon);
        iconFrame_->appendChild(icon->part);
        entered = true;
    }
    // 4. The icons' steps; "sys49" icons read their own instances in row order.
    std::int32_t sys49 = 0;
    for (auto* list : {&shown_, &spare_}) {
        // Walks a copy, so the loop does not depend on the list staying unchanged.
        const std::vector<GuiStatusIcon*> icons = *list;
        for (GuiStatusIcon* icon : icons) {
            // The count runs on from the row into the spare icons: three sys49 icons read
            // instances 0, 1 and 2, while every other effect reads instance 0.
            const std::int32_t instance = isSys(icon->effectId, "sys49") ? sys49++ : 0;
            stepIcon(*icon, ms, instance);
            blinkAndGlide(*icon, ms, instance);
        }
    }
    // 5. The playing command ends once its icons have finished.
    bool settled = false;
    if (current_) {
        // An icon that has finished appearing no longer holds up the command; it stays in the row.
        if (current_->createdIcon && current_->createdIcon->state == GuiStatusIcon::kAppear &&
            current_->createdIcon->finished())
            current_->createdIcon = nullptr;
        GuiStatusIcon* matched = current_->matchedIcon;
        // Kept within 1 to 8, so at least one command must be waiting before an overwrite is cut
        // short. With 3 slots, a third waiting command ends the running overwrite at once.
        const std::int32_t slots =
            std::clamp(db::BattleConstants().getEnchantSlotNum(), 1, kMostEnchantSlots);
        if (matched && matched->state == GuiStatusIcon::kOverwrite && !matched->finished() &&
            std::int32_t(commands_.size()) >= slots)
            matched->markFinished();
        const bool createdDone = !current_->createdIcon;
        const bool matchedDone = !matched || matched->finished();
        if (createdDone && matchedDone) {
            if (matched) {
                // Cleared first, because settle may delete the icon. The next command starts in
                // the following update, as step 2 is already past.
                current_->matchedIcon = nullptr;
                settle(matched);
                settled = true;
            }
            delete current_;
            current_ = nullptr;
        }
    }
    // 6. New targets.
    if (entered && !shown_.empty()) shown_.back()->targetX = float(shown_.size() - 1) * kSlotWidth;
    if (settled) retarget();
    // 7. Actions and children.
    GuiComponent::update(ms);
    // 8. The overlay.
    if (debugOptionWord(kDebugStatusIconWord) & kDebugStatusIconSwitch) drawDebugOverlay();
}

// Lists the shown icons' remaining times at the character's position, numbering sys49 instances as
// update does. Effects without a readable time are left out and take up no line.
void GuiStatusIconQueue::drawDebugOverlay() const {
    const api::BattleValueSource* battle = api::getBattleValueSource();
    const std::int32_t handle = characterHandle();
    if (!battle || handle == -1) return;
    GuiProduct::Vector at{};
    if (!battle->combatantWorldPoint || !battle->combatantWorldPoint(handle, 0, &at)) return;
    const std::int32_t blink = db::BattleConstants().getStEfIcnActTime();
    float y = at.y;
    std::int32_t sys49 = 0;
    for (const GuiStatusIcon* icon : shown_) {
        const std::int32_t instance = isSys(icon->effectId, "sys49") ? sys49++ : 0;
        std::int32_t remaining = -1;
        if (instance >= kInstancesPerSlot || !battle->statusRemainingTime ||
            !battle->statusRemainingTime(handle, icon->effectId, instance, &remaining))
            continue;
        char line[96];
        std::snprintf(line, sizeof line, "StatusEffect [%s][time %.2f]", icon->effectId.c_str(),
                      double(remaining) / 1000.0);
        // Times are divided by 1000, so 12340 reads 12.34. The colour changes below the same limit
        // that starts the blink.
        debug::DebugDraw::drawText(at.x, y, remaining < blink ? 0xff0000ffu : 0xfff0f0f0u, line);
        y += 12.0f;
    }
}

}  // namespace vireo::gui
