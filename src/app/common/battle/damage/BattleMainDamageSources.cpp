// The battle main object's damage sources: creation with its refusals, parent links, the
// queued shots, follow-ups and removal retries, removal with its wait for children, and the
// per-frame run of their controls. The caller holds `lock`.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/damage/BattleDamageSourceControl.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <util/lib_gf/GfIdNodeList.h>
#include <util/lib_sys/DebugLog.h>

#include <plat/os/Process.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <cstring>
#include <new>

namespace vireo::battle {

// Keeps the battle's damage sources in step across a block pool, the id list, the slot table
// damageSources, the linked damageSourceList and a count. createDamageSource enters a source in
// them and removeDamageSource takes it out. Work that has to wait sits in pendingDamageSources,
// where what is 0 for a free entry, 1 for a shot, 2 for a removal retry and 3 for a delayed
// follow-up; updateDamageSources goes through it before it runs the controls. Sources are passed
// by handle and looked up anew, since a removal frees the object.
void* allocateBattleDamageSourceBlock();
// False is taken by removeDamageSource as a block from outside the pool, which is fatal.
bool freeBattleDamageSourceBlock(void* block);

namespace {

constexpr std::uint32_t kRoleProgrammer = 14;
constexpr std::uint32_t kRolePlanner = 19;
constexpr std::uint32_t kErrorBit = 0x8000;
// Bounds a chain of rows that name each other in a circle: 16 links are made after the first
// source, and a seventeenth is reported and dropped.
constexpr std::int32_t kChainLinkLimit = 16;

// A name may fill all 16 bytes without a terminator, so it is copied and closed before it goes to
// a %s.
void text16(const FixedName& name, char (&out)[17]) {
    std::memcpy(out, name.chars, 16);
    out[16] = '\0';
}

// Null both for a handle that finds nothing and for an object of another type, so callers need one
// test.
BattleChara* charaIn(const BattleMain& battle, std::int32_t handle) {
    BattleObject* object = battle.objectOf(handle);
    return object != nullptr ? object->asBattleChara() : nullptr;
}

BattleDamageSource* sourceIn(const BattleMain& battle, std::int32_t handle) {
    BattleObject* object = battle.getDamageSource(handle);
    return object != nullptr ? object->asBattleDamageSource() : nullptr;
}

// Unlinks and frees the commands of the three queues that match, each queue under its lock.
template <class Match>
void dropQueuedCommands(BattleMain& battle, const Match& matches) {
    for (auto [queue, queueLock] : {std::pair{&battle.timedCommands, &battle.timedCommandLock},
                                    std::pair{&battle.immediateCommands, &battle.immediateCommandLock},
                                    std::pair{&battle.deferredCommands, &battle.deferredCommandLock}}) {
        // Callers already hold the battle lock when they get here. Keep that order, battle lock
        // first and queue lock second, in new code too, or two threads can block each other.
        ThreadUtil::MutexExLock queueGuard(queueLock);
        for (BattleCommand* c = queue->first; c != nullptr;) {
            // Read before the command is freed.
            BattleCommand* next = c->next;
            if (matches(*c)) {
                queue->unlink(c);
                freeBattleCommand(c);
            }
            c = next;
        }
    }
}

}  // namespace

// The plain form: no related character, kind -1, no clip and no parent.
std::int32_t BattleMain::createDamageSource(std::int32_t owner, std::int32_t target, const FixedName& name,
                                            const FixedName& sourceAbility) {
    return createDamageSource(owner, target, -1, name, sourceAbility, 0, -1, nullptr, -1);
}

std::int32_t BattleMain::createDamageSource(std::int32_t owner, std::int32_t target, std::int32_t related,
                                            const FixedName& label, const FixedName& abilityLabel,
                                            std::uint8_t creationByte, std::int32_t kind,
                                            const BattleDamageSourceClip* clip, std::int32_t parentHandle) {
    // This method is also called by others that hold lock, and calls removeDamageSource, which
    // takes it again, so the lock must allow the same thread to enter more than once.
    ThreadUtil::MutexExLock guard(&lock);
    char name[17];
    text16(label, name);
    // All refusals come before a block or an id is taken, so returning -1 up to that point leaves
    // nothing to undo.
    BattleChara* ownerChara = charaIn(*this, owner);
    if (ownerChara == nullptr || ownerChara->isDead()) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "ダメージそース生成時にそースキャラがロストしました");
        return -1;
    }
    // -1 stands for no target and is accepted. A given target must resolve to a character, but
    // unlike the owner it may be dead.
    if (target != -1 && charaIn(*this, target) == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "ダメーそジース生成時にターゲットキャラがロストしました");
        return -1;
    }
    db::BattleDamageSourceInfo row;
    // An empty label is refused too: the source's control reads its row every frame.
    if (!row.assign(label)) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "ダメージそーすラベル<%s>が見つかりません", name);
        return -1;
    }
    if (damageSourceIds == nullptr) return -1;
    if (damageSourceIds->usedCount() >= std::uint32_t(kBattleDamageSourceCount)) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "ダメージそースのＩＤの取得に失敗しました。<%s>(%d/%d)", name,
                         int(damageSourceIds->usedCount()), kBattleDamageSourceCount);
        return -1;
    }
    // Taken before the id, so that an empty pool does not cost a slot.
    void* block = allocateBattleDamageSourceBlock();
    if (block == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "ダメージそースの生成に失敗しました。空きなし");
        return -1;
    }
    const Gf::GfIdNodeList::Slot slot = damageSourceIds->add();
    // The count was tested above under the same lock, so failing here means that the id list and
    // its count disagree, and going on would write outside the table.
    if (slot.slot < 0) plat::os::fatal("BattleMain::createDamageSource: no id left under the count of 48");
    // A parent handle that no longer resolves is treated like none: the arguments are used and the
    // owner's values are read below.
    BattleDamageSource* parent = sourceIn(*this, parentHandle);
    auto* source = new (block) BattleDamageSource(owner, target, parent != nullptr ? parent->relatedChara : related,
                                                  label, parent != nullptr ? parent->abilityLabel : abilityLabel,
                                                  creationByte, parent != nullptr ? parent->kind : kind, clip);
    // Generation in the high half, slot in the low half: generation 3 in slot 5 gives 0x00030005.
    // removeDamageSource gets the slot back with & 0xffff.
    const std::int32_t handle =
        std::int32_t((std::uint32_t(slot.generation) & 0xffffu) << 16 | std::uint32_t(slot.slot));
    source->setHandle(handle);
    source->runScriptEvent(2);
    // From here on the source is registered, and a failure has to go through removeDamageSource,
    // which undoes these steps.
    damageSources[slot.slot] = source;
    damageSourceList.append(source);
    ++damageSourceCount;
    // A child takes its owner values from the parent instead of the character. The link looks the
    // child up by handle, so it must follow the registration.
    if (parent != nullptr) {
        linkChildDamageSource(handle, parentHandle);
    } else {
        // At most one of 0x400, 0x800 and 0x1000 is set: flag 35 is tested first, then 93, then
        // the absence of 60. 0x2000 is independent of them.
        if (ownerChara->testFlag(35) != 0) source->flags |= 0x400;
        else if (ownerChara->testFlag(93) != 0) source->flags |= 0x800;
        else if (ownerChara->testFlag(60) == 0) source->flags |= 0x1000;
        if (ownerChara->testFlag(65) != 0) source->flags |= 0x2000;
        if (ownerChara->testFlag(154) != 0) source->flags |= BattleDamageSource::kOwnerFlag154;
        if (ownerChara->testFlag(161) != 0) source->flags |= BattleDamageSource::kOwnerFlag161;
        const std::int32_t style = ownerChara->testFlag(162) != 0 ? currentStyle : ownerChara->actionStyle;
        // The low four bits hold the style and the high four repeat it, or are all ones when the
        // character's own style is 255. Style 3 gives 0x33; with own style 255 and a current style
        // of 3 taken through flag 162 it is 0xf3.
        source->styleWord = std::uint8_t((style & 0xf) | (ownerChara->actionStyle == 255 ? 0xf0 : (style & 0xf) << 4));
        // The first source of a role from a character this battle (one mask per role 0..15, a
        // bit per character slot); no role, no test.
        const std::int32_t role = style == 255 ? -1 : style;
        if (role >= 0 && role < 16) {
            const std::uint32_t bit = 1u << ((owner & 0xffff) & 31);
            // Tested before the bit is set, or no source would count as the first.
            if ((roleEmitMasks[role] & bit) == 0) source->flags |= BattleDamageSource::kFirstUseInBattle;
            roleEmitMasks[role] |= bit;
        }
        source->abilityButton = ownerChara->actionButton;
        source->ownerSlot = std::uint8_t(ownerChara->getPartySlot());
        // Attack, magic and bonus are taken at creation, so later changes to the character do not
        // reach a source already made.
        source->attackValue = std::uint16_t(ownerChara->getStyleAttack(-1));
        source->magicValue = std::uint16_t(ownerChara->getStyleMagic(-1));
        source->bonusValue = ownerChara->getParamUnits(42, 0) + ownerChara->getDamageSourceBonus(*source, target);
    }
    // Sources whose row names a joint wait one frame for their scene object (the joint's
    // matrix is then current), except the clip sweeps.
    const bool now = kind == 4 || kind == 6 || kind == 7 || kind == 8 || row.getDependElemId() == 0;
    if (now) {
        source->createSceneObject(clip);
        if (source->sceneObjectHandle == -1) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "ダメージそースの生成に失敗しました(シーンオブジェクト足りず)<%s>",
                             name);
            // Forced, so that the half-made source is freed now and does not wait for links.
            removeDamageSource(handle, true, false);
            return -1;
        }
    }
    // The shot is left to updateDamageSources. The entry is reset first because it may hold values
    // of an earlier use.
    for (PendingDamageSource& p : pendingDamageSources)
        if (p.what == 0) {
            p = PendingDamageSource{};
            p.what = 1;
            p.handle = handle;
            return handle;
        }
    // No room to queue the shot: the source is made at once.
    if (!source->createSceneObjectAndShot()) {
        // The same undoing as above: the caller gets -1 and no source is left behind.
        removeDamageSource(handle, true, false);
        return -1;
    }
    return handle;
}

