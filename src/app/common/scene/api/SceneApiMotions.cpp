// The scene API's motion and action family: each operation fills one command (slot 0 the
// handle unless noted) and posts it on its list; the named-motion forms first ask the actor at
// once, then post whatever it answered.
#include <app/common/animation/MotionPlayParam.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/api/SceneApiLocal.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace vireo::scene::api {

using namespace detail;
using animation::MotionPlayParam;

namespace {
// Added by the functions that post 147, 148 and 149, so callers need not pass it: flags of 0x1c go
// out as 0x81c.
constexpr std::uint32_t kMotionFlagAlways = 0x800;   // bit 11: set on every named request
// Used twice by the named requests: it tells the immediate motion lookup to apply the prefix, and
// it stays in the flags that are posted. Both must see the same bit, or the answer would concern a
// different motion than the one requested.
constexpr std::uint32_t kMotionFlagPrefix = 0x8000;  // bit 15: prefix with the part's motion prefix

std::uint32_t u(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}

// Slot 2 of every play-parameter form: {flags, index, word 3, value 5}.
Slot paramWords(const MotionPlayParam& p) {
    // Floats travel in word slots as bit patterns, so a value5 of 1.0 is sent as 0x3F800000.
    return words(p.flags, u(p.index), p.word3, bitsOf(p.value5));
}

// The two bytes of the 16-bit index, low first, as the first form carries them.
std::uint32_t index16Byte(const MotionPlayParam& p, int which) {
    // The cast to 16 bits comes before the shift so that a negative index has no sign bits above
    // its two bytes: -2 is 0xFFFE and yields 0xFE, then 0xFF.
    return (static_cast<std::uint16_t>(p.index16) >> (8 * which)) & 0xFFu;
}

// The first form (94, 253): slot 0 {handle, word 1, byte 8}, slot 3 {speed, value 6, the two
// bytes of the 16-bit index}.
std::uint32_t postFirstForm(std::int32_t id, std::int32_t object, const FixedName& name,
                            const MotionPlayParam& p) {
    // Uses postSlots because slot 0 holds more than the handle here, and postChecked builds that
    // slot from the handle alone. It is still a checked post on list 0.
    return postSlots(0, true, id, words(u(object), p.word1, p.byte8), nameSlot(name), paramWords(p),
                     words(bitsOf(p.speed), bitsOf(p.value6), index16Byte(p, 0), index16Byte(p, 1)));
}

// Both service pointers stay null until setPartCodeServices runs, and the code that uses them must
// cope with that.
std::atomic<PartCodeServices::RowOf18> gRowOf18{nullptr};
std::atomic<PartCodeServices::PushRequestCode> gPushRequestCode{nullptr};

const std::uint8_t* rowOf18(const FixedName& name) {
    // Loaded once into a local, so the pointer that was tested is also the one called, even if
    // another thread replaces it in between.
    const PartCodeServices::RowOf18 source = gRowOf18.load();
    return source ? source(name) : nullptr;
}

bool codeEquals(std::int32_t n, const char* code) {
    // Two characters and the terminator fill this buffer exactly. A number of 0 or less formats as
    // an empty text and so matches only an empty code.
    char text[3];
    FormatPartCode(n, text);
    return std::strcmp(text, code) == 0;
}

// A C string of which at most 15 characters make the name.
FixedName shortName(const char* text) {
    // The name starts zeroed, so the copy needs no terminator of its own. A null text gives an
    // empty name, and a text of 17 characters keeps its first 15.
    FixedName name{};
    if (!text) return name;
    for (std::size_t i = 0; i < 15 && text[i] != '\0'; ++i) name.chars[i] = text[i];
    return name;
}
}  // namespace

// Answers at once from the actor and posts nothing, despite its name. 0 stands for an unknown
// motion as well as for a handle without an actor.
std::int32_t RequestActorMotionByName(std::int32_t object, const FixedName& name, std::int32_t flag) {
    SceneActor* a = detail::actor(object);
    return a && a->hasMotion(name, flag != 0) ? 1 : 0;
}

std::uint32_t PlayActorMotion(std::int32_t object, std::int32_t motion, std::int32_t a, std::int32_t b) {
    return postChecked(140, object, i32(motion), i32(a), i32(b));
}

