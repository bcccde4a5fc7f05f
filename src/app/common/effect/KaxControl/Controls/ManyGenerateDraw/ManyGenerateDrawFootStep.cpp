/*
 * Places foot marks and step objects on the ground for each footstep request, then ages, moves and
 * draws them. construct checks the whole data image before it allocates, then makes one object
 * instance per description and fills two maps, from material name to list and from entry, material
 * and kind to instance. footStep uses the first map to find an entry, and placeEntry and addMark
 * use the second to write marks into a ring whose newest mark is at head. calc, draw and
 * retransform walk the ring from there, sharing the instances among marks. Requests come in
 * through parameterSlot under the context lock.
 */
#include "ManyGenerateDrawFootStep.h"

#include "../../../EffectManager.h"
#include "../Utility.h"
#include "ManyGenerateDrawSlots.h"

#include <Kiva/Engine/Vfx/Common/Map.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugOptions.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawFootStep {

namespace {

using Quaternion = Varn::Kiva::Engine::Math::Quaternion;
using UsIntMap = Varn::Kiva::Engine::Vfx::Common::Map::UsIntMap;
namespace MapNs = Varn::Kiva::Engine::Vfx::Common::Map;

constexpr float kPi = 3.14159265f;

// The position is the material number used by the data and by requests, and the text is hashed
// into the map key. Reordering changes which material a number means, and correcting a spelling
// breaks the match with names that requests carry.
const char* const kMaterialNames[kMaterialCount] = {
    "DrySoil", "DampSoil", "Grass",    "Bush",     "Sand",    "Wood",   "Board",    "Floorling",
    "Stone",   "Gravel",   "Iron",     "ThinIron", "Cloth",   "Eartenware", "Obsidia", "Glass",
    "Ice",     "Water",    "Asphalt",  "None",     "WireNet", "BranchOfMachine", "BranchOfNature", "Cork",
    "Marble",  "Hologram", "Snow",
};

// Null while no ground is installed; groundPose then keeps the requested position and an upright
// normal.
std::atomic<FootStepGround*> gGround{nullptr};

// Entry fields.
std::uint8_t placementFlags(const std::uint8_t* e) { return e[25]; }
// One bit for each foot kind from 0 to 15; footMarks does the same for marks 0 to 7. footStep
// needs a hit in both masks.
std::uint16_t footKinds(const std::uint8_t* e) { return readU16(e + 26); }
float lift(const std::uint8_t* e) { return readF32(e + 28); }
std::uint8_t footMarks(const std::uint8_t* e) { return e[238]; }
std::uint8_t baseCount(const std::uint8_t* e) { return e[239]; }
std::uint8_t randomCount(const std::uint8_t* e) { return e[252]; }
// Signed, so a byte of 0xff reads as -1, which footStep takes as no chained extra entry.
std::int8_t chained(const std::uint8_t* e) { return static_cast<std::int8_t>(e[253]); }
std::uint8_t motionKind(const std::uint8_t* e) { return e[444]; }
bool hasFootMark(const std::uint8_t* e) { return e[452] != 0; }
constexpr std::uint32_t kMotionParameterBytes = 64;

// The material takes the low 8 bits, the entry the next 8 and the foot mark bit 16: entry 3,
// material 5 with a foot mark is 0x10305. The mask turns material -1 into 0xff, the key construct
// gives to extra entries. An entry above 255 would run into the foot bit.
std::uint32_t instanceKey(std::int32_t entry, std::int32_t material, bool foot) {
    return (static_cast<std::uint32_t>(entry) << 8) | (static_cast<std::uint32_t>(material) & 0xffu) | (foot ? 0x10000u : 0u);
}

std::uint32_t nameHash(const char* name) { return FixedName::hash(FixedName::fromText(name)); }

// The format must take exactly one int. Longer text is cut to fit the buffer.
void report(const void* work, const char* format, std::int32_t value) {
    char text[256];
    std::snprintf(text, sizeof text, format, value);
    VIREO_CONTROL_REPORT(work, kReportNotice, text);
}

// A list's entries, or an extra list's, and the descriptions they need; false (reported)
// for an entry the checks refuse.
bool checkEntries(const std::uint8_t* entries, std::int32_t count, const ImageSpan& image, std::int32_t& descriptions,
                  const void* work) {
    ManyDrawObjectOps& ops = manyDrawObjectOps();
    for (std::int32_t j = 0; j < count; ++j) {
        const std::uint8_t* e = entries + static_cast<std::size_t>(j) * kEntrySize;
        // A true result from check means refusal, the reverse of most calls here.
        if (ops.check(work, e)) {
            report(work, "エラーのあるデータがありました。 FootStep: %d", j);
            return false;
        }
        // Counts one instance for the entry and another for its foot mark, the same way setUpList
        // creates them. construct sizes its memory from this sum.
        ++descriptions;
        if (hasFootMark(e)) {
            // Once the offset has passed here, setUpList can add it to the image base without
            // testing it again.
            const std::uint8_t* mark =
                resolveImageArray(image, static_cast<std::uint32_t>(readS32(e + 448)), 1, kObjectDescriptionSize);
            if (!mark || ops.check(work, mark)) {
                report(work, "エラーのあるデータがありました。 FootStep: %d フットマーク", j);
                return false;
            }
            ++descriptions;
        }
        // Kind 0 needs no parameters, kind 1 needs its 64 bytes inside the image, and another kind
        // is refused.
        const bool motionFits =
            motionKind(e) == 0 ||
            (motionKind(e) == 1 &&
             resolveImageArray(image, static_cast<std::uint32_t>(readS32(e + 440)), 1, kMotionParameterBytes));
        if (!motionFits) {
            report(work, "サポートしていない運動計算のデータがありました。 FootStep: %d", j);
            return false;
        }
    }
    return true;
}

// Per instance, the entry it belongs to and the description it was made from.
struct InstanceSource {
    // For a foot mark this is still the owning entry, from which calc reads the motion kind;
    // description then points at the mark's own data. For an ordinary object the two are equal.
    const std::uint8_t* entry;
    const std::uint8_t* description;
};
// The field is typed as an array of pointers but holds these pairs, so access to it has to go
// through this cast.
InstanceSource* sources(const FootStepState& s) {
    return reinterpret_cast<InstanceSource*>(s.instanceDescriptions);
}

// Expects a list that checkEntries has passed, and appends to the instances counted so far.
// keyMaterial must be the value that addMark later builds its key from.
bool setUpList(FootStepState& s, const std::uint8_t* entries, std::int32_t count, std::int32_t keyMaterial,
               const ImageSpan& image, const void* work) {
    ManyDrawObjectOps& ops = manyDrawObjectOps();
    for (std::int32_t j = 0; j < count; ++j) {
        const std::uint8_t* e = entries + static_cast<std::size_t>(j) * kEntrySize;
        for (int foot = 0; foot < 2; ++foot) {
            if (foot && !hasFootMark(e)) continue;
            const std::uint8_t* d = foot ? image.base + static_cast<std::uint32_t>(readS32(e + 448)) : e;
            ObjectInstance& instance = s.instances[s.instanceCount];
            // instanceCount has not grown yet when setup fails, so destruct releases just the
            // instances completed before this one.
            if (!ops.setup(work, d, instance)) return false;
            instance.bytes[142] |= foot ? 0x60 : 0x20;
            sources(s)[s.instanceCount] = InstanceSource{e, d};
            // The map stores the index of the instance, which stays valid as the array does not
            // move.
            s.keys->Add(instanceKey(j, keyMaterial, foot != 0), static_cast<std::uintptr_t>(s.instanceCount));
            ++s.instanceCount;
        }
    }
    return true;
}

struct Pose {
    Vector position;
    Vector normal;
    Quaternion orientation;
};

// A zero quaternion becomes the identity rotation instead of a division by zero.
Quaternion normalised(const Quaternion& q) {
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return n > 0.0f ? Quaternion(q.x / n, q.y / n, q.z / n, q.w / n) : Quaternion(0, 0, 0, 1);
}

// Finds where and how an object lies. A foot mark moves to the point hit by the cast, while other
// objects keep the requested position and take only the normal.
Pose groundPose(const FootStepRequest& r, bool cast, bool noCast, bool foot, const std::uint8_t* e) {
    Pose pose{r.position, Vector(0, 1, 0, 0), Quaternion(0, 0, 0, 1)};
    FootStepGround* ground = gGround.load();
    if (cast && !noCast && ground) {
        Vector hit, normal;
        // Starting 0.2 above the position lets a foot that has sunk slightly into the ground still
        // hit the surface.
        if (ground->castDown(Vector(r.position.x, r.position.y + 0.2f, r.position.z, 1.0f), hit, normal)) {
            pose.normal = Vector(normal.x, normal.y, normal.z, 0.0f);
            // The extra 0.01 keeps the mark from lying in the same plane as the ground.
            if (foot) pose.position = Vector(hit.x, hit.y + 0.01f, hit.z, 1.0f);
        }
    }
    // Half a turn is added in every case. The facing counts for foot marks and for entries with
    // bit 0x10; other objects share one fixed heading.
    const float angle = (foot || (placementFlags(e) & 0x10)) ? r.facing + kPi : kPi;
    const float s = std::sin(angle * 0.5f);
    // A rotation about the normal, from the sine and cosine of half the angle. On flat ground with
    // facing 0 the angle is pi and the result is (0, 1, 0, 0) apart from rounding.
    const Quaternion turn(pose.normal.x * s, pose.normal.y * s, pose.normal.z * s, std::cos(angle * 0.5f));
    float shortest[4];
    const float up[3] = {0, 1, 0};
    const float to[3] = {pose.normal.x, pose.normal.y, pose.normal.z};
    // The tilt that carries straight up onto the normal; joined with the turn, it makes the object
    // follow a slope.
    rotationBetween(shortest, up, to);
    pose.orientation = normalised(turn.multiply(Quaternion(shortest[0], shortest[1], shortest[2], shortest[3])));
    return pose;
}

void addMark(FootStepState& s, const std::uint8_t* e, std::int32_t entry, std::int32_t material, const Pose& pose,
             bool foot, const FootStepRequest& r, const void* work) {
    MapNs::UsIntMap::Value value = 0;
    // A missing key is reported and places nothing. It is tested before head moves, so the ring is
    // left as it was.
    if (!s.keys->Get(instanceKey(entry, material, foot), &value)) {
        char text[256];
        std::snprintf(text, sizeof text, "対応するデータが取得出来なかった。Bg: %d FootStep: %d FootMark: %d", material,
                      entry, foot ? 1 : 0);
        VIREO_CONTROL_REPORT(work, kReportNotice, text);
        return;
    }
    const auto instance = static_cast<std::int32_t>(value);
    // The head steps backwards, so the newest mark comes first: with a capacity of 4, head 0 goes
    // to 3. In a full ring that slot holds the oldest mark, which is overwritten.
    s.head = static_cast<std::int16_t>(s.head - 1 < 0 ? s.capacity - 1 : s.head - 1);
    FootMark& mark = s.ring[s.head];
    // The slot may still hold an older mark, whose motion and animation must not carry over.
    std::memset(static_cast<void*>(&mark), 0, sizeof mark);
    ManyDrawObjectOps& ops = manyDrawObjectOps();
    ops.start(sources(s)[instance].description, s.instances[instance], mark.animation);
    Vector offset(0, 0, 0, 0), velocity(0, 0, 0, 0);
    // Foot marks stay where the foot landed; other objects receive an offset and a velocity.
    if (!foot) ops.scatter(work, e + 432, placementFlags(e), offset, velocity);
    // The indices are narrowed to single bytes below. Extra entries arrive with material -1, which
    // passes this test and fits the signed field.
    if (material > kMaterialCount - 1) plat::os::fatal("Bgマテリアルインデックス error!");
    if (entry > 255) plat::os::fatal("フットステップインデックス error!");
    mark.age = 0;
    mark.sceneHandle = r.character ? r.character->sceneHandle : 0;
    mark.material = static_cast<std::int8_t>(material);
    mark.entry = static_cast<std::uint8_t>(entry);
    mark.instance = static_cast<std::uint8_t>(instance);
    mark.footMark = foot ? 1 : 0;
    mark.position = Vector(pose.position.x + offset.x, pose.position.y + offset.y, pose.position.z + offset.z, 1.0f);
    mark.velocity = velocity;
    mark.orientation = pose.orientation;
    mark.fade = 1.0f;
    const float up = lift(e);
    // Lifts along the ground's normal and not straight up, so the gap stays the same on a slope.
    if (up != 0.0f)
        mark.position = Vector(mark.position.x + pose.normal.x * up, mark.position.y + pose.normal.y * up,
                               mark.position.z + pose.normal.z * up, 1.0f);
    if (!foot && motionKind(e) == 1) {
        Vector start = r.position;
        ops.startMotion(e, start, mark.motion);
    }
    // Stops at the capacity, since from then on each new mark replaces one. Finished marks stay in
    // the count until they are overwritten.
    s.live = static_cast<std::int16_t>(std::min<std::int32_t>(s.live + 1, s.capacity));
}

void placeEntry(FootStepState& s, const std::uint8_t* e, std::int32_t entry, std::int32_t material,
                const FootStepRequest& r, bool noCast, bool wantsFootMarks, EffectRandom& random, const void* work) {
    // The key is looked up first, so an entry without such an instance is passed over without the
    // report from addMark.
    if (hasFootMark(e) && wantsFootMarks && s.keys->Find(instanceKey(entry, material, true))) {
        const Pose pose = groundPose(r, true, noCast, true, e);
        addMark(s, e, entry, material, pose, true, r, work);
    }
    // The fixed part plus a random part. With a total of 0 the entry leaves at most its foot mark.
    const std::int32_t n = baseCount(e) + randomIndexUpTo(random, randomCount(e));
    if (n <= 0) return;
    // One cast serves all n objects, and addMark scatters them around it. Unlike a foot mark,
    // these ask for the cast only with bit 0x8.
    const Pose pose = groundPose(r, (placementFlags(e) & 0x8) != 0, noCast, false, e);
    for (std::int32_t k = 0; k < n; ++k) addMark(s, e, entry, material, pose, false, r, work);
}

// Mask 12 gives 2; a mask with no bit below the limit gives -1.
std::int32_t lowestBit(std::uint32_t mask, std::int32_t bits) {
    for (std::int32_t b = 0; b < bits; ++b)
        if (mask & (1u << b)) return b;
    return -1;
}

// The maps were built in place inside the block, so their destructors are called by hand, before
// the block is released. Null pointers allow for a construct that failed early, and stop a second
// destruction.
void releaseMaps(FootStepState& s) {
    if (s.materials) s.materials->~UsIntMap();
    if (s.keys) s.keys->~UsIntMap();
    s.materials = s.keys = nullptr;
}

}  // namespace