// Makes the source a label stands for, with its extra copies and its chain, and returns the handle
// of the first copy. A script named in the row may swap the label before anything is made.
std::int32_t BattleMain::createDamageSourceByLabel(std::int32_t owner, std::int32_t target, std::uint8_t mode,
                                                   const FixedName& label, const FixedName& emitter, std::int32_t kind,
                                                   std::int32_t userData, std::int32_t parentHandle) {
    ThreadUtil::MutexExLock guard(&lock);
    db::BattleDamageSourceInfo row;
    if (!row.assign(label)) return -1;
    if (emitter.isEmpty()) {
        const BattleChara* ownerChara = charaIn(*this, owner);
        if (ownerChara == nullptr) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer | kErrorBit,
                             "ダメージそース生成時にそースキャラがロストしました");
            return -1;
        }
        // Ends without a report, whereas createDamageSource would report a dead owner.
        if (ownerChara->isDead()) return -1;
    }
    FixedName chosen = label;
    if (const char* script = row.getScriptId(); script != nullptr && script[0] != '\0') {
        char path[32];
        // The prefix takes 11 of the 32 bytes and the terminator one, so a script id of up to 20
        // characters fits. A longer one is not run and the label stays.
        const std::int32_t n = std::snprintf(path, sizeof path, "btl/damsrc/%s", script);
        const std::int32_t args[2] = {row.getScArg(0), row.getScArg(1)};
        FixedName answer{};
        db::BattleDamageSourceInfo redirected;
        if (n >= 0 && std::size_t(n) < sizeof path &&
            battleServices().damageSourceLabelScript(path, args, owner, target, &answer) && !answer.isEmpty() &&
            redirected.assign(answer)) {
            // Label and row change together, and only when the script's answer has a row, so the
            // copies and the chain below belong to the label that is really used.
            chosen = answer;
            row = redirected;
        }
    }
    const std::int32_t copies = std::int32_t(row.getNumGen());
    std::int32_t first = -1;
    // A count of 0 still makes one source. Only the first copy decides success: if it fails
    // nothing more is made, while a later copy that fails is passed over.
    for (std::int32_t copy = 0; copy < std::max(copies, 1); ++copy) {
        const std::int32_t h = createDamageSource(owner, target, -1, chosen, emitter, mode, kind, nullptr, parentHandle);
        if (copy == 0) {
            first = h;
            if (h == -1) return -1;
            // Only the first copy carries the user data.
            sourceIn(*this, h)->releaseUserData = userData;
        }
    }
    // The chain: each link's row names the next; a link that waits is handed over and ends it.
    char firstName[17];
    text16(chosen, firstName);
    FixedName next = db::field::toName(row.getGenGenerate());
    for (std::int32_t links = 0; !next.isEmpty(); ++links) {
        if (links == kChainLinkLimit) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner | kErrorBit,
                             "連鎖発生させるダメージそーすが多すぎます。データを確認してください<%s>", firstName);
            break;
        }
        db::BattleDamageSourceInfo link;
        if (!link.assign(next)) {
            char name[17];
            text16(next, name);
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner | kErrorBit,
                             "連鎖発生させるダメージそーすがありません。データを確認してください<%s>", name);
            break;
        }
        if (link.getDelay() > 0) {
            // The rest of the chain is not followed from here, because the queued entry is later
            // made by createDamageSource, which does not read the row's next label.
            queueFollowUpDamageSource(first, target, next);
            break;
        }
        // Links hang on the first source, not on the link before them. Each is made once, and one
        // that fails does not stop the chain, since the next label comes from the row.
        createDamageSource(owner, target, -1, next, emitter, mode, kind, nullptr, first);
        next = db::field::toName(link.getGenGenerate());
    }
    return first;
}

