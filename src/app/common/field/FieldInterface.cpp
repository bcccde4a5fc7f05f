/*
 * Holds the field's shared state: a root object with flags, counters and block bits under one spin
 * lock, and process-wide data such as the frame counter, request codes and applied owners that
 * exist without it. Creating the root also creates the object, player and camera managers, and
 * destroying it takes them down in reverse. Owner changes do not take effect when notified; they
 * wait in the root queue until it runs. Whether the player may act is computed on demand from the
 * counters and blocks.
 */
#include "FieldInterface.h"

#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldCameraController.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/MessageManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DelegateQueue.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace vireo::field {
namespace {

std::atomic<std::uint32_t> gFrameCounter{0};
std::atomic<std::int32_t> gAppliedOwners[kFieldCharaCount];

DelegateQueue::Word applyOwnerChange(DelegateQueue::Word index, DelegateQueue::Word newOwner,
                                     DelegateQueue::Word) {
    const auto i = static_cast<std::int32_t>(index);
    // Runs when the queue is drained. The upper bound is checked here because notifyOwnerChange
    // turns away only negative indices.
    if (i >= 0 && i < kFieldCharaCount) gAppliedOwners[i].store(static_cast<std::int32_t>(newOwner));
    return 0;
}

}  // namespace

namespace {
std::atomic_flag gMapChangeSpin = ATOMIC_FLAG_INIT;
std::int32_t gMapChangeCounter = 0;
}  // namespace

void FieldInterface::changeMapChangeCounter(std::int32_t delta) {
    // Busy-waits; the section it guards is a few instructions long. The lock makes the add and the
    // clamp one step, which an atomic add alone would not.
    while (gMapChangeSpin.test_and_set(std::memory_order_acquire)) {
    }
    const std::int32_t value = gMapChangeCounter + delta;
    // Held within 0 to 1024: 1020 + 10 stores 1024, and 0 - 1 stores 0, so a surplus decrement is
    // not carried over to the next increment.
    gMapChangeCounter = value < 0 ? 0 : value > 1024 ? 1024 : value;
    gMapChangeSpin.clear(std::memory_order_release);
}

std::int32_t FieldInterface::getMapChangeCounter() {
    while (gMapChangeSpin.test_and_set(std::memory_order_acquire)) {
    }
    const std::int32_t value = gMapChangeCounter;
    gMapChangeSpin.clear(std::memory_order_release);
    return value;
}

std::uint32_t FieldInterface::getFrameCounter() {
    return gFrameCounter.load();
}

// Unsigned, so it wraps to 0 after 4294967295.
void FieldInterface::advanceFrameCounter() { gFrameCounter.fetch_add(1); }

DelegateQueue* FieldInterface::rootQueue() {
    // Built on the first call and not deleted here, so it outlives the root and can take posts
    // before create and after destroy.
    static DelegateQueue* queue = [] {
        auto* q = new DelegateQueue(nullptr, 4096);
        q->setAlive(true);
        return q;
    }();
    return queue;
}

void FieldInterface::notifyOwnerChange(std::int32_t fieldIndex, std::int32_t newOwner,
                                       std::int32_t oldOwner) {
    // An unchanged owner posts nothing.
    if (fieldIndex < 0 || newOwner == oldOwner) return;
    rootQueue()->postQueued(applyOwnerChange, nullptr, static_cast<DelegateQueue::Word>(fieldIndex),
                            static_cast<DelegateQueue::Word>(newOwner),
                            static_cast<DelegateQueue::Word>(oldOwner));
}

std::int32_t FieldInterface::getAppliedOwner(std::int32_t fieldIndex) {
    if (fieldIndex < 0 || fieldIndex >= kFieldCharaCount) return 0;
    // The owner as of the last queue run; a change still waiting in the queue does not show yet.
    return gAppliedOwners[fieldIndex].load();
}


namespace {
std::mutex gRequestCodeLock;
std::int32_t gRequestCodes[FieldInterface::kRequestCodes];
std::int32_t gRequestCodeCount = 0;
}  // namespace

bool FieldInterface::pushFieldRequestCode(std::int32_t code) {
    std::lock_guard<std::mutex> guard(gRequestCodeLock);
    // A full list refuses the new code and keeps the earlier ones; the caller learns of it by the
    // false result.
    if (gRequestCodeCount >= kRequestCodes) return false;
    gRequestCodes[gRequestCodeCount++] = code;
    return true;
}

std::int32_t FieldInterface::takeFieldRequestCodes(std::int32_t* out) {
    std::lock_guard<std::mutex> guard(gRequestCodeLock);
    const std::int32_t n = gRequestCodeCount;
    // Copies in push order. The caller's array must have room for kRequestCodes entries, as no
    // size is passed.
    for (std::int32_t i = 0; i < n; ++i) out[i] = gRequestCodes[i];
    // Emptied under the same lock as the copy, so a code pushed by another thread is neither lost
    // nor taken twice.
    gRequestCodeCount = 0;
    return n;
}

namespace {
std::atomic<FieldInterface*> gRoot{nullptr};
}

FieldInterface::FieldInterface() : messages_(new MessageManager()) {}