// Same operation as PlayActorMotion, but posted directly with the last argument fixed at 0. The
// append result is dropped, so the constant 0 returned does not report success.
std::int32_t PlayActorMotionSimple(std::int32_t object, std::int32_t motion, std::int32_t a) {
    postDirect(0, 140, object, i32(motion), i32(a), i32(0));
    return 0;
}

// Differs from PlayActorMotionSimple only in the list: 1 instead of 0.
std::int32_t PlayActorMotionPriority(std::int32_t object, std::int32_t motion, std::int32_t a) {
    postDirect(1, 140, object, i32(motion), i32(a), i32(0));
    return 0;
}

std::uint32_t PostCommand141(std::int32_t object, std::int32_t value) {
    return postChecked(141, object, i32(value));
}

std::int32_t PostCommand141Direct(std::int32_t object, std::int32_t value) {
    postDirect(0, 141, object, i32(value));
    return 0;
}

// Hands back the append result, while SetActorModePriority posts the same record on list 1 and
// returns a constant 0.
std::uint32_t SetActorMode(std::int32_t object, std::int32_t code, std::int32_t value) {
    return postDirect(0, 142, object, i32(code), i32(value));
}

std::int32_t SetActorModePriority(std::int32_t object, std::int32_t code, std::int32_t value) {
    postDirect(1, 142, object, i32(code), i32(value));
    return 0;
}

std::uint32_t PostCommand143(std::int32_t object, std::int32_t value, std::int32_t flag) {
    return postChecked(143, object, i32(value), i32(flag));
}

std::int32_t PostCommand143Direct(std::int32_t object, std::int32_t value) {
    postDirect(0, 143, object, i32(value), i32(0));
    return 0;
}

std::int32_t SetActorSpeedParams(std::int32_t object, std::int32_t a, std::int32_t b, const Vector& vector) {
    postDirect(0, 144, object, i32(a), i32(b), vec(vector));
    return 0;
}

void PostCommand145(std::int32_t object, std::int32_t a, std::int32_t b) {
    postDirect(0, 145, object, i32(a), i32(b));
}

void PlayEnhanceMotion(std::int32_t object, const FixedName& name, std::uint32_t options) {
    // Only the low five bits of the options are sent: 0x25 goes out as 0x05.
    postDirect(0, 250, object, nameSlot(name), i32(static_cast<std::int32_t>(options & 0x1Fu)));
}

std::int32_t GetWeatherCode() {
    const SceneDataSheet* sheet = getCurrentDataSheet();
    // Without a current data sheet the code is 1, not 0.
    return sheet ? sheet->weatherCode : 1;
}

std::int32_t PostCommand145ToAll(std::int32_t a, std::int32_t b) {
    Scene* scene = Scene::getInstance();
    if (!scene) return 0;
    // The handles are taken under the table lock; the posts happen after it is released.
    std::vector<std::int32_t> handles;
    scene->lock(Scene::kObjectTableLock);
    // Walks the full actor budget because live handles need not be contiguous; -1 marks an index
    // without an actor and is skipped, not taken as the end.
    for (std::int32_t i = 0; i < Scene::kObjectBudgets[kSceneObjectActor]; ++i) {
        const std::int32_t handle = scene->getTypeHandle(kSceneObjectActor, i);
        if (handle != -1) handles.push_back(handle);
    }
    scene->unlock(Scene::kObjectTableLock);
    // Each post carries a handle and not a pointer, so nothing here touches an actor after the
    // table lock has been released.
    for (std::int32_t handle : handles) PostCommand145(handle, a, b);
    return 0;
}

std::int32_t PostCommand146(std::int32_t object, std::int32_t a, std::int32_t b) {
    postDirect(0, 146, object, i32(a), i32(b));
    return 0;
}

std::int32_t PlayActorMotionByName(std::int32_t object, const FixedName& name, std::uint32_t flags,
                                   std::int32_t value) {
    // The lookup decides only the return value. The command is posted even when the motion was not
    // found, so a result of 0 does not mean that nothing was requested.
    const std::int32_t found = RequestActorMotionByName(object, name, (flags & kMotionFlagPrefix) ? 1 : 0);
    postDirect(1, 147, object, nameSlot(name), words(flags | kMotionFlagAlways), i32(value));
    return found != 0 ? 1 : 0;
}