// Owner, creation byte, ability label and kind come from the parent; just the target and the label
// are chosen by the caller. Without a parent nothing can be made.
std::int32_t BattleMain::createSubDamageSource(std::int32_t parentHandle, std::int32_t target, const FixedName& label) {
    ThreadUtil::MutexExLock guard(&lock);
    const BattleDamageSource* parent = sourceIn(*this, parentHandle);
    if (parent == nullptr) {
        char name[17];
        text16(label, name);
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer,
                         "サブダメージそース生成時に親ダメージそースが参照できませんでした<%s>", name);
        return -1;
    }
    return createDamageSourceByLabel(parent->owner, target, parent->creationByte, label, parent->abilityLabel,
                                     parent->kind, 0, parentHandle);
}

// Frees a source at once when forced or when nothing hangs on it; otherwise it is marked and stays
// until its children and reserved follow-ups are gone. A handle that no longer resolves is
// ignored, so removing twice does no harm.
void BattleMain::removeDamageSource(std::int32_t handle, bool forced, bool hit) {
    ThreadUtil::MutexExLock guard(&lock);
    BattleDamageSource* source = sourceIn(*this, handle);
    if (source == nullptr) return;
    // The flag keeps release() from being called again when a waiting removal is retried.
    if ((source->flags & BattleDamageSource::kReleasePending) == 0) source->release();
    if (!forced && (source->reservedLinks != 0 || source->childLinks != 0)) {
        if ((source->flags & BattleDamageSource::kReleasePending) != 0) return;  // already queued
        source->flags |= BattleDamageSource::kReleasePending;
        for (PendingDamageSource& p : pendingDamageSources)
            if (p.what == 0) {
                p = PendingDamageSource{};
                p.what = 2;
                p.handle = handle;
                p.hit = hit;
                return;
            }
        // No room for the retry: the source keeps its slot and updateDamageSources' sweep of
        // waiting sources retries.
        return;
    }
    // From here the source is going for good. It must leave the list and the table before its
    // memory is returned, or later walks would reach a freed object.
    source->flags |= BattleDamageSource::kReleasePending;
    source->releaseSceneObjects();
    damageSourceList.remove(source);
    const std::int32_t slot = handle & 0xffff;
    damageSources[slot] = nullptr;
    damageSourceIds->removeAt(std::uint32_t(slot));
    --damageSourceCount;
    // Drops the shot or retry still queued for this handle. Follow-ups (3) name the source as
    // parent instead and are dropped when they fall due and find no parent.
    for (PendingDamageSource& p : pendingDamageSources)
        if (p.what != 0 && p.what != 3 && p.handle == handle) p.what = 0;
    // The object was built inside a pool block, so its destructor is called by hand and the block
    // is handed back separately.
    source->~BattleDamageSource();
    if (!freeBattleDamageSourceBlock(source)) plat::os::fatal("BattleMain::removeDamageSource: a block outside the pool");
}

