// The scene API's element, prop and layout requests, and the NPC model codes. Elements are made
// under the object-table lock by the scene; props go directly onto list 0, layout motions and
// the layout instance requests onto list 4.
#include <app/common/effect/EffectPlay.h>
#include <app/common/scene/object/MovementTargetStorage.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/api/SceneApiLocal.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/object/SceneElement.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/datasheet/WindCoordinator.h>
#include <app/common/sound/GeneralSe.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace vireo::scene::api {

using namespace detail;

namespace {
// Converts without changing the bits, so the shifts and masks that pack command words run on
// unsigned values; shifting a negative signed value left was undefined before C++20.
std::uint32_t u(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}

// Our own body-model codes: a two-letter group and a one-letter variant.
FixedName gNpcModelCodes[kNpcModelCodes];
// Guards the one build of the table. After call_once has returned, the codes are only read, so
// NpcModelCode needs no lock for its lookups.
std::once_flag gNpcModelCodesBuilt;

// Fills the table group by group, four variants to a group: index 5 gives group 5 / 4 = 1, "hw",
// and variant 5 % 4 = 1, 'f', so the code is "hwf". The 15 groups and 4 variants cover 60 indices;
// raising kNpcModelCodes above 60 needs more groups first, or the reads run past kGroups.
void buildNpcModelCodes() {
    static const char kGroups[][3] = {"hm", "hw", "hc", "el", "dw", "or", "gn", "kt", "lz", "rb",
                                      "sk", "tr", "bz", "fx", "wl"};
    static const char kVariants[] = {'m', 'f', 'b', 'g'};
    for (std::int32_t i = 0; i < kNpcModelCodes; ++i) {
        const char text[4] = {kGroups[i / 4][0], kGroups[i / 4][1], kVariants[i % 4], '\0'};
        gNpcModelCodes[i] = FixedName::fromText(text);
    }
}

// Both sources are plain function pointers installed from outside and may be null. They are atomic
// because a setter can run while another thread is asking.
std::atomic<BattlePlayerHandleSource> gBattlePlayer{nullptr};
std::atomic<BattleVoiceMuteSource> gBattleVoiceMute{nullptr};

// Highest point number accepted within a part. Part numbers run from 0 to kAttachParts - 1, that
// is 29.
constexpr std::int32_t kLastAttachPoint = 206;
constexpr std::int32_t kAttachParts = 30;

// Words of a name as stored (byte order of the characters kept).
void nameWords(const FixedName& name, std::uint32_t out[4]) {
    // Copying the bytes avoids reading a character array through an integer pointer, which
    // alignment and aliasing rules forbid. The name must hold at least 16 bytes.
    std::memcpy(out, name.chars, 16);
}
}  // namespace

// Passing null removes the source; getBattlePlayerHandle then answers -1 again.
void setBattlePlayerHandleSource(BattlePlayerHandleSource source) {
    gBattlePlayer.store(source);
}

// The pointer is loaded once into a local, so the one tested is the one called even if the source
// is replaced in between.
std::int32_t getBattlePlayerHandle() {
    const BattlePlayerHandleSource source = gBattlePlayer.load();
    return source ? source() : -1;
}

void setBattleVoiceMuteSource(BattleVoiceMuteSource source) {
    gBattleVoiceMute.store(source);
}

// Without a source the voices count as not muted.
bool isBattleVoiceMuted() {
    const BattleVoiceMuteSource source = gBattleVoiceMute.load();
    return source && source();
}

