/*
 * Answers questions about placed sounds by looking their names up in the world at call time, and
 * keeps the list of names waiting to be started. Loading a map block adds its names,
 * processPending() offers some of them per call, and a name leaves when its last recorded block
 * unloads or the list is cleared. Requesting or playing a sound does not remove its name, so a
 * culled sound can start again. Separate tables, indexed by the number in a name's last four
 * characters, hold blocked flags and tags.
 */
#include <app/common/sound/layout/LayoutProxy.h>

#include <app/common/sound/SoundReport.h>
#include <app/common/sound/layout/LayoutSoundHost.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo::sound::layout {

using Varn::Kiva::Engine::Math::Vector;

namespace {
constexpr std::uint32_t kRoleLayoutData = 38;
constexpr std::int32_t kFieldFlagHoldPlaced = 8;
}  // namespace

// Minus one marks a number without a tag; tagOf() gives the same answer for a number out of range.
LayoutProxy::LayoutProxy(IPlacedSoundWorld* world) : world_(world) { std::fill(tags_, tags_ + kNumbers, -1); }

LayoutProxy::~LayoutProxy() { clearPending(); }

// Reads digits from the start of the last four characters up to the first other character:
// "bell0012" gives 12, "bell1a23" gives 1, and "bell_012" gives -1 because its window starts with
// the underscore. Shorter names are read from their first character. The result is at most 9999,
// so callers still check it against kNumbers.
std::int32_t LayoutProxy::nameNumber(const FixedName& name) {
    const std::size_t length = strnlen(name.chars, FixedName::kMaxLength);
    const char* at = name.chars + (length > 4 ? length - 4 : 0);
    std::int32_t number = -1;
    for (const char* end = name.chars + length; at < end && *at >= '0' && *at <= '9'; ++at)
        number = (number < 0 ? 0 : number * 10) + (*at - '0');
    return number;
}

void LayoutProxy::setBlocked(std::int32_t number, bool blocked) {
    if (number >= 0 && number < kNumbers) flags_[number] = blocked ? 1 : 0;
}
bool LayoutProxy::isBlocked(std::int32_t number) const {
    return number >= 0 && number < kNumbers && flags_[number] != 0;
}
std::int32_t LayoutProxy::tagOf(std::int32_t number) const {
    return number >= 0 && number < kNumbers ? tags_[number] : -1;
}

std::int32_t LayoutProxy::pendingBlockCount(const FixedName& name) const {
    for (const PendingNode& node : pending_)
        if (node.name == name) return node.blockCount;
    return -1;
}

LayoutProxy::PendingNode* LayoutProxy::findPending_(const FixedName& name) {
    for (PendingNode& node : pending_)
        if (node.name == name) return &node;
    return nullptr;
}

PlacedInstance* LayoutProxy::findInstance(const FixedName& name) { return world_->findInstance(name); }

FixedName LayoutProxy::getResourceName(const FixedName& name) {
    PlacedInstance* instance = world_->findInstance(name);
    if (instance == nullptr) return FixedName{};
    const FixedName resource = world_->resourceName(instance);
    return FixedName::fromText(resource.chars, strnlen(resource.chars, FixedName::kMaxLength));
}

void LayoutProxy::obstruction_(const FixedName& name, std::int32_t operation) {
    PlacedInstance* instance = world_->findInstance(name);
    if (instance == nullptr || !world_->obstruction(instance, operation))
        VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: 指定した音障壁インスタンスは存在しない[%s]", name.c_str());
}
void LayoutProxy::activateObstructionA(const FixedName& name) { obstruction_(name, 31); }
void LayoutProxy::activateObstructionB(const FixedName& name) { obstruction_(name, 32); }

