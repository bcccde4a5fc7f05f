// BG animations of placed instances and the other requests on layout instances: plays and
// stops, visibility, touch plans and layout events run on the main thread through the main
// queue; reads (is-playing, motion ids, labels, the layout's index) run on the caller's thread.
#include <Kiva/Engine/Fw/FrameworkLogHook.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <app/common/scene/layout/VireoLayoutManager.h>
#include <util/lib_sys/DebugLog.h>

#include <new>

namespace vireo::scene {
namespace Fw = ::Varn::Kiva::Engine::Fw;
using Layout::VireoLayoutInstanceObject;

namespace {
constexpr std::uint32_t kRoleBgAnim = 27;
constexpr std::uint32_t kRoleBgLoad = 21;
constexpr std::int32_t kLogLevel = 3;
const char* const kUnknownLabel = "unknown";

using Word = DelegateQueue::Word;

// Lives on the stack of the function that asks for the animation, and only its address travels to
// the main thread. It must therefore have been run before that function returns, which is why it
// goes through callMainWork and not postMainWork.
struct BgAnimRequest {
    VireoLayoutInstanceObject* instance;
    std::uint32_t flags;
    SceneDataSheet::BgAnimArgument motion;
};

Word runRequestOnMain(Word request, Word, Word) {
    const auto* r = reinterpret_cast<const BgAnimRequest*>(request);
    return Word(SceneDataSheet::runBgAnimRequest(r->instance, r->flags, r->motion));
}

// With a node name only that node is switched, and without a check of its present state. Without
// one the whole instance is meant, and setVisible is called only when the state really changes.
Word visibleOnMain(Word instance, Word node, Word visible) {
    auto* target = reinterpret_cast<VireoLayoutInstanceObject*>(instance);
    const char* nodeName = reinterpret_cast<const char*>(node);
    if (nodeName != nullptr && nodeName[0] != '\0')
        target->setNodeVisible(nodeName, visible != 0);
    else if (target->isVisible() != (visible != 0))
        target->setVisible(visible != 0);
    return 0;
}

Word maskOnMain(Word instance, Word bit, Word) {
    // The whole mask is replaced, so one bit is set afterwards: bit 3 gives 8. Masking with 31
    // keeps the shift defined for any input; 35 also gives 8.
    reinterpret_cast<VireoLayoutInstanceObject*>(instance)->modelMask = 1u << (std::uint32_t(bit) & 31u);
    return 0;
}

Word touchPlanOnMain(Word sheet, Word instance, Word enabled) {
    reinterpret_cast<SceneDataSheet*>(sheet)->applyTouchPlan(
        reinterpret_cast<VireoLayoutInstanceObject*>(instance), enabled != 0);
    return 0;
}

// A queued motion blend; it lives in the main queue's work heap until its call frees it.
struct MotionBlendRequest {
    // The names are held by value, since the caller's strings may be gone when the main queue gets
    // to the request.
    SceneDataSheet* sheet;
    FixedName instance, motionA, motionB;
    std::int32_t value;
    float weight;
};
// The block must be freed with the same tag it was allocated with.
constexpr std::uintptr_t kBlendTag = 0x424C4E44;  // 'BLND'

Word blendOnMain(Word request, Word queue, Word) {
    auto* r = reinterpret_cast<MotionBlendRequest*>(request);
    r->sheet->blendInstanceMotions(r->instance.c_str(), r->motionA.c_str(), r->motionB.c_str(), r->value,
                                   r->weight);
    // The block goes back only after the blend, because the strings passed above point into it.
    reinterpret_cast<DelegateQueue*>(queue)->freeWork(r, kBlendTag);
    return 0;
}

Word eventOnMain(Word sheet, Word entry, Word context) {
    reinterpret_cast<SceneDataSheet*>(sheet)->deliverLayoutEvent(std::int32_t(entry),
                                                                 reinterpret_cast<void*>(context));
    return 0;
}
}  // namespace

// Resolves the instance and the motion on the caller's thread, so a wrong name is reported and
// answered with false at once; only the playing itself moves to the main thread. True means the
// request was handed over. Flags without kBgAnimPlay turn the same request into a stop.
bool SceneDataSheet::playBgAnim(const char* instance, const char* motion, std::uint32_t flags,
                                std::int32_t start) {
    VireoLayoutInstanceObject* target = findLayoutInstance(instance);
    if (target == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBgAnim,
                         "[ERROR][PlayBgAnim] \"%s\" が見つかりません", instance != nullptr ? instance : "");
        return false;
    }
    if (motion == nullptr || motion[0] == '\0') {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBgAnim,
                         "[ERROR][PlayBgAnim] \"%s\"(%s) が存在しません", "", lookupResourceLabel(""));
        return false;
    }
    const std::int32_t index = target->findBgMotion(motion);
    if (index < 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBgAnim,
                         "[ERROR][PlayBgAnim]インスタンス[%s]のアニメーション[%s]が見つかりません", instance,
                         motion);
        return false;
    }
    BgAnimRequest request{target, flags, {}};
    request.motion.index = index;
    // The start value counts only when neither kBgAnimCallerOptions nor kBgAnimAllOptions is set;
    // runBgAnimRequest uses 0 with those.
    request.motion.start = start;
    request.flags &= ~kBgAnimByRecord;  // a name always plays by index
    callMainWork(runRequestOnMain, Word(&request));
    return true;
}