// Effect and sound are independent: either name may be empty and the other part still runs. The
// out value reports the effect alone and stays -1 when no effect name is given, even if a sound
// was played.
void PlayObjectEffectAndSound(std::int32_t* out, std::int32_t owner, const EffectSoundRequest& request,
                              const Matrix44& matrix, std::int32_t value, std::int32_t value2, std::int32_t flag,
                              std::int32_t byte) {
    *out = -1;
    if (!(request.effect == FixedName{})) {
        // Below 207 the word is an attach point of part 0; above, part * 1000 + point.
        std::int32_t part = 0;
        // Worked values: 5012 splits into part 5, point 12 and is accepted. 207 to 999 give part 0
        // with a point above 206 and are refused, as is 30000, whose part 30 is one too many. A
        // refused word still plays the effect, with slot -1 in place of a part.
        if (request.data > static_cast<std::uint32_t>(kLastAttachPoint)) {
            const std::uint32_t p = request.data / 1000, point = request.data % 1000;
            if (p >= static_cast<std::uint32_t>(kAttachParts) || point > static_cast<std::uint32_t>(kLastAttachPoint)) {
                debugPrintf("[Scene] PlayObjectEffectAndSound: data word %u names no attach point; at the origin\n",
                            request.data);
                part = -1;
            } else {
                part = static_cast<std::int32_t>(p);
            }
        }
        effect::EffectCreateInfo info;
        // Every field not set below keeps the value reset gives it, so the reset has to come
        // before the assignments.
        info.reset();
        info.resourceName = request.effect;
        info.flags = request.word;
        info.matrix = matrix;
        info.bindHandle = owner;
        info.leafId = value;
        info.category = 4;
        info.slot = part;
        info.priority = 64;
        info.abilityBits = value2;
        *out = effect::playEffect(info);
    }
    if (request.sound == FixedName{}) return;
    std::int32_t positional = 1;
    if (flag != 0) {
        // Just the low byte of the argument counts: 256 becomes 0 and -1 becomes 255.
        positional = static_cast<std::uint8_t>(byte);
    } else {
        // The battle's player hears its own sounds without position.
        const BattlePlayerHandleSource source = gBattlePlayer.load();
        // With no source, or a source answering -1, the comparison below is skipped and the sound
        // keeps its position.
        const std::int32_t player = source ? source() : -1;
        std::int32_t specId = -1;
        if (player != -1 && detail::actor(owner) && GetActorCharaSpecId(owner, &specId) == player) positional = 0;
    }
    // Row 3 of the matrix is its translation, so the sound starts where the effect is placed.
    const Vector& at = matrix.row[3];
    const float position[4] = {at.x, at.y, at.z, at.w};
    sound::playGeneralSe3d(request.sound, position, 0.0f, 0.0f, 0.0f, positional);
}

// The handle is both returned and stored, and out may be null. Without a scene, or when the scene
// finds no such owner, the result is -1.
std::int32_t CreateSceneElement(std::int32_t* out, std::int32_t type, std::int32_t owner) {
    Scene* scene = sceneFor("CreateSceneElement");
    const std::int32_t handle = scene ? scene->createElement(type, owner) : -1;
    if (out) *out = handle;
    return handle;
}

// Answers 0 whether or not a scene or the element exists, so the result says nothing about
// success.
std::uint32_t ReleaseSceneElement(std::int32_t element) {
    // The scene marks the element and posts 3 only for the first release.
    if (Scene* scene = sceneFor("ReleaseSceneElement")) scene->releaseElement(element);
    return 0;
}

// With a live scene the request goes to it directly. Without one it is packed into a command and
// posted, with the part in values[0] and the version in values[1]. A new argument has to be added
// on both paths.
void AttachActorProp(std::int32_t object, std::int32_t part, const FixedName& name, std::int32_t version) {
    if (Scene* scene = Scene::getInstance()) return scene->requestAttachProp(object, part, name, version);
    SceneApiCall command;
    command.object = object;
    command.call = "AttachActorProp";
    command.values[0] = part;
    command.values[1] = version;
    command.name = name;
    PostCommand(command);
}

// Like AttachActorProp, this falls back to a posted command when there is no scene.
// DetachActorPropByName and SetupActorWeaponParts have no such fallback and do nothing then.
void DetachActorProp(std::int32_t object, std::int32_t part) {
    if (Scene* scene = Scene::getInstance()) return scene->requestDetachProps(object, part);
    PostCommand(object, 0, "DetachActorProp", part);
}

void DetachActorPropByName(std::int32_t object, const FixedName& name) {
    if (Scene* scene = Scene::getInstance()) scene->requestDetachPropsByName(object, name);
}

void SetupActorWeaponParts(std::int32_t object, std::int32_t index) {
    if (Scene* scene = Scene::getInstance()) scene->requestCommand271(object, index);
}

std::uint32_t PlayLayoutMotion(std::int32_t object, const FixedName& name, std::int32_t value, std::int32_t high,
                               std::int32_t low, float time) {
    // Two 16-bit halves share one word: high 1 and low 5 give 0x00010005. The mask on low matters
    // for negative values, since the sign bits of -1 would otherwise overwrite the high half.
    const std::uint32_t packed = (u(high) << 16) | (u(low) & 0xFFFFu);
    // The time is cut to a whole number toward zero before it is sent, so 2.9 arrives as 2.
    return postDirect(4, 205, object, nameSlot(name), i32(value), words(packed, u(static_cast<std::int32_t>(time))));
}