// Null for an index outside the table, which callers use to tell that no material was named.
const char* materialName(std::int32_t index) {
    return index >= 0 && index < kMaterialCount ? kMaterialNames[index] : nullptr;
}

void setFootStepGround(FootStepGround* ground) { gGround.store(ground); }
FootStepGround* footStepGround() { return gGround.load(); }

// Decodes the front of the image. The two offsets count from the start of the image and are
// unchecked until construct resolves them; on false, out is untouched.
bool readParameters(FootStepData& out, const std::uint8_t* block, std::uint32_t size) {
    if (!block || size < kParameterSize) return false;
    out.listsOffset = static_cast<std::uint32_t>(readS32(block));
    out.listCount = readS32(block + 4);
    out.extraOffset = static_cast<std::uint32_t>(readS32(block + 8));
    out.extraCount = readS32(block + 12);
    out.testInterval = readS32(block + 16);
    out.testBgMaterial = readU16(block + 22);
    out.testFootKinds = readU16(block + 24);
    out.testFootMarks = block[26];
    out.version = block[27];
    return true;
}

// Works in three stages: check the data, allocate, then fill. A failure in the first leaves
// nothing to free, whereas one in the last has to go through destruct.
bool construct(FootStepState& state, const FootStepData& data, const ImageSpan& image, ControlMemory& memory) {
    const void* work = memory.work();
    state = FootStepState{};
    initBounds(state.bounds);
    if (data.version != kDataVersion) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "version error! バージョンが違うのでフットステップを無効にします。");
        return false;
    }
    const std::int32_t capacity = std::min(getResidentManyDrawCount(), kMaxMarks);
    // A list's index is its marks' material index, which must name one of the 27 materials.
    if (data.listCount > kMaterialCount || data.listCount < 0) {
        report(work, "フットステップ情報でエラーが発生しました。Bg: %d", data.listCount);
        return false;
    }
    // The extra entries are checked along with the lists, because a step can chain to them by
    // index.
    state.extras = resolveImageArray(image, data.extraOffset, data.extraCount, kEntrySize);
    std::int32_t descriptions = 0;
    if (!state.extras || !checkEntries(state.extras, data.extraCount, image, descriptions, work)) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "Extraフットステップ情報でエラーが発生しました。");
        return false;
    }
    state.lists = resolveImageArray(image, data.listsOffset, data.listCount, kListSize);
    if (!state.lists) {
        report(work, "フットステップ情報でエラーが発生しました。Bg: %d", 0);
        return false;
    }
    for (std::int32_t i = 0; i < data.listCount; ++i) {
        const std::uint8_t* list = state.lists + i * kListSize;
        const std::uint8_t* entries =
            resolveImageArray(image, static_cast<std::uint32_t>(readS32(list)), readS32(list + 4), kEntrySize);
        if (!entries || !checkEntries(entries, readS32(list + 4), image, descriptions, work)) {
            report(work, "フットステップ情報でエラーが発生しました。Bg: %d", i);
            return false;
        }
    }
    // Marks name their instance with a single byte, so the total has to be bounded before
    // instances are made.
    if (descriptions > kMaxInstances) {
        report(work, "フットステップ情報が多すぎます。 Num: %d", descriptions);
        return false;
    }
    if (capacity <= 0) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        return false;
    }
    // One block holds the instances, their sources, the sort buffer of draw and the two maps, in
    // that order. Sizes are rounded up to 16 where the next part needs it, so 72 becomes 80.
    const std::size_t instanceBytes = kObjectInstanceSize * static_cast<std::size_t>(descriptions);
    const std::size_t sourceBytes = (sizeof(InstanceSource) * static_cast<std::size_t>(descriptions) + 15) / 16 * 16;
    // Eight bytes a mark, the size of the Item in draw: a float and a 16-bit index with padding.
    const std::size_t sortBytes = 8 * static_cast<std::size_t>(capacity);
    const std::size_t mapBytes = (sizeof(UsIntMap) + 15) / 16 * 16;
    state.block = memory.allocate(instanceBytes + sourceBytes + sortBytes + 2 * mapBytes);
    // Tried only once the block exists, so the failure path below has at most the block to
    // release.
    state.ring = static_cast<FootMark*>(state.block ? memory.allocate(sizeof(FootMark) * capacity) : nullptr);
    if (!state.block || !state.ring) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        memory.release(state.block);
        state = FootStepState{};
        return false;
    }
    auto* bytes = static_cast<std::uint8_t*>(state.block);
    // Stops short of the maps, which are constructed in place further down.
    std::memset(bytes, 0, instanceBytes + sourceBytes + sortBytes);
    std::memset(static_cast<void*>(state.ring), 0, sizeof(FootMark) * capacity);
    state.instances = reinterpret_cast<ObjectInstance*>(bytes);
    state.instanceDescriptions = reinterpret_cast<const std::uint8_t**>(bytes + instanceBytes);
    std::uint8_t* maps = bytes + instanceBytes + sourceBytes + sortBytes;
    // At least one place is requested even when there are no lists; the same goes for the keys.
    state.materials = new (maps) UsIntMap(static_cast<std::uint32_t>(std::max(data.listCount, 1)), false);
    state.keys = new (maps + mapBytes) UsIntMap(static_cast<std::uint32_t>(std::max(descriptions, 1)), false);
    state.capacity = static_cast<std::int16_t>(capacity);
    state.listCount = data.listCount;
    state.image = image.base;
    state.extraCount = data.extraCount;
    // Key material 0xff matches the -1 that footStep passes for a chained extra entry.
    if (!setUpList(state, state.extras, data.extraCount, 0xff, image, work)) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "Extraフットステップリストの初期化でエラーが発生しました。");
        // The maps and perhaps some instances exist by now, so a plain release of the memory would
        // skip their clean-up.
        destruct(state, memory);
        return false;
    }
    for (std::int32_t i = 0; i < data.listCount; ++i) {
        const std::uint8_t* list = state.lists + i * kListSize;
        // A list with an unknown material number is still set up but gets no name, so footStep
        // cannot reach it.
        if (const char* name = materialName(readU16(list + 56))) {
            // Two lists with one name would leave open which of them a step uses, so the whole
            // control is refused.
            if (state.materials->Find(nameHash(name))) {
                char text[256];
                std::snprintf(text, sizeof text, "フットステップ: Bgマテリアルの重複を発見しました。Bg: %d Name: %s", i, name);
                VIREO_CONTROL_REPORT(work, kReportNotice, text);
                destruct(state, memory);
                return false;
            }
            state.materials->Add(nameHash(name), static_cast<std::uintptr_t>(i));
        }
        const std::uint8_t* entries = image.base + static_cast<std::uint32_t>(readS32(list));
        if (!setUpList(state, entries, readS32(list + 4), i, image, work)) {
            report(work, "Bgマテリアルのフットステップリスト初期化でエラーが発生しました。Bg: %d", i);
            destruct(state, memory);
            return false;
        }
    }
    // draw works out where its sort buffer starts from instanceCount, while the block was laid out
    // from descriptions. Were the two to differ, the buffer would overlap other data.
    if (state.instanceCount != descriptions) plat::os::fatal("初期化漏れがあります。");
    state.testTimer = 0;
    return true;
}

