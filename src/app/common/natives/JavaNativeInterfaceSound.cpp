/*
 * Carries script calls for music, sound effects, buses, layout sounds and sound sessions to the
 * sound and field managers. Arguments are popped last first, and a row with an answer pushes it.
 * The actor-sound rows do not play at once: they copy their arguments into a block from the main
 * delegate queue and post a function that does the work there and gives the block back. The other
 * rows call their manager directly. Where the field manager, the sound interface or the queue is
 * absent, the request is dropped after its arguments have been popped.
 */
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <app/common/field/FieldBGMBattleManager.h>
#include <app/common/field/FieldBGMPriorityManager.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/natives/JavaNativeInterfaceSound.h>
#include <app/common/natives/JavaNativeInterfaceWindowLocal.h>
#include <app/common/natives/NativeSupport.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/sound/BgmManager.h>
#include <app/common/sound/BusManager.h>
#include <app/common/sound/SoundInterface.h>
#include <app/common/sound/SoundModule.h>
#include <app/common/sound/driver/SoundService.h>
#include <app/common/sound/java/SessionRecord.h>
#include <app/common/sound/java/SoundProxy.h>
#include <app/common/sound/layout/LayoutController.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DelegateQueue.h>

#include <cstring>
#include <string>

namespace vireo::lang::java::natives {

namespace {

using window::popBool;
using window::popFloat;
using window::popInt;
using window::popName;
using window::popText;
using window::pushBool;

// Passed with each debug error reported here.
constexpr std::uint32_t kRoleSound = 37;
// Every bus row acts on the scripts' own volume and mute layer.
constexpr std::int32_t kScriptLayer = 3;

// Built on the first call and kept for the rest of the program, so the reference handed out stays
// valid.
const FixedName& resident() {
    static const FixedName name = FixedName::fromText("resident");
    return name;
}

// A position argument as a vector with w = 1; false for a null reference.
bool popPosition(VmContext* c, float out[4]) {
    const VmSlot s = popSlot(c);
    // The slot is already popped at this point, so the stack is right for null too; out is then
    // left unwritten and must not be read.
    if (s.value == 0) return false;
    readVector3(out, s);
    out[3] = 1.0f;
    return true;
}

// --- music ---

void playBgm(VmContext* c) {
    const float fade = popFloat(c);
    const FixedName name = popName(c);
    // The handle goes at once; the music plays on.
    sound::BgmManager::getInstance()->play(name, fade, 0.0f, 1);
}
// Takes its two arguments off the stack and does nothing else, so scripts that call it keep
// running.
void discardedRequest(VmContext* c) {
    popSlot(c);
    popSlot(c);
}
void stopBgm(VmContext* c) {
    // The fade is popped in a statement of its own: C++ does not fix the order in which call
    // arguments are evaluated, so two pops inside one call could take the slots the wrong way
    // round.
    const float fade = popFloat(c);
    sound::BgmManager::getInstance()->stop(popName(c), fade);
}
template <const char* Message>
void refuseBattleBgm(VmContext* c) {
    // Both arguments are dropped and the request is only answered with a message; no music is
    // touched.
    popSlot(c);
    popSlot(c);
    debugPrintf("%s", Message);
}
// The three messages say that battle music is accepted only from a cinema or the BGM manager. They
// are named arrays because a string literal cannot itself be a template argument.
constexpr char kPlayBgmBattle[] =
    "playBgmBattle:バトル曲の操作はシネマからかBGMマネージャからのみ受け付ける\n";
constexpr char kLazyPlayBgmBattle[] =
    "lazyPlayBgmBattle:バトル曲の操作はシネマからかBGMマネージャからのみ受け付ける\n";
constexpr char kStopBgmBattle[] =
    "stopBgmBattle:バトル曲の操作はシネマからかBGMマネージャからのみ受け付ける\n";

// May answer null, so each caller tests it and drops its request when there is no field manager.
field::FieldObjectManager* fieldMusic() {
    return field::FieldObjectManager::getInstance();
}

void playFieldBgm(VmContext* c) {
    const float fade = popFloat(c);
    const FixedName name = popName(c);
    if (field::FieldObjectManager* m = fieldMusic()) m->bgmPriority().requestPlay(name, fade, fade, 1);
}
// Stops whatever the layer has active: the layer is asked for its current request, and that name
// goes back to requestStop for the same layer. The callers pass the constants 1 and 2, which index
// m_layers directly.
void stopFieldBgmOfLayer(float fade, std::int32_t layer) {
    field::FieldObjectManager* m = fieldMusic();
    if (!m) return;
    field::FieldBGMPriorityManager& priority = m->bgmPriority();
    const FixedName active = priority.m_layers[layer].getActiveRequest();
    priority.requestStop(active, fade, fade, layer);
}
void stopFieldBgm(VmContext* c) {
    const float fade = popFloat(c);
    popSlot(c);  // the name is not used: the layer's own request stops
    stopFieldBgmOfLayer(fade, 1);
}
void stopFieldBgmLayer2(VmContext* c) {
    stopFieldBgmOfLayer(popFloat(c), 2);
}
void playBattleTrack1(VmContext*) {
    if (field::FieldObjectManager* m = fieldMusic()) m->bgmBattle().playSlot(1);
}
void holdFieldBgmForCinema(VmContext*) {
    // Marks layer 1, the layer stopFieldBgm stops, by writing the field directly; the release goes
    // through the priority manager's releaseCinema instead.
    if (field::FieldObjectManager* m = fieldMusic()) m->bgmPriority().m_layers[1].m_held = 1;
}
void releaseFieldBgmFromCinema(VmContext*) {
    if (field::FieldObjectManager* m = fieldMusic()) m->bgmPriority().releaseCinema();
}
void keepBgmOnNextChange(VmContext*) {
    if (field::FieldObjectManager* m = fieldMusic()) m->bgmPriority().m_skipNextStop = 1;
}
void setBattleFanfare(VmContext* c) {
    const std::int32_t on = popInt(c);
    // The number is converted, not reduced to 0 or 1: -1 arrives as 0xFFFFFFFF.
    if (field::FieldObjectManager* m = fieldMusic()) m->bgmBattle().setResultBgmEnabled(std::uint32_t(on));
}
void pauseFieldBgm(VmContext* c) {
    const float fade = popFloat(c);
    if (field::FieldObjectManager* m = fieldMusic()) {
        field::FieldBGMPriorityManager& priority = m->bgmPriority();
        // Pauses the layer the manager records in m_playBgmLayer, not a fixed one as the stop rows
        // do.
        priority.pauseLayer(fade, priority.m_playBgmLayer);
    }
}
void pauseBgm(VmContext* c) {
    const float fade = popFloat(c);
    sound::BgmManager::getInstance()->pause(popName(c), fade);
}
void resumeBgm(VmContext* c) {
    const float fade = popFloat(c);
    sound::BgmManager::getInstance()->resume(popName(c), fade);
}

// --- sound effects ---

void playSe(VmContext* c) {
    const float fade = popFloat(c);
    float position[4];
    const bool placed = popPosition(c, position);
    const FixedName name = popName(c);
    const FixedName group = popName(c);
    // A null position is a valid request here and selects the unplaced 2D sound; playSeByKey
    // refuses it.
    if (placed)
        sound::playSe3d(group, name, position, fade);
    else
        sound::playSe2d(group, name, fade);
}
void playSeByKey(VmContext* c) {
    const float fade = popFloat(c);
    float position[4];
    const bool placed = popPosition(c, position);
    const FixedName name = popName(c);
    const FixedName group = popName(c);
    const FixedName key = popName(c);
    // Comes after all five pops, so a refused call still leaves the stack right. The message says
    // that null coordinates are not accepted and names the cancelled sound, printing 16 characters
    // of it at most.
    if (!placed) {
        reportDebugError(
            nullptr, __FILE__, __LINE__, kRoleSound,
            "サウンド: playSeByKeyは、座標 null を受け付けません。[%.16s] の再生をキャンセルします",
            name.chars);
        return;
    }
    sound::SoundModule::getSoundService()->play3dByKey(key, group, name, position, fade, 1);
}

// Prints on every failed call, unlike the once-only notices of sayAbsentOnce.
sound::SoundInterface* soundInterface(const char* native) {
    sound::SoundInterface* s = sound::SoundInterface::getInstance();
    if (!s) debugPrintf("[Sound] %s: no sound interface\n", native);
    return s;
}

void playGeneralSe(VmContext* c) {
    const float fade = popFloat(c);
    float position[4];
    const bool placed = popPosition(c, position);
    const FixedName name = popName(c);
    // Looked up after the pops, so returning early leaves no argument on the stack.
    sound::SoundInterface* s = soundInterface("playGeneralSe");
    if (!s) return;
    if (placed)
        s->requestPlay3d(name, position, fade);
    else
        s->requestPlay2d(name, fade);
}

// The block a posted actor-sound row hands to the main thread: copies of the names, never
// the script's texts.
struct ActorSoundWork {
    FixedName group, name, actor;
    // Kept as text and made into a name only when the posted function runs; it holds 63 characters
    // and the terminator.
    char joint[64];
    float fade;
    // Set and read only by the group row; for the other two it keeps the 0 of the cleared block.
    std::uint32_t flag;
};

ActorSoundWork* takeActorWork(DelegateQueue* queue) {
    auto* work = static_cast<ActorSoundWork*>(queue->allocWork(sizeof(ActorSoundWork), 0));
    // No constructor runs on the raw block, so clearing it gives the fields a row leaves out a
    // defined value: stopSeOnActor sets neither group, joint nor flag.
    std::memset(work, 0, sizeof *work);
    return work;
}

// The rows call this before they take a block, so without a queue there is nothing to free.
DelegateQueue* actorQueue(const char* native) {
    DelegateQueue* queue = scene::mainDelegateQueue();
    if (!queue) debugPrintf("[Sound] %s: no main queue, the sound is not played\n", native);
    return queue;
}

// The array reference keeps the size in the type, so sizeof gives 64 and not a pointer's size. A
// joint of 70 characters is cut to 63, with the terminator in out[63]. A null text leaves out
// untouched, which in a newly cleared block is the empty text.
void copyJoint(char (&out)[64], const char* text) {
    if (!text) return;
    std::size_t n = 0;
    while (n < sizeof out - 1 && text[n] != '\0') ++n;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// Runs when the queue reaches the posted call, with the block and its queue as the first two
// words, in the order post gives them; the third is not used.
DelegateQueue::Word runPlaySeOnActorOfGroup(DelegateQueue::Word block, DelegateQueue::Word queue,
                                            DelegateQueue::Word) {
    auto* w = reinterpret_cast<ActorSoundWork*>(block);
    // Looked up now and not at posting time, because the interface may have come or gone in
    // between.
    if (sound::SoundInterface* s = sound::SoundInterface::getInstance()) {
        // Lives only to the end of this scope; nothing keeps it for a later stop.
        sound::SoundHandle handle;
        s->playBoundToObject(&handle, w->group, w->name, w->actor, FixedName::fromText(w->joint), w->fade,
                             std::int32_t(w->flag), 0, 1);
    }
    // The posted function owns the block and returns it to the queue it came from, whether or not
    // a sound was played.
    reinterpret_cast<DelegateQueue*>(queue)->freeWork(w, 0);
    return 0;
}
DelegateQueue::Word runPlaySeOnActor(DelegateQueue::Word block, DelegateQueue::Word queue,
                                     DelegateQueue::Word) {
    auto* w = reinterpret_cast<ActorSoundWork*>(block);
    // Reads neither group nor flag, which playSeOnActor does not set; the block is freed below in
    // either case.
    if (sound::SoundInterface* s = sound::SoundInterface::getInstance())
        s->requestBindPlay(w->name, w->actor, FixedName::fromText(w->joint), w->fade);
    reinterpret_cast<DelegateQueue*>(queue)->freeWork(w, 0);
    return 0;
}
DelegateQueue::Word runStopSeOnActor(DelegateQueue::Word block, DelegateQueue::Word queue,
                                     DelegateQueue::Word) {
    auto* w = reinterpret_cast<ActorSoundWork*>(block);
    // The sound is found by its name and actor, so no handle from the play request is needed.
    if (sound::SoundInterface* s = sound::SoundInterface::getInstance())
        s->stopActorSound(w->name, w->actor, w->fade);
    reinterpret_cast<DelegateQueue*>(queue)->freeWork(w, 0);
    return 0;
}

// Ownership of the block passes to the posted function here, and the caller must not touch it
// afterwards. The queue travels as the second word because the function needs it to free the
// block.
void post(DelegateQueue* queue, DelegateQueue::Function fn, ActorSoundWork* work) {
    queue->postQueued(fn, nullptr, reinterpret_cast<DelegateQueue::Word>(work),
                      reinterpret_cast<DelegateQueue::Word>(queue));
}

void playSeOnActorOfGroup(VmContext* c) {
    const bool flag = popBool(c);
    const float fade = popFloat(c);
    // Points into the script's own text, which may move or go before the posted function runs, so
    // copyJoint copies the characters into the block first.
    const char* joint = popText(c);
    const FixedName actor = popName(c);
    const FixedName name = popName(c);
    const FixedName group = popName(c);
    DelegateQueue* queue = actorQueue("playSeOnActorOfGroup");
    if (!queue) return;
    ActorSoundWork* w = takeActorWork(queue);
    w->group = group;
    w->name = name;
    w->actor = actor;
    copyJoint(w->joint, joint);
    w->fade = fade;
    w->flag = flag ? 1 : 0;
    post(queue, &runPlaySeOnActorOfGroup, w);
}
void playSeOnActor(VmContext* c) {
    const float fade = popFloat(c);
    const char* joint = popText(c);
    const FixedName actor = popName(c);
    const FixedName name = popName(c);
    DelegateQueue* queue = actorQueue("playSeOnActor");
    if (!queue) return;
    ActorSoundWork* w = takeActorWork(queue);
    w->name = name;
    w->actor = actor;
    copyJoint(w->joint, joint);
    w->fade = fade;
    post(queue, &runPlaySeOnActor, w);
}
void stopSeOnActor(VmContext* c) {
    const float fade = popFloat(c);
    const FixedName actor = popName(c);
    const FixedName name = popName(c);
    // All arguments are already off the stack, so dropping the request here leaves the script as a
    // served one would.
    DelegateQueue* queue = actorQueue("stopSeOnActor");
    if (!queue) return;
    ActorSoundWork* w = takeActorWork(queue);
    w->name = name;
    w->actor = actor;
    w->fade = fade;
    post(queue, &runStopSeOnActor, w);
}

void stopSe(VmContext* c) {
    const float fade = popFloat(c);
    const FixedName name = popName(c);
    sound::stopSe2d(popName(c), name, fade);
}
void stopSeByKey(VmContext* c) {
    popSlot(c);  // the kept sound stops at once: the fade is not used
    // The zero stands in for the fade the script gave.
    sound::SoundModule::getSoundService()->stopByKey(popName(c), 0.0f);
}

// --- buses ---

void setScriptBusVolume(VmContext* c) {
    const float volume = popFloat(c);
    // The script gives no fade in this form, so a fixed 0.25 is used; setScriptBusVolumeFade takes
    // the fade as its last argument.
    sound::setBusVolume(kScriptLayer, busNumberFromName(popText(c)), volume, 0.25f);
}
void setScriptBusVolumeFade(VmContext* c) {
    const float fade = popFloat(c);
    const float volume = popFloat(c);
    sound::setBusVolume(kScriptLayer, busNumberFromName(popText(c)), volume, fade);
}
void stopBus(VmContext* c) {
    const float fade = popFloat(c);
    // This call takes no layer number, so it works on the bus itself and not on the scripts' layer
    // as the volume and mute rows do.
    sound::stopBusSounds(busNumberFromName(popText(c)), fade);
}
void muteBus(VmContext* c) {
    const float fade = popFloat(c);
    // Muting is a soft pause on the scripts' layer. unmuteBus has to name the same layer to lift
    // it.
    sound::pauseBusSoft(kScriptLayer, busNumberFromName(popText(c)), fade);
}
void unmuteBus(VmContext* c) {
    const float fade = popFloat(c);
    sound::resumeBusLayer(kScriptLayer, busNumberFromName(popText(c)), fade);
}
void getCurrentBgm(VmContext* c) {
    VmSlot s;
    newStringFromFixedName(c, &s, sound::BgmManager::getInstance()->getCurrentBgm());
    pushSlot(c, s);
}

// --- the layout, the driver, warps and whooshes ---

void setLayoutSoundSelector(VmContext* c) {
    const std::int32_t value = popInt(c);
    sound::SoundModule::getLayoutController()->setMask(value);
}
void switchSoundObstructionA(VmContext* c) {
    sound::SoundModule::getLayoutController()->activateObstructionA(popName(c));
}
void switchSoundObstructionB(VmContext* c) {
    sound::SoundModule::getLayoutController()->activateObstructionB(popName(c));
}
void deleteDynamicSoundObjects(VmContext* c) {
    const char* command = popText(c);
    // The text must match exactly, case included; any other command, or null, does nothing and
    // prints nothing. The null test has to come first, since strcmp may not be given a null
    // pointer.
    if (command && std::strcmp(command, "DeleteAllDynamicSoundObject") == 0)
        Varn::Kiva::Engine::Sd::SoundSystem::DeleteAllDynamicSoundObjects();
}

template <const char* Sound, bool Keep>
void playWarp(VmContext* c) {
    const float fade = popFloat(c);
    const FixedName name = FixedName::fromText(Sound);
    sound::SoundHandle handle;
    sound::playResidentSe2d(&handle, name, fade, 1);
    // Keep is fixed per row: the warp-in rows pass true and select a kept bank for the sound, the
    // warp-out rows pass false. With false the interface is not even looked up, so no message
    // about a missing one appears.
    sound::SoundInterface* s = Keep ? soundInterface(Sound) : nullptr;
    if (s) s->selectKeptBank(resident(), name);
}
template <const char* Sound>
void stopWarp(VmContext* c) {
    // Works from the name alone, so a stop row must be built with the same text as its play row;
    // playWarp keeps no handle for it.
    sound::stopResidentSe(FixedName::fromText(Sound), popFloat(c));
}
constexpr char kWarpIn[] = "system_warpin";
constexpr char kWarpOut[] = "system_warpout";
constexpr char kWarpIn2[] = "system_warpin2";
constexpr char kWarpOut2[] = "system_warpout2";

void silenceLayer2Buses(VmContext*) {
    sound::setLayer2Silence(true);
}
void restoreLayer2Buses(VmContext*) {
    sound::setLayer2Silence(false);
}
void playWhoosh(VmContext* c) {
    const float fade = popFloat(c);
    if (sound::SoundInterface* s = soundInterface("playWhoosh"))
        s->requestResidentSe(FixedName::fromText("sys3_"), FixedName::fromText("sys3_whosh"), fade);
}
void stopWhoosh(VmContext* c) {
    const float fade = popFloat(c);
    // Names only the sound, which must be the same text playWhoosh requested.
    if (sound::SoundInterface* s = soundInterface("stopWhoosh"))
        s->releaseResidentSe(FixedName::fromText("sys3_whosh"), fade);
}

// --- sessions ---

void createSoundSession(VmContext* c) {
    const std::int32_t count = popInt(c);
    const FixedName name = popName(c);
    // The proxy is taken before the session is made. When none is free, the error names the
    // session and nothing is created; the script gets no answer and can find out only through
    // hasSoundSession.
    sound::java::SoundProxy* proxy = sound::java::SoundProxy::tryCreate();
    if (!proxy) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleSound,
                         "サウンド: SoundSession[%.16s] を作れません。proxyの空きがありません", name.chars);
        return;
    }
    sound::SoundModule::getSessionRecord()->createSession(name, count, proxy);
}
void hasSoundSession(VmContext* c) {
    pushBool(c, sound::SoundModule::getSessionRecord()->hasSession(popName(c)));
}
void duplicateString(VmContext* c) {
    const VmSlot s = popSlot(c);
    // A null text is answered with a null slot, not with an empty string.
    if (s.value == 0) {
        pushSlot(c, VmSlot{0, 0, 0});
        return;
    }
    // Copied out first: the allocation may move the source.
    const std::string text = vmText(s.value);
    // The slot's length field has 16 bits and counts the terminator, so the longest text that fits
    // is 65534 bytes. A longer one is reported and answered with null, because the cast below
    // would cut its length.
    if (text.size() + 1 > 0xFFFF) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleSound,
                         "duplicateString: a text of %zu bytes does not fit", text.size());
        pushSlot(c, VmSlot{0, 0, 0});
        return;
    }
    // The copy's length field counts its terminator, one more than the machine's own strings.
    const auto length = std::uint16_t(text.size() + 1);
    // For "abc" the length is 4, used both as the size of the block and as the length stored with
    // the object.
    auto* block = static_cast<char*>(allocateObject(c, length, kSlotCharArray, length));
    // Copies the terminator too, which c_str guarantees at the end.
    std::memcpy(block, text.c_str(), length);
    // The slot holds the machine's offset of the block, not its address.
    pushSlot(c, VmSlot{kSlotCharArray, length, vmOffset(block)});
}
void addSoundSessionResource(VmContext* c) {
    // The script passes the session first, so the resource is on top; the record takes them in the
    // script's order.
    const FixedName resource = popName(c);
    const FixedName session = popName(c);
    sound::SoundModule::getSessionRecord()->addResourceName(session, resource);
}
void destroySoundSession(VmContext* c) {
    const float fade = popFloat(c);
    sound::SoundModule::getSessionRecord()->destroySession(popName(c), fade);
}