std::uint32_t StopLayoutMotion(std::int32_t object, std::int32_t release) {
    // A stop is the same command 205 as a play, told apart by the name "all" and the value -1.
    return postDirect(4, 205, object, nameSlot(FixedName::fromText("all")), i32(-1), i32(release));
}

// Note where the value goes: it becomes the low half of the packed word, with 1 in the high half
// and 0 as the plain value. A value of 5 is sent as 0x00010005.
std::uint32_t PlayLayoutMotionDefault(std::int32_t object, std::int32_t value, float time) {
    return PlayLayoutMotion(object, FixedName{}, 0, 1, value, time);
}

std::uint32_t StopLayoutMotionRelease(std::int32_t object) {
    return StopLayoutMotion(object, 1);
}

// Start and stop share command 206. The first slot tells them apart: 1 here, followed by name and
// value, and 0 with nothing after it in StopActorLayoutMotion.
void StartActorLayoutMotion(std::int32_t object, const FixedName& name, std::int32_t value) {
    postDirect(4, 206, object, i32(1), nameSlot(name), i32(value));
}

void StopActorLayoutMotion(std::int32_t object) {
    postDirect(4, 206, object, i32(0));
}

// This request and those for 255, 252 and 256 name their target in a slot and carry no object
// handle, hence postSlots in place of postDirect.
void SetInstanceTouchPlan(const FixedName& instance, std::int32_t enabled) {
    postSlots(4, false, 254, nameSlot(instance), i32(enabled));
}

void SetLayoutInstanceValue(const FixedName& instance, std::int32_t value) {
    postSlots(4, false, 255, nameSlot(instance), i32(value));
}

std::uint32_t PostCommand252(const FixedName& a, const FixedName& b) {
    return postSlots(4, false, 252, nameSlot(a), nameSlot(b));
}

std::uint32_t CreateVfxActor(const FixedName& name, std::int32_t a, std::int32_t b, float c) {
    return postSlots(4, false, 256, nameSlot(name), i32(a), i32(b), f32(c));
}

void PostCommand263(std::int32_t object, std::int32_t value, const FixedName& a, const FixedName& b) {
    postDirect(0, 263, object, i32(value), nameSlot(a), nameSlot(b));
}

// ---- Wind coordinator ----

namespace {
// Common entry of the wind functions. A missing coordinator is logged once and gives null, and the
// callers then do nothing.
WindCoordinator* wind() {
    WindCoordinator* w = WindCoordinator::getInstance();
    if (!w) scene::detail::logAbsentOnce("the wind coordinator");
    return w;
}

Vector vector3(const float v[3]) {
    return Vector(v[0], v[1], v[2], 1.0f);
}

// Shared by the four add functions. A null direction makes a radial emitter, any other a
// directional one. It leaves out untouched when there is no coordinator, which is why each caller
// stores -1 first.
void addEntry(std::int32_t* out, std::int32_t owner, const Vector& position, const Vector* direction, float value,
              std::int32_t byte) {
    WindCoordinator* w = wind();
    if (!w) return;
    // Keeps the low byte alone, so the level passed on is 0 to 255; the 0 to 6 clamp of
    // SetWindEntryLevel is not applied here.
    const std::int32_t level = static_cast<std::uint8_t>(byte);
    *out = direction ? w->addDirectionalEmitter(owner, position, *direction, level, value)
                     : w->addRadialEmitter(owner, position, level, value);
}
}  // namespace

void SetWindBaseVector(const Vector& vector, std::int32_t value) {
    if (WindCoordinator* w = wind()) w->setGlobal(vector, value);
}

void AddActorWindSource(std::int32_t object, const Vector& vector, std::int32_t a, std::int32_t b, float strength) {
    WindCoordinator* w = wind();
    if (!w || !detail::actor(object)) return;
    // Both integers are cut to their low byte first, so a b of 256 counts as false. The object has
    // passed the actor test above; other kinds of object get no override.
    w->setOverride(object, vector, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b) != 0, strength);
}

void RemoveActorWindSources(std::int32_t object) {
    WindCoordinator* w = wind();
    if (w && detail::actor(object)) w->removeOverrides(object);
}