// Shares operation 147 with PlayActorMotionByName but fills more of slot 2: flags, code, a fixed 1
// and the replace switch. The plain form leaves those three words zero. A negative code is sent as
// 0, and the three cut-in values share the last slot.
std::int32_t PlayActorCodedAction(std::int32_t object, const FixedName& name, std::uint32_t flags,
                                  std::int32_t code, std::int32_t cutIn, std::int32_t reactionCutIn,
                                  std::int32_t cutInOffset, bool replace) {
    const std::int32_t found = RequestActorMotionByName(object, name, (flags & kMotionFlagPrefix) ? 1 : 0);
    postDirect(1, 147, object, nameSlot(name),
               words(flags | kMotionFlagAlways, static_cast<std::uint32_t>(code < 0 ? 0 : code), 1u, replace ? 1u : 0u),
               words(static_cast<std::uint32_t>(cutIn), static_cast<std::uint32_t>(reactionCutIn),
                     static_cast<std::uint32_t>(cutInOffset)));
    return found != 0 ? 1 : 0;
}

std::int32_t PostCommand148(std::int32_t object, const FixedName& name, std::uint32_t value) {
    postDirect(1, 148, object, nameSlot(name), words(value | kMotionFlagAlways));
    return 0;
}

std::int32_t PostCommand149(std::int32_t object, const FixedName& name, std::uint32_t value) {
    postDirect(1, 149, object, nameSlot(name), words(value | kMotionFlagAlways));
    return 0;
}

std::int32_t ReapplyActorMotion(std::int32_t object) {
    postDirect(1, 150, object);
    return 0;
}

void PostCommand151(std::int32_t object, std::int32_t value) {
    postDirect(1, 151, object, i32(value));
}

void PostCommand152(std::int32_t object, std::int32_t value) {
    postDirect(1, 152, object, i32(value));
}

void SetActorExpression(std::int32_t object, std::int32_t value, std::int32_t flag) {
    // Only the low byte of the flag is kept, so 1 stays 1 but 256 becomes 0. Callers should pass 0
    // or 1.
    postDirect(1, 203, object, i32(value), words(static_cast<std::uint8_t>(flag)));
}

std::int32_t PlayActorMotionNamed(std::int32_t object, const char* name, std::int32_t flagA, std::int32_t flagB) {
    // Builds the flags from a base of 0x1c: flagA adds 0x100 and flagB adds 0x1080. With both set
    // this gives 0x119c, and PlayActorMotionByName posts it as 0x199c.
    std::uint32_t flags = flagA != 0 ? 0x11c : 0x1c;
    if (flagB != 0) flags |= 0x1080;
    // The answer of the lookup is dropped, so this function returns 0 for known and unknown
    // motions alike.
    PlayActorMotionByName(object, shortName(name), flags, -1);
    return 0;
}

std::int32_t PlayActorMotionNamedEx(std::int32_t object, const char* name, std::int32_t flagA, std::int32_t flagB,
                                    std::int32_t flagC) {
    // The base carries 0x400 in addition to the flags of PlayActorMotionNamed, and flagC adds
    // 0x80000. With only flagC set the sum is 0x8041c, posted as 0x80c1c.
    std::uint32_t flags = flagA != 0 ? 0x51c : 0x41c;
    if (flagB != 0) flags |= 0x1080;
    if (flagC != 0) flags |= 0x80000;
    PlayActorMotionByName(object, shortName(name), flags, -1);
    return 0;
}

std::int32_t PlayActorMotionNamedSimple(std::int32_t object, const char* name, std::int32_t flagA) {
    return PlayActorMotionNamed(object, name, flagA, 0);
}

std::int32_t PlayActorMotionNamedDefault(std::int32_t object, const char* name) {
    return PlayActorMotionNamed(object, name, 0, 0);
}

std::uint32_t PostCommand93(std::int32_t object, const FixedName& name, std::int32_t flags) {
    return postChecked(93, object, nameSlot(name), i32(flags));
}

std::uint32_t PostCommand94(std::int32_t object, const FixedName& name, const MotionPlayParam& param) {
    return postFirstForm(94, object, name, param);
}