// Returns the new handle when the row has no delay, 0 when the follow-up was queued, and -1 when
// it was refused or no entry was free. A caller must not read 0 as proof that the source exists.
std::int32_t BattleMain::queueFollowUpDamageSource(std::int32_t parentHandle, std::int32_t target,
                                                   const FixedName& label) {
    ThreadUtil::MutexExLock guard(&lock);
    BattleDamageSource* parent = sourceIn(*this, parentHandle);
    if (parent == nullptr || label.isEmpty()) return -1;
    db::BattleDamageSourceInfo row;
    if (!row.assign(label)) {
        char name[17];
        text16(label, name);
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "ダメージそーすラベル<%s>が見つかりません", name);
        return -1;
    }
    const std::int32_t delay = row.getDelay();
    if (delay <= 0) return createDamageSource(parent->owner, target, -1, label, parent->abilityLabel, 0, -1, nullptr,
                                              parentHandle);
    for (PendingDamageSource& p : pendingDamageSources)
        if (p.what == 0) {
            p = PendingDamageSource{};
            p.what = 3;
            p.parent = parentHandle;
            p.target = target;
            p.label = label;
            p.dueMs = battleTimeMs + BattleDamageSource::framesToMilliseconds(delay);
            // Keeps an unforced removal of the parent waiting until the follow-up is made or
            // cancelled. Each path that drops the entry while the parent lives must give this
            // back, or the parent is never freed that way.
            parent->reserveChildLink();
            return 0;
        }
    return -1;
}