void AddWindEntry(std::int32_t* out, const Vector& position, float value, std::int32_t byte) {
    *out = -1;
    // Owner -1 marks an emitter that belongs to no object.
    addEntry(out, -1, position, nullptr, value, byte);
}

void AddWindEntry2(std::int32_t* out, const Vector& position, const Vector& direction, float value,
                   std::int32_t byte) {
    *out = -1;
    addEntry(out, -1, position, &direction, value, byte);
}

void AddActorWindEntry(std::int32_t* out, std::int32_t object, const Vector& position, float value,
                       std::int32_t byte) {
    *out = -1;
    // A handle that names no actor adds nothing and leaves -1 in out, so callers can tell it from
    // a stored entry.
    if (detail::actor(object)) addEntry(out, object, position, nullptr, value, byte);
}

void AddActorWindEntry2(std::int32_t* out, std::int32_t object, const Vector& position, const Vector& direction,
                        float value, std::int32_t byte) {
    *out = -1;
    if (detail::actor(object)) addEntry(out, object, position, &direction, value, byte);
}

void RemoveWindEntry(std::int32_t entry) {
    if (WindCoordinator* w = wind()) w->removeEmitter(entry);
}

void SetWindEntryVectorA(std::int32_t entry, const float vector[3]) {
    if (WindCoordinator* w = wind()) w->setEmitterCentre(entry, vector3(vector));
}

void SetWindEntryVectorB(std::int32_t entry, const float vector[3]) {
    if (WindCoordinator* w = wind()) w->setEmitterDirection(entry, vector3(vector));
}

std::int32_t SetWindEntryLevel(std::int32_t entry, std::int32_t level) {
    WindCoordinator* w = wind();
    // The level is held to 0 to 6 and the value really used is returned: 9 gives 6 and -3 gives 0.
    // The answer -1 means that there is no coordinator or that it refused the entry.
    const std::int32_t clamped = level < 0 ? 0 : (level > 6 ? 6 : level);
    return w && w->setEmitterLevel(entry, clamped) ? clamped : -1;
}

void SetWindEntryValue(std::int32_t entry, float value) {
    if (WindCoordinator* w = wind()) w->setEmitterRadius(entry, value);
}

// The storage is created on demand, so this works without a scene and has no missing-instance
// case.
void AddHiMoveTarget(MovementTarget** out, const Vector& position, std::int32_t a, std::int32_t b, std::int32_t c,
                     std::int32_t first, std::int32_t second) {
    *out = MovementTargetStorage::ensureInstance()->addTarget(position, a, b, c, first, second);
}

void GetLayoutInstanceInfo(float out[4], const FixedName& name) {
    // Without a current data sheet all four floats become zero, so out is defined in that case
    // too.
    SceneDataSheet* sheet = getCurrentDataSheet();
    if (!sheet) {
        out[0] = out[1] = out[2] = out[3] = 0.0f;
        return;
    }
    sheet->getInstancePositionLocked(7, name.c_str(), out);
}

// Works in two directions. An index from 0 up writes the code into name and returns the index; a
// negative index searches the table for the code already in name and returns its position. In both
// directions -1 means no match, and name is then left as it was.
std::int32_t NpcModelCode(FixedName* name, std::int32_t index) {
    // Built once; a second first caller waits until the table is whole.
    std::call_once(gNpcModelCodesBuilt, buildNpcModelCodes);
    if (index >= kNpcModelCodes) {
        debugPrintf("[Scene] NpcModelCode: index %d lies outside the %d codes\n", index, kNpcModelCodes);
        return -1;
    }
    if (index >= 0) {
        *name = gNpcModelCodes[index];
        return index;
    }
    // The first word counts without its fourth character; the other twelve bytes exactly.
    std::uint32_t wanted[4];
    nameWords(*name, wanted);
    for (std::int32_t i = 0; i < kNpcModelCodes; ++i) {
        std::uint32_t entry[4];
        nameWords(gNpcModelCodes[i], entry);
        // Three characters are compared here and the words at 1 to 3 in the loop below. "hwf"
        // followed by any fourth character therefore still finds index 5, while a difference from
        // the fifth character on does not match.
        bool match = std::memcmp(name->chars, gNpcModelCodes[i].chars, 3) == 0;
        for (int w = 1; w < 4 && match; ++w) match = wanted[w] == entry[w];
        if (match) return i;
    }
    return -1;
}

}  // namespace vireo::scene::api