// Instances go first, because their sources lie in the block that is released last. A state that
// never got instances has a count of 0 and skips the loop.
void destruct(FootStepState& state, ControlMemory& memory) {
    ManyDrawObjectOps& ops = manyDrawObjectOps();
    for (std::int32_t i = 0; i < state.instanceCount; ++i)
        ops.release(memory.work(), sources(state)[i].description, state.instances[i]);
    releaseMaps(state);
    memory.release(state.ring);
    memory.release(state.block);
    state = FootStepState{};
}

// Settles the material name, foot kind and mark, looks up the material's list and places its first
// matching entry, followed by one chained extra. Where nothing fits, it returns without placing
// anything.
void footStep(FootStepState& s, const FootStepData& data, const FootStepRequest& r, EffectRandom& random,
              const void* work) {
    if (!s.materials || !s.ring) return;
    const FootStepCharacter* character = r.character;
    if (character && !character->leavesFootsteps) return;
    const char* name = nullptr;
    // The extra zero byte ends a name that fills all kSize characters.
    char requestName[FixedName::kSize + 1] = {};
    if (r.material) {
        std::memcpy(requestName, r.material->chars, FixedName::kSize);
        name = requestName;
    }
    // A valid index takes precedence over the name in the request; an index outside the table
    // leaves that name in force.
    if (const char* table = materialName(r.materialIndex)) name = table;
    bool noCast = character && character->noGroundCast;
    std::int32_t footKind = 0;
    std::int32_t footMark = r.footMark;
    bool wantsFootMarks = true;
    // In test mode the material, the foot kind and the mark come from the data. An unknown
    // material is reported here and then stopped by the lookup below.
    if (debugOptionWord(kDebugLogWord) & kDebugFootStepTestSwitch) {
        name = materialName(data.testBgMaterial);
        if (!name || !s.materials->Find(nameHash(name))) {
            char text[256];
            std::snprintf(text, sizeof text, "FootStep: データにない id がありました。 Resource Id: %s FamilyResName: %s",
                          name ? name : "", character && character->familyName ? character->familyName : "UnKnown");
            VIREO_CONTROL_REPORT(work, kReportNotice, text);
        }
        if (data.testBgMaterial == kWaterMaterial) noCast = true;
        // An empty mask gives foot kind 0, while an empty mark mask further down keeps the mark of
        // the request.
        footKind = std::max(0, lowestBit(data.testFootKinds, 16));
        const std::int32_t testMark = lowestBit(data.testFootMarks, 8);
        if (testMark >= 0) footMark = testMark;
    }
    // Comes after the test values, so a character with a family decides its own foot kind even in
    // test mode.
    if (character && character->hasFamily) {
        footKind = character->footKind;
        wantsFootMarks = character->wantsFootMarks;
    }
    // The ranges also keep the shifts below within the 16 and 8 bits of the masks.
    if (!name || !*name || footMark < 0 || footMark > 7 || footKind < 0 || footKind > 15) return;
    MapNs::UsIntMap::Value value = 0;
    if (!s.materials->Get(nameHash(name), &value)) return;
    const auto listIndex = static_cast<std::int32_t>(value);
    const std::uint8_t* list = s.lists + listIndex * kListSize;
    const std::int32_t count = readS32(list + 4);
    // The list's entries were checked against the image in Construct.
    const std::uint8_t* entries = s.image + static_cast<std::uint32_t>(readS32(list));
    const std::uint8_t* first = nullptr;
    std::int32_t entryIndex = -1;
    // The first match wins, so the order of entries in the data is their priority. Foot kind 2
    // tests bit 0x4 and mark 1 tests bit 0x2.
    for (std::int32_t j = 0; j < count && !first; ++j) {
        const std::uint8_t* e = entries + static_cast<std::size_t>(j) * kEntrySize;
        if ((footKinds(e) & (1u << footKind)) && (footMarks(e) & (1u << footMark))) {
            first = e;
            entryIndex = j;
        }
    }
    if (!first) return;
    placeEntry(s, first, entryIndex, listIndex, r, noCast, wantsFootMarks, random, work);
    // Follows a single link: the extra entry's own chained index is not looked at. The bounds test
    // covers -1 as well as an index past the extras.
    const std::int32_t extra = chained(first);
    if (extra >= 0 && extra < s.extraCount)
        placeEntry(s, s.extras + static_cast<std::size_t>(extra) * kEntrySize, extra, -1, r, noCast, wantsFootMarks,
                   random, work);
}