void BattleMain::onDamageSourceFinished(std::int32_t handle) {
    // The AI and the camera read the end of a source from the battle's state; here it only
    // counts as finished.
    (void)handle;
}

// Between two characters of the player group or group 2 the battle's time scale does not count. At
// scale 0.5 such a pair gets 1.0, while any other pair, or a handle that does not resolve, gets
// 0.5.
float BattleMain::getMagicSpeedScale(std::int32_t target, std::int32_t owner) const {
    if (timeScale == 1.0f) return timeScale;
    const BattleChara* t = charaIn(*this, target);
    const BattleChara* o = charaIn(*this, owner);
    const auto friendly = [](const BattleChara* c) { return c->isPlayerGroup() || c->isGroup2(); };
    if (t != nullptr && o != nullptr && friendly(t) && friendly(o)) return 1.0f;
    return timeScale;
}

// Ends what one owner has running and waiting, in three passes: live sources, queued commands,
// then delayed follow-ups. match picks the test: 1 the flag mask or the row's mark, 2 and 3 the
// ability label, 4 the label; other values take all live sources of the owner.
void BattleMain::endDamageSourcesOf(std::int32_t ownerHandle, std::int32_t match, const FixedName& name,
                                    std::uint32_t mask) {
    ThreadUtil::MutexExLock guard(&lock);
    for (BattleObject* o = damageSourceList.first; o != nullptr;) {
        BattleObject* next = o->chainNext;  // removal unlinks o
        BattleDamageSource* s = o->asBattleDamageSource();
        if (s->owner == ownerHandle) {
            const bool matches = (match == 1 && ((s->flags & mask) != 0 || s->info.getRsvFlag1())) ||
                                 ((match == 2 || match == 3) && s->abilityLabel == name) ||
                                 (match == 4 && s->label == name) || match < 1 || match > 4;
            // Not forced, so a source with children or reservations is only marked and goes later.
            if (matches) removeDamageSource(s->handle(), false, false);
        }
        o = next;
    }
    // Queued creations for the owner: kinds 5 and 6 name it in op0's first word, kind 7 in its
    // third. A label without a row always matches; a command carries no flags or ability name,
    // so only the row's mark (1), the label rule (4) and the catch-all kinds match one with a row.
    auto queuedMatches = [&](const BattleCommand& c) {
        if (c.kind != 5 && c.kind != 6 && c.kind != 7) return false;
        if (c.operands[0].word(c.kind == 7 ? 2 : 0) != ownerHandle) return false;
        const FixedName label = c.operands[1].asName();
        db::BattleDamageSourceInfo row;
        if (!row.assign(label)) return true;
        if (match == 1) return row.getRsvFlag1();  // the row's mark ends it with its owner
        return match == 4 ? label == name : match < 1 || match > 4;
    };
    dropQueuedCommands(*this, queuedMatches);
    const auto launchHasEndMark = [](const FixedName& label) {
        db::BattleDamageSourceInfo row;
        return row.assign(label) && row.getRsvFlag1();
    };
    for (PendingDamageSource& p : pendingDamageSources) {
        if (p.what != 3) continue;
        BattleDamageSource* parent = sourceIn(*this, p.parent);
        // A follow-up whose parent is gone is left alone; updateDamageSources discards it when it
        // falls due.
        if (parent == nullptr || parent->owner != ownerHandle) continue;
        // Kinds 2 and 3 look at the parent's ability label and kind 4 at the follow-up's own
        // label. Kinds outside 1 to 4 go by the parent's flags here, so a mask of 0 leaves the
        // follow-up queued.
        const bool matches = (match == 2 || match == 3) ? parent->abilityLabel == name
                           : match == 4                 ? p.label == name
                           : match == 1 ? (parent->flags & mask) != 0 || launchHasEndMark(p.label)
                                        : (parent->flags & mask) != 0;
        if (!matches) continue;
        // Gives back what queueFollowUpDamageSource reserved, so that a parent waiting for it can
        // be freed by the next update.
        parent->releaseChildReservation();
        p.what = 0;
    }
}