// --- characters ---

void getCharaSceneHandle(VmContext* c) {
    const bool isNull = c->stackTop->value == 0;  // the argument on top, before it is popped
    const FixedName name = popName(c);
    // The answer both for a null name and for a name that finds no character. The null test needs
    // the raw slot, because a FixedName has no way to say that the reference was null.
    std::int32_t handle = -1;
    if (!isNull) {
        db::DatabaseCharaHandle chara(name);
        if (!chara.isEmpty()) handle = chara.getSceneObjectHandle();
    }
    pushInt(c, handle);
}

// One table serves three script classes. playFieldBgm and playFieldBgm2 lead to the same function,
// and the templated rows get their message or sound name from the template argument, not from the
// script.
const NativeRow kRows[] = {
    {"CharaQuery", "getCharaSceneHandle", &getCharaSceneHandle},
    {"Sound", "playBgm", &playBgm},
    {"Sound", "discardedRequest", &discardedRequest},
    {"Sound", "stopBgm", &stopBgm},
    {"Sound", "playBgmBattle", &refuseBattleBgm<kPlayBgmBattle>},
    {"Sound", "lazyPlayBgmBattle", &refuseBattleBgm<kLazyPlayBgmBattle>},
    {"Sound", "stopBgmBattle", &refuseBattleBgm<kStopBgmBattle>},
    {"Sound", "playFieldBgm", &playFieldBgm},
    {"Sound", "playFieldBgm2", &playFieldBgm},
    {"Sound", "stopFieldBgm", &stopFieldBgm},
    {"Sound", "stopFieldBgmLayer2", &stopFieldBgmLayer2},
    {"Sound", "playBattleTrack1", &playBattleTrack1},
    {"Sound", "holdFieldBgmForCinema", &holdFieldBgmForCinema},
    {"Sound", "releaseFieldBgmFromCinema", &releaseFieldBgmFromCinema},
    {"Sound", "keepBgmOnNextChange", &keepBgmOnNextChange},
    {"Sound", "setBattleFanfare", &setBattleFanfare},
    {"Sound", "pauseFieldBgm", &pauseFieldBgm},
    {"Sound", "pauseBgm", &pauseBgm},
    {"Sound", "resumeBgm", &resumeBgm},
    {"Sound", "playSe", &playSe},
    {"Sound", "playSeByKey", &playSeByKey},
    {"Sound", "playGeneralSe", &playGeneralSe},
    {"Sound", "playSeOnActorOfGroup", &playSeOnActorOfGroup},
    {"Sound", "playSeOnActor", &playSeOnActor},
    {"Sound", "stopSeOnActor", &stopSeOnActor},
    {"Sound", "stopSe", &stopSe},
    {"Sound", "stopSeByKey", &stopSeByKey},
    {"Sound", "setScriptBusVolume", &setScriptBusVolume},
    {"Sound", "setScriptBusVolumeFade", &setScriptBusVolumeFade},
    {"Sound", "stopBus", &stopBus},
    {"Sound", "muteBus", &muteBus},
    {"Sound", "unmuteBus", &unmuteBus},
    {"Sound", "getCurrentBgm", &getCurrentBgm},
    {"Sound", "setLayoutSoundSelector", &setLayoutSoundSelector},
    {"Sound", "switchSoundObstructionA", &switchSoundObstructionA},
    {"Sound", "switchSoundObstructionB", &switchSoundObstructionB},
    {"Sound", "deleteDynamicSoundObjects", &deleteDynamicSoundObjects},
    {"Sound", "playWarpIn", &playWarp<kWarpIn, true>},
    {"Sound", "stopWarpIn", &stopWarp<kWarpIn>},
    {"Sound", "playWarpOut", &playWarp<kWarpOut, false>},
    {"Sound", "playWarpIn2", &playWarp<kWarpIn2, true>},
    {"Sound", "stopWarpIn2", &stopWarp<kWarpIn2>},
    {"Sound", "playWarpOut2", &playWarp<kWarpOut2, false>},
    {"Sound", "silenceLayer2Buses", &silenceLayer2Buses},
    {"Sound", "restoreLayer2Buses", &restoreLayer2Buses},
    {"Sound", "playWhoosh", &playWhoosh},
    {"Sound", "stopWhoosh", &stopWhoosh},
    {"SoundSession", "createSoundSession", &createSoundSession},
    {"SoundSession", "hasSoundSession", &hasSoundSession},
    {"SoundSession", "duplicateString", &duplicateString},
    {"SoundSession", "addSoundSessionResource", &addSoundSessionResource},
    {"SoundSession", "destroySoundSession", &destroySoundSession},
};

}  // namespace

// A bus's number is its place in the list, from "master" at 0 to "menu" at 7, so the order must
// not change and the loop's bound must match the count. The comparison is exact, case included. A
// null or unknown name is reported and answered with 0, the number of "master", so the caller goes
// on with that bus.
std::int32_t busNumberFromName(const char* name) {
    static constexpr const char* kBuses[] = {"master", "music", "se",        "voice",
                                             "system", "env",   "foot_step", "menu"};
    if (name)
        for (std::int32_t i = 0; i < 8; ++i)
            if (std::strcmp(name, kBuses[i]) == 0) return i;
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleSound, "[%s] というbus名は存在しない",
                     name ? name : "");
    return 0;
}

const NativeRow* soundRows() {
    return kRows;
}
std::size_t soundRowCount() {
    return sizeof kRows / sizeof kRows[0];
}

}  // namespace vireo::lang::java::natives