void calc(FootStepState& s, const FootStepData& data, std::int32_t elapsedTicks, EffectRandom& random,
          const void* work) {
    if (!s.ring) return;
    if (debugOptionWord(kDebugLogWord) & kDebugFootStepTestSwitch) {
        s.testTimer -= elapsedTicks;
        if (s.testTimer <= 0) {
            FootStepRequest test;
            test.position = Vector(0, 0, 0, 1);
            footStep(s, data, test, random, work);
            // Adding the interval keeps the overshoot: a timer at 10 less 30 ticks is -20, and an
            // interval of 100 leaves 80. At most one test step is made per call.
            s.testTimer += data.testInterval;
        }
    }
    // Gathered anew each call and copied at the end, so the bounds shrink again once marks have
    // finished.
    ControlBounds box;
    initBounds(box);
    ManyDrawObjectOps& ops = manyDrawObjectOps();
    for (std::int32_t k = 0; k < s.live; ++k) {
        // k = 0 is the newest mark. With a capacity of 8 and head 6, k = 3 wraps round to slot 1.
        FootMark& mark = s.ring[(s.head + k) % s.capacity];
        if (mark.finished()) continue;
        if (mark.material > kMaterialCount - 1) plat::os::fatal("Bgマテリアルインデックス error! calc");
        const InstanceSource& source = sources(s)[mark.instance];
        mark.age += elapsedTicks;
        // On false the mark gets bit 0x4 in its flags, and its motion and bounds are skipped for
        // this call.
        if (!ops.update(work, source.description, s.instances[mark.instance], mark.animation, mark.age, elapsedTicks)) {
            mark.animation.flags |= 0x4;
            continue;
        }
        // Foot marks are left out even if their entry has a motion, so they stay in place.
        if (!mark.footMark && motionKind(source.entry) == 1)
            ops.updateMotion(work, source.entry, mark.position, mark.velocity, mark.motion, elapsedTicks);
        ControlBounds object;
        initBounds(object);
        ops.bounds(source.description, s.instances[mark.instance].scale(), object);
        // The object's box is relative to the mark, so both corners are shifted by its position.
        const Vector& at = mark.position;
        widenBounds(box, Vector(at.x + object.minimum.x, at.y + object.minimum.y, at.z + object.minimum.z, 1));
        widenBounds(box, Vector(at.x + object.maximum.x, at.y + object.maximum.y, at.z + object.maximum.z, 1));
    }
    copyBounds(s.bounds, box);
}