// Takes the motion argument as it is: the index is not checked here, and kBgAnimByRecord survives,
// so this is the way to play or stop by record.
bool SceneDataSheet::playBgAnimByIndex(const char* instance, const BgAnimArgument& motion,
                                       std::uint32_t flags) {
    VireoLayoutInstanceObject* target = findLayoutInstance(instance);
    if (target == nullptr) {
        Fw::frameworkLogf(kLogLevel, "[ERROR][PlayBgAnim] \"%s\" が見つかりません\n",
                          instance != nullptr ? instance : "");
        return false;
    }
    BgAnimRequest request{target, flags, motion};
    callMainWork(runRequestOnMain, Word(&request));
    return true;
}

// Asks the instance directly on the caller's thread, without the main queue, so a play still
// waiting there is not seen yet. False stands for a stopped motion as well as for an unknown
// instance or motion; only the log tells them apart.
bool SceneDataSheet::isBgAnimPlaying(const char* instance, const char* motion) const {
    const VireoLayoutInstanceObject* target = findLayoutInstance(instance);
    if (target == nullptr) {
        Fw::frameworkLogf(kLogLevel, "[ERROR][PlayBgAnim] \"%s\" が見つかりません",
                          instance != nullptr ? instance : "");
        return false;
    }
    if (motion == nullptr || motion[0] == '\0') {
        Fw::frameworkLogf(kLogLevel, "[ERROR][PlayBgAnim] \"%s\"(%s) が存在しません", "",
                          lookupResourceLabel(""));
        return false;
    }
    const std::int32_t index = target->findBgMotion(motion);
    if (index < 0) {
        Fw::frameworkLogf(kLogLevel, "[ERROR][PlayBgAnim] \"%s\" が見つかりません。", motion);
        return false;
    }
    return target->isMotionPlaying(index);
}

bool SceneDataSheet::isBgAnimRecordPlaying(const char* instance, const void* record) const {
    const VireoLayoutInstanceObject* target = findLayoutInstance(instance);
    if (target == nullptr) {
        Fw::frameworkLogf(kLogLevel, "[ERROR][PlayBgAnim] \"%s\" が見つかりません",
                          instance != nullptr ? instance : "");
        return false;
    }
    return target->isMotionRecordPlaying(record);
}

// Runs on the main thread for both play functions. The instance is used without a null check, so
// callers must have found it first. A background that is not loaded yet is reported, but the
// request goes on.
std::int32_t SceneDataSheet::runBgAnimRequest(VireoLayoutInstanceObject* instance, std::uint32_t flags,
                                              const BgAnimArgument& motion) {
    if (!instance->isBgResourceLoaded())
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBgLoad,
                         "PlayBgAnimの対象BGの読み込みが間に合っていません。<%s>\n",
                         instance->getInstanceName());
    ::Varn::Kiva::Engine::Lay::Calyra::EnterLayoutCriticalSection();
    // The record is passed on only when the flag asks for it; otherwise the index alone picks the
    // motion.
    const void* record = (flags & kBgAnimByRecord) != 0 ? motion.record : nullptr;
    if ((flags & kBgAnimPlay) != 0) {
        VireoLayoutInstanceObject::MotionPlayOptions options{};
        // The order of the tests decides: the caller's two option bytes win over the all-options
        // flag, and both win over the default. For example, kBgAnimPlay with kBgAnimOptionByte1
        // and start 30 gives the bytes 1, 1, 0, 0 and start 30; adding kBgAnimAllOptions gives 1,
        // 1, 1, 0 and start 0.
        if ((flags & kBgAnimCallerOptions) != 0)
            options = {{motion.options[0], motion.options[1], 0, 1}, 0};
        else if ((flags & kBgAnimAllOptions) != 0)
            options = {{1, 1, 1, 0}, 0};
        else
            options = {{1, std::uint8_t((flags & kBgAnimOptionByte1) != 0 ? 1 : 0), 0, 0}, motion.start};
        instance->playMotion(motion.index, record, options);
    } else {
        // No return may be added between entering and leaving the critical section, or the layout
        // lock would stay held.
        instance->stopMotion(motion.index, record);
    }
    ::Varn::Kiva::Engine::Lay::Calyra::LeaveLayoutCriticalSection();
    return 0;
}

// The node string is passed as a bare pointer and read on the main thread, so it must stay valid
// until the call has run. An unknown instance is ignored without a report.
void SceneDataSheet::setInstanceVisible(const char* instance, const char* node, bool visible) {
    VireoLayoutInstanceObject* target = findLayoutInstance(instance);
    if (target == nullptr) return;
    callMainWork(visibleOnMain, Word(target), Word(node), visible ? 1 : 0);
}

void SceneDataSheet::setInstanceMaskBit(const char* instance, std::int32_t bit) {
    VireoLayoutInstanceObject* target = findLayoutInstance(instance);
    if (target == nullptr) return;
    callMainWork(maskOnMain, Word(target), Word(bit));
}

// Queues the blend and returns without waiting. The names are looked up only when the request
// runs, so an instance unknown now may still be found then, and one that has gone is skipped.
void SceneDataSheet::postMotionBlend(const FixedName& instance, const FixedName& motionA,
                                     const FixedName& motionB, std::int32_t value, float weight) {
    DelegateQueue* queue = getMainQueue();
    if (queue == nullptr) {
        debugPrintf("[SceneDataSheet] no main queue: the motion blend of <%s> is dropped\n",
                    instance.c_str());
        return;
    }
    void* block = queue->allocWork(sizeof(MotionBlendRequest), kBlendTag);
    if (block == nullptr) return;
    // The work heap hands out raw memory, so the request with its names is constructed in place.
    auto* request = new (block) MotionBlendRequest{this, instance, motionA, motionB, value, weight};
    // The queue travels with the request so that blendOnMain can give the block back to the heap
    // it came from.
    queue->postQueued(blendOnMain, nullptr, Word(request), Word(queue));
}

void SceneDataSheet::blendInstanceMotions(const char* instance, const char* motionA, const char* motionB,
                                          std::int32_t value, float weight) {
    if (vireoLayout == nullptr) return;
    VireoLayoutInstanceObject* target = findLayoutInstance(instance);
    if (target == nullptr) return;
    // A motion the layout does not know gets id 0, as does every motion when the layout has no
    // motion set. The blend is still called with that 0.
    auto idOf = [&](const char* motion) {
        auto it = vireoLayout->motionIds.find(motion != nullptr ? motion : "");
        return vireoLayout->hasMotionSet && it != vireoLayout->motionIds.end() ? it->second : 0;
    };
    target->blendMotions(idOf(motionA), idOf(motionB), value, weight);
}

// Answers 0 for a missing map, layout, motion set or name, the same value blendInstanceMotions
// uses for an unknown motion.
std::int32_t SceneDataSheet::getMotionId(const char* motion) const {
    if (!isMapLoaded() || vireoLayout == nullptr || !vireoLayout->hasMotionSet || motion == nullptr) return 0;
    auto it = vireoLayout->motionIds.find(motion);
    return it != vireoLayout->motionIds.end() ? it->second : 0;
}

// Only posts the change; applyTouchPlan makes it later on the main thread. Code that reads
// touchPlanEnabled right after this call may still see the old value.
void SceneDataSheet::setTouchPlanEnabled(VireoLayoutInstanceObject* instance, bool enabled) {
    if (!isMapLoaded() || instance == nullptr) return;
    postMainWork(touchPlanOnMain, Word(this), Word(instance), enabled ? 1 : 0);
}

void SceneDataSheet::setInstanceTouchPlan(const char* instance, bool enabled) {
    if (!isMapLoaded()) return;
    if (VireoLayoutInstanceObject* target = findLayoutInstance(instance))
        setTouchPlanEnabled(target, enabled);
}