void BattleMain::releaseDamageSourcesOf(std::int32_t source, std::int32_t match, const FixedName& name) {
    ThreadUtil::MutexExLock guard(&lock);
    // Kinds 2 and 4 compare a row's group mark and second name, which the sheet's columns do not
    // carry: no source matches them by its row (said once per call).
    if (match == 2 || match == 4)
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer,
                         "releaseDamageSourcesOf: the rows carry no %s; only queued labels without a row match",
                         match == 2 ? "group mark" : "second name");
    // A queued label without a row always matches; a running source always has its label.
    const auto labelMatches = [&](const FixedName& label, bool queued) {
        // Values outside 1 to 4 mean everything from this character, with or without a row.
        if (match < 1 || match > 4) return true;
        db::BattleDamageSourceInfo row;
        const bool hasRow = row.assign(label);
        if (queued && !hasRow) return true;
        if (match == 3) return label == name;
        return match == 1 && hasRow && row.getRsvFlag1();  // the row's mark ends it with its source
    };
    for (BattleObject* o = damageSourceList.first; o != nullptr;) {
        BattleObject* next = o->chainNext;  // a removal unlinks o
        BattleDamageSource* s = o->asBattleDamageSource();
        if (s->owner == source && labelMatches(s->label, false)) removeDamageSource(s->handle(), false, false);
        o = next;
    }
    // Kinds 5 and 6 name the source character in op0's first word, kind 7 in its third. A kind-7
    // command holds no reservation on the source it follows, so there is nothing to hand back.
    dropQueuedCommands(*this, [&](const BattleCommand& c) {
        // The word position depends on the kind, so the kind must be tested before the word is
        // read as a character handle.
        return (c.kind == 5 || c.kind == 6 || c.kind == 7) && c.operands[0].word(c.kind == 7 ? 2 : 0) == source &&
               labelMatches(c.operands[1].asName(), true);
    });
}

void BattleMain::requestEndOnCrack(std::int32_t chara) {
    ThreadUtil::MutexExLock guard(&lock);
    // The step to chainNext comes after the call, so requestEndOnCrack() on a source must not take
    // it out of the list. Sources already waiting for removal are skipped.
    for (BattleObject* o = damageSourceList.first; o != nullptr; o = o->chainNext) {
        BattleDamageSource* s = o->asBattleDamageSource();
        if (s->owner == chara && (s->flags & BattleDamageSource::kReleasePending) == 0) s->requestEndOnCrack();
    }
}