// The root owns its message manager, made in the constructor.
FieldInterface::~FieldInterface() { delete messages_; }

FieldInterface* FieldInterface::getInstance() { return gRoot.load(); }

FieldInterface* FieldInterface::create() {
    if (FieldInterface* root = gRoot.load()) return root;
    auto* root = new FieldInterface();
    FieldObjectManager::create();
    PlayerController::create();
    FieldCameraController::create();
    // Published last, so getInstance does not hand out the root before the three managers are
    // created. While their create calls run, it still returns null.
    gRoot.store(root);
    return root;
}

void FieldInterface::destroy() {
    // Taken out of the slot before the teardown: readers get null from here on, and a second
    // destroy finds nothing to do.
    FieldInterface* root = gRoot.exchange(nullptr);
    if (!root) return;
    FieldCameraController::destroy();
    PlayerController::destroy();
    FieldObjectManager::destroy();
    delete root;
}

void FieldInterface::resetField() {
    // Without a current data sheet the parameters keep their present values.
    if (scene::getCurrentDataSheet() != nullptr) FieldObjectManager::loadGlobalParams();
}

// The queue itself outlives the root, so the root's presence decides whether callers get it.
DelegateQueue* FieldInterface::getDelegateQueue() { return gRoot.load() ? rootQueue() : nullptr; }

void FieldInterface::lock() const {
    // Not recursive: a method that holds the lock and calls another locking method would spin
    // forever. The methods below therefore read and write the fields directly.
    while (spin_.test_and_set(std::memory_order_acquire)) {
    }
}

void FieldInterface::unlock() const { spin_.clear(std::memory_order_release); }

void FieldInterface::setFlag(std::int32_t bit, bool value) {
    // Bits come from scripts: one past the words would write outside them.
    if (bit < 0 || bit >= kFlagWords * 32) {
        debugPrintf("[Field] flag bit %d is past the field's flag words\n", bit);
        return;
    }
    // Bit 37 is bit 5 of word 1: 37 / 32 is 1 and the mask is 0x20.
    const std::uint32_t mask = 1u << (bit % 32);
    lock();
    flags_[bit / 32] = value ? flags_[bit / 32] | mask : flags_[bit / 32] & ~mask;
    unlock();
}

bool FieldInterface::getFlag(std::int32_t bit) const {
    // An out-of-range bit reads as off, without the message setFlag prints.
    if (bit < 0 || bit >= kFlagWords * 32) return false;
    lock();
    const bool on = (flags_[bit / 32] >> (bit % 32)) & 1u;
    unlock();
    return on;
}

void FieldInterface::addRunCounter(std::int32_t delta) {
    lock();
    // No limit on this path, so the counter can pass 1 here; the next changeOperationCounter or
    // setOperationCounter caps it again.
    runCounter_ += delta;
    unlock();
}

void FieldInterface::changeOperationCounter(std::int32_t delta) {
    lock();
    // Capped at 1 but with no floor, so blocks add up: from 1, two calls with -1 give -1, and it
    // takes two calls with +1 to be back at 1. Extra +1 calls at 1 are not saved up.
    runCounter_ = std::min(runCounter_ + delta, 1);
    unlock();
}

void FieldInterface::setOperationCounter(std::int32_t value) {
    lock();
    // Same cap; a negative value is stored as given and needs as many more increments to rise
    // above 0.
    runCounter_ = std::min(value, 1);
    unlock();
}

void FieldInterface::changePartyAiCounter(std::int32_t delta) {
    lock();
    // Follows the operation counter's rule: at most 1, with no lower limit.
    partyAiCounter_ = std::min(partyAiCounter_ + delta, 1);
    unlock();
}

void FieldInterface::setPartyAiCounter(std::int32_t value) {
    lock();
    partyAiCounter_ = std::min(value, 1);
    unlock();
}

void FieldInterface::changeMarkerDisplayCounter(std::int32_t delta) {
    lock();
    markerDisplayCounter_ = std::min(markerDisplayCounter_ + delta, 1);
    unlock();
}

bool FieldInterface::isMarkerDisplayOn() const {
    lock();
    // Zero and negative both mean off, so one +1 may not be enough after several -1 calls.
    const bool on = markerDisplayCounter_ > 0;
    unlock();
    return on;
}

std::int32_t FieldInterface::partyAiCounter() const {
    lock();
    const std::int32_t value = partyAiCounter_;
    unlock();
    return value;
}

void FieldInterface::notifyMenuClosed() {
    lock();
    ++menuClosedCount_;
    unlock();
}

void FieldInterface::setMenuPause(bool on) {
    lock();
    menuPause_ = on;
    unlock();
}

bool FieldInterface::menuPause() const {
    lock();
    const bool on = menuPause_;
    unlock();
    return on;
}

std::uint32_t FieldInterface::menuClosedCount() const {
    lock();
    const std::uint32_t value = menuClosedCount_;
    unlock();
    return value;
}

std::int32_t FieldInterface::getRunCounter() const {
    lock();
    const std::int32_t value = runCounter_;
    unlock();
    return value;
}