void SceneDataSheet::applyTouchPlan(VireoLayoutInstanceObject* instance, bool enabled) {
    // The map is tested again because it may have been unloaded since the post. A repeated request
    // for the present state ends here, so the log shows real changes only.
    if (!isMapLoaded() || instance == nullptr || instance->touchPlanEnabled == enabled) return;
    instance->touchPlanEnabled = enabled;
    debugPrintf("[LAYOUTENABLE_TOUCH_PLAN] <%s / %s>\n", instance->getInstanceName(), enabled ? "ON" : "OFF");
}

// Works once for each time touchMarkPending is set; further calls return at once. Mode 0 makes
// enabled touch instances touchable and mode 1 takes that away. With another mode enabled
// instances keep their bit, yet the pending mark is still used up.
void SceneDataSheet::markTouchableInstances(std::int32_t mode) {
    if (!isMapLoaded() || !touchMarkPending) return;
    for (const auto& instance : layoutInstances) {
        if (!instance->isTouchKind()) continue;
        // A disabled instance loses the bit whatever the mode is.
        if (!instance->isEnabled())
            instance->touchWord &= ~VireoLayoutInstanceObject::kTouchable;
        else if (mode == 0)
            instance->touchWord |= VireoLayoutInstanceObject::kTouchable;
        else if (mode == 1)
            instance->touchWord &= ~VireoLayoutInstanceObject::kTouchable;
    }
    touchMarkPending = false;
}

// The name is turned into an index into the layout's event list here, and the index is what gets
// posted. The context is passed through untouched, so it must stay valid until the receiver has
// run on the main thread.
void SceneDataSheet::notifyLayoutEvent(const char* name, void* context) {
    if (!isMapLoaded() || vireoLayout == nullptr) return;
    const std::int32_t entry = vireoLayout->findEvent(name);
    if (entry < 0) return;
    postMainWork(eventOnMain, Word(this), Word(entry), Word(context));
}

void SceneDataSheet::deliverLayoutEvent(std::int32_t entry, void* context) {
    // The map may have gone between the post and its run.
    if (!isMapLoaded() || vireoLayout == nullptr || entry < 0 ||
        entry >= std::int32_t(vireoLayout->events.size()))
        return;
    const auto& receive = vireoLayout->events[std::size_t(entry)].receive;
    // An event may have no receiver; calling an empty function object would throw.
    if (receive) receive(context);
}

void SceneDataSheet::forEachLayoutInstance(void (*visitor)(VireoLayoutInstanceObject*, void*),
                                           void* user) const {
    if (vireoLayout == nullptr || visitor == nullptr) return;
    // The visitor runs on the caller's thread while the list is being walked, so it must not add
    // or remove layout instances.
    for (const auto& instance : layoutInstances) visitor(instance.get(), user);
}

// The result is never null and can go straight into a format string. A label that was found points
// into the layout's table, so it must not be kept beyond the layout or a change of that entry.
const char* SceneDataSheet::lookupResourceLabel(const char* text) const {
    if (vireoLayout == nullptr || vireoLayout->dataVersion <= 0 || vireoLayout->resourceLabels.empty() ||
        text == nullptr)
        return kUnknownLabel;
    auto it = vireoLayout->resourceLabels.find(text);
    return it != vireoLayout->resourceLabels.end() ? it->second.c_str() : kUnknownLabel;
}

std::int32_t SceneDataSheet::getLayoutDataVersion() const {
    return vireoLayout != nullptr ? vireoLayout->dataVersion : 0;
}

std::uint32_t SceneDataSheet::getLayoutDataHeaderWord() const {
    return vireoLayout != nullptr ? vireoLayout->headerWord : 0;
}

std::int32_t SceneDataSheet::getLayoutIndexCount() const {
    // Until the index is marked ready the count is 0, even if values are already stored.
    return vireoLayout != nullptr && vireoLayout->indexReady ? std::int32_t(vireoLayout->indexValues.size())
                                                             : 0;
}

// -1 stands for an index that is not ready and for an unknown id; a stored value of -1 would look
// the same.
std::int32_t SceneDataSheet::getLayoutIndexValue(std::int32_t id) const {
    if (vireoLayout == nullptr || !vireoLayout->indexReady) return -1;
    auto it = vireoLayout->indexValues.find(id);
    return it != vireoLayout->indexValues.end() ? it->second : -1;
}

}  // namespace vireo::scene
