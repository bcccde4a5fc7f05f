// The effect API's play functions and the request-flag mapping.
#include "EffectApi.h"

#include "ActionEffectData.h"
#include "EffectApiLocal.h"
#include "EffectServices.h"
#include "ISimpleEffectListener.h"

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstring>
#include <mutex>

namespace vireo::effect {

namespace Io = Varn::Kiva::Engine::Vfx::Common::Io;

namespace {

// Requests seen while there was no manager, for the tests of the callers; the newest are
// dropped past the cap, so plays before start-up cannot grow it without end.
std::mutex gPlayedLock;
std::vector<EffectCreateInfo> gPlayed;
constexpr std::size_t kPlayedCap = 256;
// Calls noted by playEffectAtPosition and recordStandIn, oldest first, until takeStandInCalls
// empties the list.
std::vector<testing::StandInCall> gStandInCalls;
constexpr std::size_t kStandInCap = 1024;
// While true, plays made without a manager answer handles counted up from gNextStandInHandle;
// while false they answer -1.
bool gStandInHandles = false;
std::int32_t gNextStandInHandle = 1;

// The creation word for whole-resource plays whose entry point takes none from its caller.
constexpr std::int32_t kWholeCreationWord = 128;

// Prints only while the error-log bit of debug option word 0 is set. Whole-resource plays pass -1
// as the leaf.
void logFailure(const FixedName& resource, std::int32_t leaf) {
    if (debugOptionWord(0) & kEffectCreateErrorLog)
        debugPrintf("create effect error! ResourceNode:%s LeafId:%d\n", resource.c_str(), leaf);
}

// Puts the low two bits of bits into effect flags 0x2000 and 0x4000, clearing both first so an
// older value cannot linger. For example 2 gives 0x4000, and 5 gives 0x2000 because its third bit
// is masked away.
void applyAbilityBits(SimpleEffect& e, std::int32_t bits) {
    e.clearFlags(0x6000);
    e.setFlags((static_cast<std::uint32_t>(bits) << 13) & 0x6000u);
}

// A slot that needs the actor's action value.
bool slotNeedsActionValue(std::int32_t slot) {
    // Slots outside these ranges, such as 0, 5 to 9 or 15 to 19, pass isValidSlot without a
    // question to the services.
    return (slot >= 1 && slot <= 4) || (slot >= 10 && slot <= 14) || (slot >= 20 && slot <= 24);
}

// Queues the bind rather than doing it here, so it must follow the creation command of the same
// handle. The target travels as two 16-bit halves: 0x00030012 becomes 0x12 in words[1] and 3 in
// words[2].
void queueBind(EffectManager& m, std::int32_t handle, std::int32_t target, std::int32_t slot) {
    EffectCommand* c = EffectManager::makeCommand(EffectManager::kCmdBind, handle);
    // The caller is not told: the effect stays registered and its handle is still returned, only
    // without a bind.
    if (!c) return;
    c->words[0] = 1;  // attach now
    c->words[1] = target & 0xFFFF;
    // The shift is done unsigned so the upper half arrives without sign bits; a target of -1 gives
    // 0xFFFF, not -1.
    c->words[2] = static_cast<std::int32_t>(static_cast<std::uint32_t>(target) >> 16);
    c->words[3] = slot;
    m.queue(c);
}

}  // namespace

namespace api_detail {

// Translates request bits into effect flags, one table row per bit. Request bit 0x1 has no row
// because the callers hand it to setTransform themselves. The callers hold the manager's lock.
void applyCreationFlags(EffectManager& m, SimpleEffect& e, std::int32_t handle, std::uint32_t flags) {
    static constexpr struct {
        std::uint32_t request, effect;
    } kMap[] = {{0x2, 0x800}, {0x4, 0x1}, {0x8, 0x20}, {0x10, 0x40}, {0x20, 0x80},
                {0x80, 0x100}, {0x200, 0x400}, {0x400, 0x1000}};
    // Rows add up: request flags 0x22 match the rows for 0x2 and 0x20 and set 0x800 and 0x80.
    for (const auto& row : kMap)
        if (flags & row.request) e.setFlags(row.effect);
    if (flags & 0x100) e.setSkipBindHold(true);
    // This bit becomes a command instead of a flag, so it waits in the queue behind the creation
    // command already there.
    if (flags & 0x40) queueWords(m, EffectManager::kCmdCulling, handle, 0);
}

// All four words are written, with 0 for those the caller leaves out. When no command can be made,
// nothing is queued and nothing is reported.
void queueWords(EffectManager& m, std::uint32_t id, std::int32_t handle, std::int32_t w0, std::int32_t w1,
                std::int32_t w2, std::int32_t w3) {
    EffectCommand* c = EffectManager::makeCommand(id, handle);
    if (!c) return;
    c->words[0] = w0;
    c->words[1] = w1;
    c->words[2] = w2;
    c->words[3] = w3;
    m.queue(c);
}

}  // namespace api_detail

using api_detail::Locked;

// The bound plays ask this before they add anything, so a refused slot leaves no effect or command
// behind.
bool isValidSlot(std::int32_t bindHandle, std::int32_t slot) {
    if (!slotNeedsActionValue(slot)) return true;
    if (effectServices().hasActorActionValue(bindHandle, slot)) return true;
    if (Io::Printer* printer = Io::Printer::GetInstance()) printer->Print(0, "isValidSlot error! slotId:%d\n", slot);
    return false;
}

// Registers the effect, then sets its transform and flags on the object at once, although the
// engine effect is only queued for creation. The lock is held throughout, so the pointer from
// findEffect stays good. playEffect and others call this with the lock already held, so the mutex
// must let one thread take it repeatedly.
std::int32_t playEffectAtPosition(const FixedName& resource, const Matrix44& matrix, std::int32_t category,
                                  ISimpleEffectListener* listener, std::uint32_t flags, std::int32_t creationWord) {
    Locked l;
    if (!l.manager) {
        // Recorded with the handle it answers (see testing::StandInCall).
        std::lock_guard<std::mutex> guard(gPlayedLock);
        const std::int32_t h = gStandInHandles ? gNextStandInHandle++ : -1;
        // A full list loses the record, but the caller still gets its handle.
        if (gStandInCalls.size() < kStandInCap) {
            testing::StandInCall record;
            record.call = "playEffectAtPosition";
            record.handle = h;
            record.values[0] = category;
            record.values[1] = creationWord;
            record.values[2] = std::int32_t(flags);
            record.resource = resource;
            gStandInCalls.push_back(record);
        }
        return h;
    }
    const std::int32_t h =
        l.manager->addSimpleEffect(resource, 1, category, listener, static_cast<std::uint32_t>(creationWord));
    // A failed add gives -1, for which findEffect answers null, so one test covers both cases.
    SimpleEffect* e = l.manager->findEffect(h);
    if (!e) {
        logFailure(resource, -1);
        return -1;
    }
    e->setTransform(matrix, (flags & 0x1) != 0);
    api_detail::applyCreationFlags(*l.manager, *e, h, flags);
    return h;
}

// Plays one leaf unbound, with mesh mask -1 and creation word 0. The priority is cut to its low
// eight bits, so 256 would arrive as 0. Without a manager it answers -1 and records nothing.
std::int32_t playLeafEffectAtPosition(const FixedName& resource, std::int32_t leaf, const Matrix44& matrix,
                                      std::int32_t category, ISimpleEffectListener* listener, std::uint32_t flags,
                                      std::int32_t priority, std::int32_t abilityBits) {
    Locked l;
    if (!l.manager) return -1;
    const std::int32_t h = l.manager->addSimpleEffectFromLeaf(resource, leaf, category, listener,
                                                              static_cast<std::uint8_t>(priority), -1, 0);
    SimpleEffect* e = l.manager->findEffect(h);
    if (!e) {
        logFailure(resource, leaf);
        return -1;
    }
    e->setTransform(matrix, (flags & 0x1) != 0);
    api_detail::applyCreationFlags(*l.manager, *e, h, flags);
    applyAbilityBits(*e, abilityBits);
    return h;
}

std::int32_t playLeafEffectBound(const FixedName& resource, std::int32_t leaf, const Matrix44& matrix,
                                 std::int32_t bindHandle, std::int32_t category, std::int32_t slot,
                                 ISimpleEffectListener* listener, std::uint32_t flags, std::int32_t priority,
                                 std::int32_t meshMask, std::int32_t creationWord, std::int32_t abilityBits) {
    Locked l;
    // The lock is taken before the slot is checked, so check, add and bind happen under one hold.
    if (!l.manager || !isValidSlot(bindHandle, slot)) return -1;
    const std::int32_t h = l.manager->addSimpleEffectFromLeaf(resource, leaf, category, listener,
                                                              static_cast<std::uint8_t>(priority), meshMask,
                                                              static_cast<std::uint32_t>(creationWord));
    SimpleEffect* e = l.manager->findEffect(h);
    if (!e) {
        logFailure(resource, leaf);
        return -1;
    }
    e->setTransform(matrix, (flags & 0x1) != 0);
    // Queued here so that the bind stands after the creation command and before the culling
    // command that applyCreationFlags may add.
    queueBind(*l.manager, h, bindHandle, slot);
    api_detail::applyCreationFlags(*l.manager, *e, h, flags);
    applyAbilityBits(*e, abilityBits);
    return h;
}

// Takes no matrix, request flags or ability bits, so there is nothing to set on the object and the
// handle alone is tested.
std::int32_t playLeafEffectOnSlot(const FixedName& resource, std::int32_t leaf, std::int32_t bindHandle,
                                  std::int32_t category, std::int32_t slot, ISimpleEffectListener* listener,
                                  std::int32_t priority, std::int32_t meshMask, std::int32_t creationWord) {
    Locked l;
    if (!l.manager || !isValidSlot(bindHandle, slot)) return -1;
    const std::int32_t h = l.manager->addSimpleEffectFromLeaf(resource, leaf, category, listener,
                                                              static_cast<std::uint8_t>(priority), meshMask,
                                                              static_cast<std::uint32_t>(creationWord));
    if (h == -1) {
        logFailure(resource, leaf);
        return -1;
    }
    queueBind(*l.manager, h, bindHandle, slot);
    return h;
}

// Chooses the play function from the request: a negative leafId plays the whole resource, a leaf
// with bindHandle -1 plays unbound, and any other leaf is bound to its slot. The whole-resource
// route reads neither slot, priority, mesh mask nor creation word. Afterwards an effect with a
// bind handle may be marked as slowed.
std::int32_t playEffect(const EffectCreateInfo& info) {
    Locked l;
    if (!l.manager) {
        std::lock_guard<std::mutex> guard(gPlayedLock);
        if (gPlayed.size() < kPlayedCap) gPlayed.push_back(info);
        return gStandInHandles ? gNextStandInHandle++ : -1;
    }
    std::int32_t h;
    if (info.leafId < 0) {
        h = playEffectAtPosition(info.resourceName, info.matrix, info.category, info.listener, info.flags,
                                 kWholeCreationWord);
    } else if (info.bindHandle == -1) {
        h = playLeafEffectAtPosition(info.resourceName, info.leafId, info.matrix, info.category, info.listener,
                                     info.flags, info.priority, info.abilityBits);
    } else {
        h = playLeafEffectBound(info.resourceName, info.leafId, info.matrix, info.bindHandle, info.category,
                                info.slot, info.listener, info.flags, info.priority, info.meshMask,
                                info.creationWord, info.abilityBits);
    }
    if (h == -1 || info.bindHandle == -1) return h;
    IEffectServices& services = effectServices();
    const std::int32_t specId = services.getActorCharaSpecId(info.bindHandle);
    if (specId == -1) return h;  // not an actor
    // Role 3 is slowed in any mode. In a nonzero manager mode, so is each actor whose id differs
    // from the battle player's: with player 12, actor 40 is slowed and actor 12 is not.
    bool slowed = services.getActorRoleNibble(info.bindHandle) == 3;
    if (!slowed && getEffectManagerMode() != 0) slowed = specId != services.getBattlePlayerCharaSpecId();
    if (slowed)
        if (SimpleEffect* e = l.manager->findEffect(h)) e->setFlags(kEffectFlagSlowed);
    return h;
}

std::int32_t playEffectByName(const char* resource, const Matrix44& matrix, std::int32_t category,
                              ISimpleEffectListener* listener, std::uint32_t flags) {
    char text[kEffectNameChars + 1] = {};
    // Copies at most kEffectNameChars characters; the extra zeroed one keeps a longer name
    // terminated. A null name plays as an empty one.
    if (resource) std::strncpy(text, resource, kEffectNameChars);
    return playEffectAtPosition(FixedName::fromText(text), matrix, category, listener, flags, kWholeCreationWord);
}

std::int32_t playBoundTextEffect(const FixedName& resource, std::int32_t bindHandle, const char* text) {
    // Held over both calls so that no other thread taking this lock gets between the play and its
    // bind.
    Locked l;
    Matrix44 identity;
    identity.setIdentity();
    const std::int32_t h = playEffectAtPosition(resource, identity, 6, nullptr, 0, kWholeCreationWord);
    if (h != -1) bindEffectWithText(h, bindHandle, text);
    return h;
}

// Registers an engine effect that already exists, so no creation command is queued. The category
// is set on it first.
std::int32_t registerActorEffect(EngineEffect* effect, EngineActor* actor, const FixedName& resource) {
    Locked l;
    if (!l.manager || !effect) return -1;
    setEffectCategory(6, effect);
    return l.manager->addSimpleEffectForActor(effect, actor, resource);
}

std::int32_t playActionEffect(const FixedName& name, std::int32_t category) {
    FixedName resource{}, second{};
    // If the lookup succeeds but leaves this at -1, playEffect takes the whole-resource route.
    std::int32_t leaf = -1;
    if (!resolveActionEffect(name, &resource, &leaf, &second) || resource.isEmpty()) return -1;
    EffectCreateInfo info;
    info.reset();
    info.resourceName = resource;
    info.leafId = leaf;
    info.bindHandle = -1;
    // 32 is request bit 0x20, which the flag table turns into effect flag 0x80.
    info.flags = 32;
    info.category = category;
    return playEffect(info);
}

namespace api_detail {
// Past the cap the new call is dropped and the older ones stay. The record's resource is left at
// its default.
void recordStandIn(const char* call, std::int32_t handle, std::int32_t a, std::int32_t b, std::int32_t c) {
    std::lock_guard<std::mutex> guard(gPlayedLock);
    if (gStandInCalls.size() >= kStandInCap) return;
    testing::StandInCall record;
    record.call = call;
    record.handle = handle;
    record.values[0] = a;
    record.values[1] = b;
    record.values[2] = c;
    gStandInCalls.push_back(record);
}
}  // namespace api_detail

namespace testing {
void setStandInHandles(bool on) {
    std::lock_guard<std::mutex> guard(gPlayedLock);
    gStandInHandles = on;
    // Numbering restarts at 1 on each call, whether switching on or off, so a test can expect
    // fixed handles.
    gNextStandInHandle = 1;
}

std::vector<StandInCall> takeStandInCalls() {
    std::lock_guard<std::mutex> guard(gPlayedLock);
    std::vector<StandInCall> taken;
    // The swap empties the shared list under the lock, so a second take returns only what came
    // later.
    taken.swap(gStandInCalls);
    return taken;
}

std::vector<EffectCreateInfo> takePlayedEffects() {
    std::lock_guard<std::mutex> guard(gPlayedLock);
    std::vector<EffectCreateInfo> taken;
    // Hands over the requests and leaves an empty list, which makes room under the cap again.
    taken.swap(gPlayed);
    return taken;
}
}  // namespace testing

}  // namespace vireo::effect