// Decides by object flags, schedule and kind whether a sound can be heard from the position. The
// controller uses it both to admit a waiting sound and to keep a playing one, so a false here also
// stops a running sound.
bool LayoutProxy::isAudible_(const FixedName& name, PlacedInstance* instance, const Vector& position,
                             std::int32_t mask) {
    if (instance == nullptr || !world_->isReady(instance)) return false;
    // One bit shared by the mask and the object's flags is enough to silence it; a mask of 0
    // silences nothing.
    if ((world_->objectFlags(instance) & std::uint32_t(mask)) != 0) return false;
    // The schedule is asked only about names on the waiting list; others go straight to the test
    // by kind.
    if (findPending_(name) != nullptr && !scheduleAllowsStart(instance)) return false;
    const std::int32_t kind = world_->soundKind(instance);
    if (kind >= 1 && kind <= 7) return world_->distanceMeasure(instance, position) <= kAudibleDistance;
    if (kind == 8 || kind == 9 || kind == 11) return false;
    if (kind == 10) {
        // A sound blend box: the listener steers the blend; it is never started as a sound.
        world_->applySoundBlendAt(instance, position);
        return false;
    }
    // The kind comes from layout data: a bad one is told once and the sound stays silent.
    if (badKinds_.insert(name.c_str()).second)
        VIREO_SOUND_REPORT(kRoleSoundSide, "サウンド: 配置音[%s]の音オブジェクト種別 %d は扱えない", name.c_str(), kind);
    return false;
}

bool LayoutProxy::isAudibleByName(const FixedName& name, const Vector& position, std::int32_t mask) {
    return isAudible_(name, world_->findInstance(name), position, mask);
}

// Starts a sound as if it had already run for elapsedMs. False means it was not started, either
// because it cannot be or because its time is already over; in the latter case it is also stopped.
bool LayoutProxy::playPlaced(const FixedName& name, std::int32_t elapsedMs, std::int32_t playCount,
                             std::int32_t value) {
    if (!world_->hasLayoutManager()) {
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "サウンド: [%s]の再生時に、ILayoutManagerが取得出来ない", name.c_str());
        return false;
    }
    PlacedInstance* instance = world_->findInstance(name);
    if (instance == nullptr) return false;
    // A name without a number gives -1, which is never blocked.
    if (isBlocked(nameNumber(name))) return false;
    bool loops = false;
    float lengthSeconds = 0.0f;
    const bool hasObject = world_->soundObject(instance, &loops, &lengthSeconds);
    // A sound that loops, or has no sound object to give a length, has no end to count from. A
    // play count is therefore refused, and the start is made from the beginning.
    if (!hasObject || loops) {
        if (playCount != 0) {
            VIREO_SOUND_REPORT(kRoleSoundSide,
                               "サウンド: [%s]は再生回数指定する設定になっています。データでループにしないでください！",
                               name.c_str());
            return false;
        }
        elapsedMs = 0;
    } else {
        // Seconds to whole milliseconds, rounded: 0.75 becomes 750.
        const std::int32_t length = std::int32_t(std::lround(double(lengthSeconds) * 1000.0));
        if (length == 0) VIREO_SOUND_REPORT(kRoleSoundSide, "サウンド: [%s]の再生時間が0になってる。", name.c_str());
        if (playCount == 0) {
            // With a play count of 0 the sound runs once, so an elapsed time beyond its length
            // means it is over. Equal times still start it.
            if (length < elapsedMs) {
                stopPlaced(name, 0);
                return false;
            }
        } else if (length == 0) {
            // Nothing to skip: a sound without length starts at its beginning.
            elapsedMs = 0;
        } else if (playCount > 0) {
            // Skip the repetitions already over; when none is left the sound is over too.
            while (length < elapsedMs) {
                elapsedMs -= length;
                if (--playCount == 0) {
                    stopPlaced(name, 0);
                    return false;
                }
            }
        }
    }
    world_->play(instance, value, 1.0f, elapsedMs, playCount);
    return true;
}

void LayoutProxy::stopPlaced(const FixedName& name, std::int32_t fade) {
    PlacedInstance* instance = world_->findInstance(name);
    if (instance == nullptr) return;
    // A sound index of -1 means there is nothing to stop, so only a failed stop of an existing
    // sound is reported.
    if (world_->soundIndex(instance) != -1 && !world_->stop(instance, fade))
        VIREO_SOUND_REPORT(kRoleSoundPlanner,
                           "サウンド: Layに[%s]音が存在しないため、停止出来ない。読み込みを失敗していないかチェックしてください",
                           name.c_str());
}

// Looks at no more than kPendingPerCall names, and at none twice in one call. A longer list is
// covered over several calls, which bounds the work of one update.
void LayoutProxy::processPending(IOperator& op, const Vector& position, std::int32_t mask, const FixedName&, bool) {
    const std::int32_t n = std::min<std::int32_t>(std::int32_t(pending_.size()), kPendingPerCall);
    for (std::int32_t i = 0; i < n; ++i) {
        const FixedName name = pending_.front().name;
        PlacedInstance* instance = world_->findInstance(name);
        // The pointer test must come first, as the calls after it use the instance. The audibility
        // test comes last, so its distance measure is spent only on names that passed the rest.
        if (instance != nullptr && world_->isReady(instance) && op.isNew(name) &&
            !fieldStateFlag(kFieldFlagHoldPlaced) && scheduleAllowsStart(instance) &&
            isAudible_(name, instance, position, mask))
            op.request(name);
        // The node moves to the back whether it was requested or not, so the next call goes on
        // with names not yet seen. splice() relinks the node without copying it.
        pending_.splice(pending_.end(), pending_, pending_.begin());
    }
}

void LayoutProxy::setExternalControlCallback(Varn::Kiva::Engine::Sd::Layout::ISoundExtCtrlCallback* callback) {
    world_->setExternalControlCallback(callback);
}

void LayoutProxy::setExternalValue(float value) { world_->setExternalValue(value); }

// Enters the block's sound names in the waiting list. A name already there gets the block added to
// its node if missing, so one sound shared by several blocks has one node and waits until the last
// of them is gone.
void LayoutProxy::onBlockLoaded(std::int32_t map, std::int32_t block) {
    FixedName names[kBlockColumns];
    const std::int32_t count = world_->blockSoundNames(map, block, names, kBlockColumns);
    for (std::int32_t i = 0; i < std::min(count, kBlockColumns); ++i) {
        const FixedName& name = names[i];
        // The first empty name ends the block's list.
        if (name.isEmpty()) break;
        PendingNode* node = findPending_(name);
        if (node != nullptr && std::find(node->blocks, node->blocks + node->blockCount, block) ==
                                   node->blocks + node->blockCount) {
            if (node->blockCount == kBlocksPerNode)
                VIREO_SOUND_REPORT(kRoleSoundSide, "ブロックごとのSEの管理が、オーバーフローを起こします。");
            else
                node->blocks[node->blockCount++] = block;
        }
        PlacedInstance* instance = world_->findInstance(name);
        if (instance == nullptr) {
            VIREO_SOUND_REPORT(kRoleLayoutData, "なんかずれてる。レイアウトツールで全セクションコンバートしてみてください。");
            continue;
        }
        // Checked for names already waiting too, so loading another block does not register a
        // sound twice.
        if (!scheduleKnows(name, instance)) scheduleRegister(name, instance);
        if (node == nullptr) {
            PendingNode fresh{};
            fresh.map = map;
            fresh.blocks[0] = block;
            fresh.blockCount = 1;
            fresh.name = name;
            pending_.push_back(fresh);
        }
    }
}

// Takes the block out of the nodes of this map and drops a node only when no block is left. With
// blocks 3, 5, 7, unloading 5 leaves 3, 7 and the name keeps waiting.
void LayoutProxy::onBlockUnloaded(std::int32_t map, std::int32_t block) {
    for (auto it = pending_.begin(); it != pending_.end();) {
        PendingNode& node = *it;
        std::int32_t* end = node.blocks + node.blockCount;
        std::int32_t* at = node.map == map ? std::find(node.blocks, end, block) : end;
        if (at == end) {
            ++it;
            continue;
        }
        std::copy(at + 1, end, at);
        if (--node.blockCount > 0) {
            ++it;
            continue;
        }
        // Must come before the erase, since the name lives in the node.
        scheduleUnregister(node.name);
        it = pending_.erase(it);
    }
}

void LayoutProxy::clearPending() {
    std::fill(flags_, flags_ + kNumbers, std::uint8_t(0));
    std::fill(tags_, tags_ + kNumbers, -1);
    pending_.clear();
}

void LayoutProxy::setTag(const FixedName& name, std::int32_t tag) {
    const std::int32_t number = nameNumber(name);
    // A name without a number in range is ignored.
    if (number >= 0 && number < kNumbers) tags_[number] = tag;
}

void LayoutProxy::clearTag(std::int32_t tag) {
    for (std::int32_t n = 0; n < kNumbers; ++n)
        if (tags_[n] == tag) flags_[n] = 0;
}

}  // namespace vireo::sound::layout