// Runs once per frame in a fixed order: queued entries, waiting removals, then the controls. A
// queued shot thus gets its scene object before the controls run in the same frame.
void BattleMain::updateDamageSources() {
    ThreadUtil::MutexExLock guard(&lock);
    for (PendingDamageSource& p : pendingDamageSources) {
        if (p.what == 1) {
            // Freed before the work is done, so the entry can be used again by whatever the work
            // queues.
            p.what = 0;
            BattleDamageSource* s = sourceIn(*this, p.handle);
            if (s != nullptr && !s->createSceneObjectAndShot()) removeDamageSource(p.handle, true, false);
        } else if (p.what == 2) {
            p.what = 0;
            BattleDamageSource* s = sourceIn(*this, p.handle);
            if (s == nullptr) continue;
            // The links were just tested under the lock, so the removal can be forced and will not
            // queue itself again.
            if (s->reservedLinks == 0 && s->childLinks == 0) removeDamageSource(p.handle, true, p.hit);
            else p.what = 2;  // still waiting
        } else if (p.what == 3 && battleTimeMs - p.dueMs >= 0) {
            // createDamageSource may reuse this very entry for the new source's shot while it
            // still holds p.label by reference, so it must be done with the label before it writes
            // the entry.
            p.what = 0;
            BattleDamageSource* parent = sourceIn(*this, p.parent);
            // With the parent gone there is no reservation to give back, and the follow-up is
            // dropped.
            if (parent == nullptr) continue;
            // The reservation turns into a real child link in the call below. No removal of the
            // parent is tried between the two, so it cannot slip away.
            parent->releaseChildReservation();
            createDamageSource(parent->owner, p.target, -1, p.label, parent->abilityLabel, 0, -1, nullptr, p.parent);
        }
    }
    // Waiting removals whose retry found no room in the pending list.
    for (BattleObject* o = damageSourceList.first; o != nullptr;) {
        BattleObject* next = o->chainNext;  // removal unlinks o
        const BattleDamageSource* s = o->asBattleDamageSource();
        // Also catches a marked source whose last link went away in the loop above.
        if ((s->flags & BattleDamageSource::kReleasePending) != 0 && s->childLinks == 0 && s->reservedLinks == 0)
            removeDamageSource(o->handle(), true, false);
        o = next;
    }
    // A control may remove its own source or make new ones: walk the handles as they stand.
    std::int32_t handles[kBattleDamageSourceCount];
    std::int32_t count = 0;
    for (BattleObject* o = damageSourceList.first; o != nullptr && count < kBattleDamageSourceCount; o = o->chainNext)
        handles[count++] = o->handle();
    // All sources finish phase 7 before one starts phase 11. Sources made by a control during this
    // walk are not in the array and first run on the next update.
    for (std::int32_t phase : {7, 11})
        for (std::int32_t i = 0; i < count; ++i) {
            // Looked up again in each phase, because an earlier control may have removed this
            // source. One that still waits for its scene object is skipped.
            BattleDamageSource* s = sourceIn(*this, handles[i]);
            if (s != nullptr && s->control() != nullptr && s->sceneObjectHandle != -1) s->control()->update(phase);
        }
}

// Ties a child to its parent and copies the owner values the parent got at its creation. Returns 0
// and changes nothing if either handle fails to resolve.
std::int32_t BattleMain::linkChildDamageSource(std::int32_t child, std::int32_t parentHandle) {
    BattleDamageSource* source = child == -1 ? nullptr : sourceIn(*this, child);
    BattleDamageSource* parent = sourceIn(*this, parentHandle);
    if (source == nullptr || parent == nullptr) return 0;
    // A parent without a scene object stands at the stage's matrix.
    Varn::Kiva::Engine::Math::Matrix44 m = stageMatrix;
    // Set again on failure because the call was given m to write into.
    if (parent->sceneObjectHandle != -1 && !battleServices().sceneMatrix(parent->sceneObjectHandle, -1, &m)) m = stageMatrix;
    source->setParent(parentHandle, m);
    // Counts the child, which makes an unforced removal of the parent wait for it.
    parent->addChildLink();
    // The four owner-state event kinds (1024..8192) and the settings a child inherits.
    constexpr std::uint32_t kCopied = BattleDamageSource::kOwnerStateMarks | BattleDamageSource::kOwnerFlag154;
    // The copied bits are cleared first, so one that is off in the parent ends up off in the
    // child: 0x1000 in the child and 0x400 in the parent give 0x400. The child's other flags stay.
    source->flags = (source->flags & ~kCopied) | (parent->flags & kCopied);
    source->ownerElement = parent->ownerElement;
    source->styleWord = parent->styleWord;
    source->abilityButton = parent->abilityButton;
    source->ownerSlot = parent->ownerSlot;
    source->attackValue = parent->attackValue;
    source->magicValue = parent->magicValue;
    source->bonusValue = parent->bonusValue;
    return 1;
}

}  // namespace vireo::battle