std::uint32_t PostCommand95(std::int32_t object, std::int32_t part, const FixedName& name,
                            const MotionPlayParam& p) {
    // A shorter layout than the first form: slot 0 has no byte 8, and slot 3 holds just the speed
    // and the part. value6 and the 16-bit index of the parameter are not sent, so setting them has
    // no effect here.
    return postSlots(0, true, 95, words(u(object), p.word1), nameSlot(name), paramWords(p),
                     words(bitsOf(p.speed), u(part)));
}

std::uint32_t PostCommand96(std::int32_t object, const FixedName& name, std::int32_t flags) {
    return postChecked(96, object, nameSlot(name), i32(flags));
}

std::uint32_t PostCommand96NoName(std::int32_t object) {
    // The same operation as PostCommand96 with an empty name; the flags slot is left at its zero
    // default.
    return postChecked(96, object, nameSlot(FixedName{}));
}

std::uint32_t SetActorPartMotion(std::int32_t object, std::int32_t part, const FixedName& name) {
    return postChecked(97, object, i32(part), nameSlot(name));
}

void PostCommand133(std::int32_t object, std::int32_t value) {
    postDirect(4, 133, object, i32(value));
}

std::uint32_t SetActorPartsFlags(std::int32_t object, std::int32_t mask, std::int32_t flag) {
    return postChecked(134, object, i32(mask), i32(flag));
}

std::uint32_t PostEngineActorRelease(const void* engineActor) {
    // Slot 0 carries the pointer itself and no object handle, which is why postSlots is used
    // instead of postDirect. The false makes it a direct post, here on list 3.
    return postSlots(3, false, 163, SceneValue16::ofPointer(engineActor));
}

void ReleaseActorEffect(std::int32_t object, const void* effectObject, std::int32_t value) {
    postDirect(3, 164, object, SceneValue16::ofPointer(effectObject), i32(value));
}

std::uint32_t AttachActorPartToPoint(std::int32_t object, std::int32_t part, const FixedName& node) {
    return postDirect(3, 166, object, i32(part), nameSlot(node));
}

void StopActorEffect(std::int32_t object, const void* effectObject, const void* effect) {
    postDirect(3, 168, object, SceneValue16::ofPointer(effectObject), SceneValue16::ofPointer(effect));
}

std::uint32_t SetActorUpdateStopBit(std::int32_t object, std::int32_t bit, std::int32_t flag) {
    // The bit number is sent as given, while the flag is cut to its low byte: 0x100 would arrive
    // as 0. The two functions below treat their flag the same way.
    return postDirect(4, 169, object, i32(bit), words(static_cast<std::uint8_t>(flag)));
}

void SetActorDisableBit(std::int32_t object, std::int32_t bit, std::int32_t flag) {
    postDirect(4, 170, object, i32(bit), words(static_cast<std::uint8_t>(flag)));
}

std::uint32_t SetActorStopAndDisableBit(std::int32_t object, std::int32_t bit, std::int32_t flag) {
    return postDirect(4, 171, object, i32(bit), words(static_cast<std::uint8_t>(flag)));
}

std::uint32_t SetActorFlag18(std::int32_t object, std::int32_t value) {
    return postChecked(172, object, i32(value));
}

std::uint32_t SetActorFlag31(std::int32_t object, std::int32_t value) {
    return postChecked(182, object, i32(value));
}

void PostCommand186(std::int32_t object) {
    postDirect(4, 186, object);
}

std::uint32_t SetActorShadow(std::int32_t object, std::int32_t flag) {
    return postChecked(187, object, words(static_cast<std::uint8_t>(flag)));
}

std::uint32_t PlayActorMotionWithParam(std::int32_t object, const FixedName& name, const MotionPlayParam& p,
                                       std::int32_t value) {
    // Slot 0 and slot 2 match the first form, but slot 3 differs: after the speed come the
    // caller's value, index9 and index10. value6 and the 16-bit index are not carried by this
    // operation.
    return postSlots(0, true, 200, words(u(object), p.word1, p.byte8), nameSlot(name), paramWords(p),
                     words(bitsOf(p.speed), u(value), u(p.index9), u(p.index10)));
}

std::uint32_t StopActorMotionWithParam(std::int32_t object) {
    // Stopping is operation 200 with an empty name. The remaining slots stay zero, so no parameter
    // block is needed.
    return postChecked(200, object, nameSlot(FixedName{}));
}