void draw(FootStepState& s, const Vector& unitColour, const Matrix44& view, const void* work) {
    // Written as a negated comparison, so an alpha that is not a number also draws nothing.
    if (!(unitColour.w > 0.0f) || !s.ring || !s.block) return;
    // Must stay within the 8 bytes a mark that construct reserves.
    struct Item {
        float z;
        std::int16_t index;
    };
    // The sort buffer begins right behind the rounded-up sources. This repeats the sum in
    // construct, and the two have to change together.
    auto* items = reinterpret_cast<Item*>(reinterpret_cast<std::uint8_t*>(s.instanceDescriptions) +
                                          (sizeof(InstanceSource) * static_cast<std::size_t>(s.instanceCount) + 15) / 16 * 16);
    std::int32_t count = 0;
    for (std::int32_t k = 0; k < s.live; ++k) {
        const std::int32_t index = (s.head + k) % s.capacity;
        FootMark& mark = s.ring[index];
        if (mark.finished()) continue;
        mark.fade = 1.0f;
        if (mark.fade > 0.0f) items[count++] = Item{transformPoint(mark.position, view).z, static_cast<std::int16_t>(index)};
    }
    // The order by depth matters as blended marks can overlap. The ring itself stays unsorted,
    // since its order tells the age.
    std::sort(items, items + count, [](const Item& a, const Item& b) { return a.z < b.z; });
    ManyDrawObjectOps& ops = manyDrawObjectOps();
    for (std::int32_t n = 0; n < count; ++n) {
        const FootMark& mark = s.ring[items[n].index];
        const InstanceSource& source = sources(s)[mark.instance];
        ObjectDrawRecord record;
        record.work = work;
        record.description = source.description;
        record.instance = &s.instances[mark.instance];
        record.state = &mark.animation;
        record.age = mark.age;
        record.fade = mark.fade;
        Matrix44 m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
        // An object that faces the camera gets its position only; the others also lie along the
        // ground.
        if (!objectFacesCamera(source.description)) m.makeRotationQuaternion(mark.orientation);
        m.row[3] = Vector(mark.position.x, mark.position.y, mark.position.z, 1.0f);
        record.matrix = m;
        ops.draw(record);
    }
}