std::uint32_t FieldInterface::runningTimeMs() const {
    lock();
    const std::uint32_t value = runningTime_;
    unlock();
    return value;
}

void FieldInterface::addDisableCounter(std::int32_t delta) {
    lock();
    // The reverse of the counters above: a floor at 0 and no cap. Two disables need two releases,
    // while a release at 0 is dropped and does not cancel a later disable.
    disableCounter_ = disableCounter_ + delta < 0 ? 0 : disableCounter_ + delta;
    unlock();
}

std::int32_t FieldInterface::getDisableCounter() const {
    lock();
    const std::int32_t value = disableCounter_;
    unlock();
    return value;
}

void FieldInterface::setBlockFlag(std::int32_t which, bool on) {
    // Two flags exist, 0 and 1, and other numbers are ignored. Flag 0 is also rewritten by
    // setOperationBlock.
    if (which < 0 || which > 1) return;
    lock();
    blockFlags_[which] = on;
    unlock();
}

void FieldInterface::setOperationBlock(std::int32_t bit, bool on) {
    if (bit < 0 || bit >= 32) return;
    const std::uint32_t mask = 1u << bit;
    lock();
    operationBlockBits_ = on ? operationBlockBits_ | mask : operationBlockBits_ & ~mask;
    // Flag 0 is on while at least one bit remains. With bits 0 and 3 set (0x9), clearing bit 0
    // leaves 0x8 and the block holds. A value put there by setBlockFlag(0) lasts until the next
    // call here.
    blockFlags_[0] = operationBlockBits_ != 0;
    unlock();
}

std::uint32_t FieldInterface::operationBlockBits() const {
    lock();
    const std::uint32_t bits = operationBlockBits_;
    unlock();
    return bits;
}

void FieldInterface::setModeWord(std::uint32_t word) {
    lock();
    modeWord_ = word;
    unlock();
}

std::uint32_t FieldInterface::getModeWord() const {
    lock();
    const std::uint32_t value = modeWord_;
    unlock();
    return value;
}

void FieldInterface::setStateBit(std::int32_t bit, bool on) {
    if (bit < 0 || bit >= 64) return;
    const std::uint32_t mask = 1u << (bit % 32);
    lock();
    // Two words hold the 64 bits: bit 40 is bit 8 of word 1.
    stateWords_[bit / 32] = on ? stateWords_[bit / 32] | mask : stateWords_[bit / 32] & ~mask;
    unlock();
}

bool FieldInterface::getStateBit(std::int32_t bit) const {
    if (bit < 0 || bit >= 64) return false;
    lock();
    const bool on = (stateWords_[bit / 32] >> (bit % 32)) & 1u;
    unlock();
    return on;
}

std::uint32_t FieldInterface::stateWord() const {
    lock();
    // Bits 0 to 31 only; the upper 32 are reached through getStateBit.
    const std::uint32_t word = stateWords_[0];
    unlock();
    return word;
}

bool FieldInterface::playerOperationAllowed() const {
    lock();
    // The conditions are read under one lock, so they belong to the same moment. Each can veto
    // alone: a positive run counter does not help while a block flag, a disable count or the mode
    // bit is set.
    const bool allowed = runCounter_ > 0 && !blockFlags_[0] && disableCounter_ == 0 && !blockFlags_[1] &&
                         (modeWord_ & kModePlayerBlocked) == 0;
    unlock();
    return allowed;
}

bool FieldInterface::runStartup(StartupContext& context) {
    // The caller gets the step's own result. With no startup object the call reports ready and
    // returns true, and a repeated call notifies the listener again.
    if (startup_) return startup_->step(context);
    // No steps to run: the field is ready at once.
    if (context.listener) context.listener->onInitialized();
    return true;
}

namespace api {
void ActivateFieldChara(std::int32_t fieldIndex, std::uint32_t) {
    if (!SetFieldCharaEnabled(fieldIndex, true)) return;
    // Re-placing goes through the field object's own placement, which is not built yet.
    sayAbsentOnce("the field objects' placement");
}

bool SetFieldCharaEnabled(std::int32_t fieldIndex, bool on) {
    if (fieldIndex < 0 || fieldIndex >= kFieldCharaCount) return false;
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    const FieldObject* object = objects ? objects->getObject(fieldIndex) : nullptr;
    // False means nothing was changed: no object manager, no object at that index, or an object
    // without a scene handle. ActivateFieldChara stops on it.
    if (!object || object->sceneHandle == -1) return false;
    // The scene object's active flag: an actor's collision body follows it, so a character
    // left inactive is never stood on the ground nor moved with collision.
    scene::api::SetObjectActive(object->sceneHandle, on);
    return true;
}
}  // namespace api

namespace testing {
void setFrameCounter(std::uint32_t value) {
    gFrameCounter.store(value);
}
void resetFieldRoot() {
    DelegateQueue* queue = FieldInterface::rootQueue();
    // Drained before the owners are zeroed; a change still queued would otherwise be applied later
    // and bring an old owner back.
    queue->run();
    for (auto& owner : gAppliedOwners) owner.store(0);
    FieldObjectManager::rebindAppearanceObject(-1);
}
}  // namespace testing

}  // namespace vireo::field