std::uint32_t PostCommand253(std::int32_t object, const FixedName& name, const MotionPlayParam& param) {
    return postFirstForm(253, object, name, param);
}

std::uint32_t StopObjectMoveAndMotion(std::int32_t object) {
    // The high-level control is released first, on list 4, and the plain move and turn stops
    // follow. The motion request comes last because its result is the one returned; the results of
    // the earlier steps are not reported.
    ReleaseObjectHiMoveControl(object, 1);
    StopObjectMove(object);
    StopObjectTurn(object);
    PostCommand141(object, 0);
    return PlayActorMotion(object, 0, 0, 0);
}

// Codes run nine to a letter: 1 gives "a2", 8 gives "a9", 9 gives "b1" and 10 gives "b2". Zero and
// negative numbers leave the text empty. The first character stays within a to z up to 233.
void FormatPartCode(std::int32_t n, char out[3]) {
    out[0] = out[1] = out[2] = '\0';
    if (n <= 0) return;
    out[0] = static_cast<char>('a' + n / 9);
    out[1] = static_cast<char>('1' + n % 9);
}

void setPartCodeServices(const PartCodeServices& services) {
    // The two pointers are stored one after the other, so a reader on another thread may briefly
    // see only the first. Each is tested separately where it is used. A null rowOf18 makes
    // CheckActorPartCode find no rows and answer 0.
    gRowOf18.store(services.rowOf18);
    gPushRequestCode.store(services.pushRequestCode);
}

// Mostly a query, but it has one branch with side effects: a match through the fourth name also
// posts a motion and calls the push service. Callers that only want to ask must allow for that.
std::int32_t CheckActorPartCode(std::int32_t object, const FixedName& partName, const char* code) {
    SceneActor* a = detail::actor(object);
    if (!a || !a->actionController || !code) return 0;
    static const FixedName kHero = FixedName::fromText("p_hy");
    for (std::int32_t i = 0; i < SceneActor::kActionParts; ++i) {
        const SceneActorActionPlayer* part = a->actionController->getPart(i);
        // Parts that are absent or have another model are skipped and the search goes on, so
        // several parts with the same model name are each tried until one matches.
        if (!part || !(part->modelName() == partName)) continue;
        const FixedName& own = part->charaSpec();
        // Decided from the part's own character, before any replacement. The hero-only checks
        // further down therefore still run while the row of a replacement character is in use.
        const bool hero = own == kHero;
        // The protagonist stands in for another character while object flag bit 31 is set.
        const FixedName& chara = hero && (a->flags() & 0x80000000u) && !(a->replacementCharaName == FixedName{})
                                     ? a->replacementCharaName
                                     : own;
        const std::uint8_t* row = rowOf18(chara);
        if (!row) continue;
        // Each of these row bytes is a part number in its own right, and one match is enough. A
        // byte of 9, for example, matches the code "b1".
        for (std::uint32_t offset : {71u, 80u, 81u, 82u, 83u})
            if (codeEquals(row[offset], code)) return 1;
        if (!hero) continue;
        // This code is accepted for the hero without consulting a row, and it returns before the
        // fourth name is looked at, so it posts nothing.
        if (std::strcmp(code, "y1") == 0) return 1;
        FixedName fourth{};
        GetActorFourthName(object, &fourth);
        // An empty fourth name does not reach the lookup. It is treated like a name without a row,
        // and the search moves on to the next part.
        const std::uint8_t* fourthRow = fourth == FixedName{} ? nullptr : rowOf18(fourth);
        if (!fourthRow) continue;
        // The part number sits in bits 6 to 13 of the word at byte 84, so it is shifted down and
        // masked before formatting. A word of 0x240 gives 9, which is "b1".
        if (!codeEquals(static_cast<std::int32_t>((ds::readRecordWord(fourthRow, 84 / 4) >> 6) & 0xFF), code))
            continue;
        // Reached only when the fourth name's code matched. The motion is requested before the
        // optional push call, and the answer is 1 even if no push service is set.
        PlayActorMotion(object, 0, 0, 1);
        // The action controller keeps no second value yet (GetActorControllerFloat2 answers
        // 1.0), so there is nothing to set to 0.0.
        if (const PartCodeServices::PushRequestCode push = gPushRequestCode.load()) push(15);
        return 1;
    }
    return 0;
}

}  // namespace vireo::scene::api