// Carries marks already placed along when their space changes. Positions take the full matrix,
// velocities only its directional part, so a pure shift leaves the speed alone.
void retransform(FootStepState& s, const Matrix44& matrix) {
    if (!s.ring) return;
    for (std::int32_t k = 0; k < s.live; ++k) {
        FootMark& mark = s.ring[(s.head + k) % s.capacity];
        if (mark.finished()) continue;
        mark.position = transformPoint(Vector(mark.position.x, mark.position.y, mark.position.z, 1.0f), matrix);
        mark.position.w = 1.0f;
        mark.velocity = transformDirection(mark.velocity, matrix);
    }
}

namespace {

using Slots = ManyGenerateDrawSlots<FootStepWork, FootStepData>;
namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;

// Needs the whole image and not just the parameters, because the lists and entries are found by
// offsets into it.
bool constructSlot(void* work) {
    FootStepData data;
    const ImageSpan image = Slots::image(work);
    if (!readParameters(data, image.base, image.size)) return false;
    WorkMemory memory(work);
    return construct(static_cast<FootStepWork*>(work)->state, data, image, memory);
}
bool calcSlot(void* work, std::int32_t elapsed) {
    FootStepData data;
    if (!Slots::parameters(work, data, readParameters)) return false;
    calc(static_cast<FootStepWork*>(work)->state, data, elapsed, Slots::random(), work);
    return true;
}
void drawSlot(void* work, void*) {
    auto* w = static_cast<FootStepWork*>(work);
    Matrix44 view;
    S::GetViewMatrix_Static(work, view);
    draw(w->state, Slots::unitColour(*w), view, work);
}
void eventSlot(void* work, const void* record) {
    const auto* event = static_cast<const Varn::Kiva::Engine::Vfx::Kax::Control::EffectEvent*>(record);
    // Acts only on type 3 with a matrix attached; other events are ignored.
    if (event && event->type == 3 && event->difference)
        retransform(static_cast<FootStepWork*>(work)->state, *event->difference);
}
bool boundsSlot(void* work, void* report) {
    // The identity is passed because the box was gathered from the marks' own positions and needs
    // no further transform.
    return Slots::reportBounds(report, Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
                               static_cast<FootStepWork*>(work)->state.bounds);
}
void debugPrintSlot(void*, Varn::Kiva::Engine::Vfx::Common::Io::Printer*) {}
// Kind 2 carries a FootStepRequest; it runs under the effect's context lock.
void parameterSlot(void* work, std::uintptr_t kind, std::uintptr_t request) {
    if (kind != 2 || !request) return;
    FootStepData data;
    // Read before the lock is taken, so this early return has nothing to unlock.
    if (!Slots::parameters(work, data, readParameters)) return;
    S::LockContext_Static(work);
    footStep(static_cast<FootStepWork*>(work)->state, data, *reinterpret_cast<const FootStepRequest*>(request),
             Slots::random(), work);
    // footStep has several early returns of its own, so the unlock stands here, after the call,
    // and covers all of them.
    S::UnlockContext_Static(work);
}

}  // namespace

void describe(ControlModule& module) {
    Slots::describeLayout(module, 2, 0x480233, 0x8, kParameterSize);
    // Most slots are this control's own, but teardown uses the shared destructSlot. The parameter
    // handler is the way footstep requests get in.
    module.handlers.construct = constructSlot;
    module.handlers.destruct = Slots::destructSlot;
    module.handlers.calc = calcSlot;
    module.handlers.draw = drawSlot;
    module.handlers.event = eventSlot;
    module.handlers.bounds = boundsSlot;
    module.handlers.debugPrint = debugPrintSlot;
    module.handlers.parameter = parameterSlot;
}

}  // namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawFootStep
