// Trigger boxes: the kind table, the common set-up, the contact and crossing protocol and the
// kinds with their own state.
#include "app/common/scene/layout/TriggerBoxInstanceObject.h"

#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Lay/Default/Misc/ScreenEnv/LayToolScreenEnvironment.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetMapLoad.h>
#include <app/common/scene/datasheet/SceneDataSheetActivation.h>
#include <app/common/scene/object/SceneObject.h>
#include <app/common/scene/layout/VireoLayoutBaseObjects.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>
#include <map>
#include <mutex>

namespace vireo::scene::Layout {

namespace L = ::Varn::Kiva::Engine::Lay::Calyra::Layout;
namespace CK = ::Varn::Kiva::Engine::Lay::Calyra::External::Kinet;
namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
using ::Varn::Kiva::Engine::Math::Vector;

namespace {

using H = TriggerBoxHears;

// kind, info bytes, base bytes, converted words, count, flags offset, hears, passive
const TriggerBoxKindInfo kKinds[] = {
    {0, 44, 40, {32, 36}, 2, 32, H::Contacts, false},
    {1, 96, 68, {32}, 1, 32, H::Crossings, false},
    {3, 40, 8, {32}, 1, 32, H::None, true},
    {4, 96, 80, {32, 36}, 2, 32, H::Contacts, false},
    {5, 100, 124, {32, 36}, 2, 36, H::Crossings, false},
    {6, 104, 116, {32, 36, 40}, 3, 40, H::Crossings, false},
    {7, 96, 104, {32}, 1, 32, H::Crossings, false},
    {8, 96, 116, {32}, 1, 32, H::Crossings, false},
    {9, 52, 68, {32, 36, 40}, 3, 40, H::Contacts, false},
    {10, 100, 152, {32, 36}, 2, 36, H::Crossings, false},
    {11, 100, 136, {32, 36}, 2, 36, H::Crossings, false},
    {12, 100, 84, {32, 36}, 2, 36, H::Crossings, false},
    {13, 100, 100, {32, 36}, 2, 36, H::Crossings, false},
    {14, 96, 68, {32}, 1, 32, H::None, true},
    {15, 108, 68, {80, 104}, 2, 80, H::Contacts, false},
    {16, 128, 68, {64}, 1, 64, H::Contacts, false},
    {17, 96, 84, {32, 36}, 2, 32, H::Crossings, false},
    {18, 96, 80, {32, 36}, 2, 32, H::None, true},
    {19, 148, 68, {128}, 1, 128, H::Contacts, false},
    {20, 100, 104, {32}, 1, 32, H::Contacts, false},
    {21, 136, 68, {32, 36}, 2, 32, H::Contacts, false},
    {22, 100, 136, {32, 36}, 2, 36, H::Contacts, false},
    {23, 104, 100, {32, 36}, 2, 32, H::Crossings, false},
    {24, 100, 68, {32, 52, 56, 60}, 4, 32, H::None, true},
    {25, 68, 36, {32}, 1, 32, H::Contacts, false},
    {26, 204, 4, {16, 136}, 2, -1, H::Contacts, false},
    {27, 116, 4, {}, 0, -1, H::Contacts, false},
    {28, 56, 4, {52}, 1, -1, H::Contacts, false},
};

// The boxes by event word: value A carries 32 bits, so the word names the box.
std::mutex& boxesMutex() {
    // Guards both the box table and gNextWord; the constructor, the destructor and fromEventWord
    // take it.
    static std::mutex m;
    return m;
}
std::map<std::uint32_t, TriggerBoxInstanceObjectBase*>& boxes() {
    static std::map<std::uint32_t, TriggerBoxInstanceObjectBase*> table;
    return table;
}
// Starts at 1 and skips 0 when it wraps, so an event word of 0 names no box.
std::uint32_t gNextWord = 1;

// The scene object handle in a body's owner record; -1 when the body has none.
// An actor's bodies carry its part's user data record; the part's controller knows the
// scene object that owns it.
std::int32_t ownerHandleOf(RD::RigidBody* body) {
    // The user data is cast without a type check, so a body passed here must carry an
    // ActorUserData record or null. Each missing link on the way to the controller ends in -1.
    const auto* data = body ? static_cast<const ActorUserData*>(body->GetUserData()) : nullptr;
    const SceneActorActionController* controller = data && data->player ? data->player->actionController() : nullptr;
    return controller ? controller->ownerHandle : -1;
}

}  // namespace

// Searched and not indexed, because the table has no kind 2 and the row at position 2 is kind 3.
// An unknown kind gives null, which the constructor stores and initialize turns into false.
const TriggerBoxKindInfo* findTriggerBoxKind(std::int32_t kind) {
    for (const TriggerBoxKindInfo& k : kKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

// Works out which sources a box reacts to, as the mask that writeSourceMask hands to the body.
// Just kinds 0, 9 and 17 look at the flags; initialize reads those from the instance info and
// passes 0 for the others.
std::uint32_t triggerSourceMask(std::int32_t kind, std::uint32_t flags) {
    // The flags exclude: a clear bit lets its source in. Flags of 0 give 2 + 4 + 8 + 16 = 30, the
    // fixed mask of kinds 1 and 20, and flags of 0x5 leave 4 + 16 = 20.
    auto fromFlags = [flags]() {
        std::uint32_t m = 0;
        if (!(flags & 0x1)) m += 2;
        if (!(flags & 0x2)) m += 4;
        if (!(flags & 0x4)) m += 8;
        if (!(flags & 0x8)) m += 16;
        return m;
    };
    switch (kind) {
        case 0: return fromFlags();
        case 17: return fromFlags() | 0x80000000u;
        case 1:
        case 20: return 30;
        case 3:
        // Kind 4 is the one in this group that gets here from initialize; 3, 14, 18 and 24 return
        // earlier with a mask of 0 already written.
        case 4:
        case 14:
        case 18:
        case 24: return 0;
        // Here set bits let sources in, the reverse of fromFlags. Bit 0 governs 2, 4 and 8
        // together unless bit 28 is set; then bits 26 and 27 decide 4 and 8 separately. Flags of
        // 0x1 give 0x8000000E, while 0x14000001 gives 0x80000006.
        case 9: {
            std::uint32_t m = 0x80000000u;
            const bool bit0 = flags & 0x1, alt = flags & (1u << 28);
            if (bit0) m += 2;
            if (alt ? (flags & (1u << 26)) != 0 : bit0) m += 4;
            if (alt ? (flags & (1u << 27)) != 0 : bit0) m += 8;
            if (flags & 0x2) m += 16;
            return m;
        }
        case 16:
        case 21:
        case 27:
        case 28: return 2;
        case 25: return 24;
        default: return 0x80000002u;  // 5-8, 10-13, 15, 19, 22, 23, 26
    }
}

// info_ is the row of the kind table and may be null, while record_ is the instance info in the
// layout data. The box can be found by its event word from here on, before initialize has run.
TriggerBoxInstanceObjectBase::TriggerBoxInstanceObjectBase(EngineInstance* instance, std::int32_t kind,
                                                           GameRecord info)
    : VireoLayoutInstanceObject(instance, kind), kind_(kind), info_(findTriggerBoxKind(kind)), record_(info) {
    std::lock_guard<std::mutex> hold(boxesMutex());
    eventWord_ = gNextWord++;
    if (gNextWord == 0) gNextWord = 1;
    boxes()[eventWord_] = this;
}

TriggerBoxInstanceObjectBase::~TriggerBoxInstanceObjectBase() {
    // Stops listening before the box leaves the table, so the property keeps no pointer to a
    // destroyed listener.
    terminate();
    std::lock_guard<std::mutex> hold(boxesMutex());
    boxes().erase(eventWord_);
}

// Turns the word that sendEvent puts in value A back into its box, or null once the box is
// destroyed. The lock covers the lookup alone, so the pointer is good only while the box lives.
TriggerBoxInstanceObjectBase* TriggerBoxInstanceObjectBase::fromEventWord(std::uint32_t word) {
    std::lock_guard<std::mutex> hold(boxesMutex());
    const auto it = boxes().find(word);
    return it == boxes().end() ? nullptr : it->second;
}

L::ITriggerBoxInstanceObjectProperty* TriggerBoxInstanceObjectBase::triggerProperty() const {
    EngineInstance* engine = getLayoutInstance();
    L::ILayoutInstanceObjectProperty* p = engine ? engine->GetProperty() : nullptr;
    // The type test is what makes the static cast valid; a property of another type answers null,
    // and collisionPart then answers null as well.
    return p && p->GetType() == L::TriggerBoxBaseObject::kType ? static_cast<L::ITriggerBoxInstanceObjectProperty*>(p)
                                                                : nullptr;
}

CK::ILayRigidBodyManipulator* TriggerBoxInstanceObjectBase::collisionPart() const {
    L::ITriggerBoxInstanceObjectProperty* p = triggerProperty();
    return p ? p->GetRigidBodyManipulator() : nullptr;
}

void TriggerBoxInstanceObjectBase::writeSourceMask(std::uint32_t mask) {
    // Kept even when there is no body to write to, so sourceMask_ holds the last mask asked for
    // and not necessarily one the body received.
    sourceMask_ = mask;
    if (CK::ILayRigidBodyManipulator* part = collisionPart()) part->SetShapeUserValue(mask);
}

// Raises a crossing-tracked box whose local z scale is below the minimum; a scale equal to it
// stays as it is. This must run before the listener is added, because the property is made again
// here and a listener on the old one would be lost.
void TriggerBoxInstanceObjectBase::raiseGateHeight() {
    EngineInstance* engine = getLayoutInstance();
    L::ILayoutBaseObject* base = engine ? engine->GetBaseObject() : nullptr;
    if (!base || base->GetType() != L::TriggerBoxBaseObject::kType) return;
    if (!static_cast<L::ITriggerBoxBaseObject*>(base)->IsCrossingTracked()) return;
    Vector scale;
    engine->GetLocalScale(&scale);
    const float minimum = getMinimumTriggerHeight();
    if (scale.z >= minimum) return;
    scale.z = minimum;
    engine->SetLocalScale(scale);
    // The body was shaped from the old scale: the property and its shape are made again.
    engine->TerminateTypeSpec();
    engine->InitializeTypeSpec();
}

// Passive boxes get no listener, so no contact or crossing reaches them through this class, and
// terminate has nothing to undo.
void TriggerBoxInstanceObjectBase::passiveSetUp() {
    if (CK::ILayRigidBodyManipulator* part = collisionPart()) {
        part->SetBodySwitchA(false);
        part->SetBodySwitchB(false);
        part->SetBodySwitchC(false);
        part->SetCollisionGroup(kPassiveGroup);
    }
    writeSourceMask(0);
}

// Fails only for a kind without a table row; a missing or refused record does not stop the set-up.
// Conversion comes first because the flags below and kindSetUp read the record.
bool TriggerBoxInstanceObjectBase::initialize() {
    if (!info_) return false;
    // The instance info's words, once (a second set-up finds them converted).
    if (record_.present()) convertInfoWords(record_, info_->converted, info_->convertedCount);
    // Must be tested before the passive branch: the table marks kind 24 passive too, and that
    // branch would give it the passive switches and group without marking it enabled.
    if (kind_ == 24) {
        // Map-area information starts switched off; the box marks itself enabled while its
        // body stays inactive, so it counts as disabled until it is switched on.
        if (CK::ILayRigidBodyManipulator* part = collisionPart()) part->SetActive(false);
        writeSourceMask(0);
        markEnabled(true);
        kindSetUp();
        return true;
    }
    if (info_->passive) {
        passiveSetUp();
        kindSetUp();
        return true;
    }
    raiseGateHeight();
    // listening_ is set only when a listener was really added, and terminate relies on it to
    // remove one.
    if (L::ITriggerBoxInstanceObjectProperty* p = triggerProperty()) {
        p->AddEventListener(this);
        listening_ = true;
    }
    writeSourceMask(kDefaultSourceMask);
    std::uint32_t flags = 0;
    // These are not the offsets in the table's flags column: kinds 0 and 17 have 32 there and kind
    // 9 has 40. A record too short for the word reads as 0, which gives kind 0 a mask of 30.
    if (kind_ == 0 || kind_ == 17) flags = readWord(record_, 36);
    if (kind_ == 9) flags = readWord(record_, 32);
    // Kind 1 keeps the default mask written above; the other kinds that reach this line replace
    // it.
    if (kind_ != 1) writeSourceMask(triggerSourceMask(kind_, flags));
    kindSetUp();
    return true;
}

// Can be called repeatedly: the first call clears listening_, even when the property is already
// gone, and later calls, such as the destructor's, return at once.
void TriggerBoxInstanceObjectBase::terminate() {
    if (!listening_) return;
    if (L::ITriggerBoxInstanceObjectProperty* p = triggerProperty()) p->RemoveEventListener(this);
    listening_ = false;
}

bool TriggerBoxInstanceObjectBase::queryTriggerFlagA() const {
    switch (kind_) {
        case 3:
        case 5:
        case 6:
        case 7:
        case 8:
        case 10:
        case 11:
        case 12:
        case 15:
        case 16: return true;
        // Kind 9 answers by bit 0 of its word at 32, the same bit that lets sources 2, 4 and 8
        // into its mask.
        case 9: return (readWord(record_, 32) & 1u) != 0;
        default: return false;
    }
}

// Despite the name, this is the low byte of the property's listener count, so 256 listeners would
// read as 0.
std::int32_t TriggerBoxInstanceObjectBase::getTriggerParamByte() const {
    L::ITriggerBoxInstanceObjectProperty* p = triggerProperty();
    return p ? static_cast<std::int32_t>(p->GetEventListenerCount() & 0xFF) : 0;
}

// Null for kinds 26 to 28, which have no flags word, and for a record that ends before the word
// does: kind 15 has it at 80 and needs 84 bytes. The pointer leads into the layout data and is
// valid only as long as that is.
const std::uint32_t* TriggerBoxInstanceObjectBase::getInfoFlags() const {
    if (!info_ || info_->flagsOffset < 0) return nullptr;
    const std::size_t at = static_cast<std::size_t>(info_->flagsOffset);
    if (!record_.present() || at + 4 > record_.size) return nullptr;
    return reinterpret_cast<const std::uint32_t*>(record_.data + at);
}

void TriggerBoxInstanceObjectBase::OnTriggerContact(L::TriggerContactKind kind, const Contact* info) {
    onContact(static_cast<std::int32_t>(kind), info);
}

void TriggerBoxInstanceObjectBase::OnTriggerCrossing(const Crossing* info) {
    onGateCross(info);
}

// Value A carries the box's event word, which fromEventWord resolves. Value B carries 0 for
// contacts and the side for crossings.
void TriggerBoxInstanceObjectBase::sendEvent(const FixedName& objectName, std::int32_t code,
                                             std::uint32_t second) const {
    SceneValue16 a, b;
    a.words[0] = eventWord_;
    b.words[0] = second;
    SceneDataSheet::sendTriggerEvent(objectName, code, a, b);
}

// Sends an event for a player's trigger body only; the tests drop the box's own body, bodies
// without a scene object, non-players, the ghost body and shapes of other collision groups.
void TriggerBoxInstanceObjectBase::onContact(std::int32_t state, const Contact* contact) {
    if (!info_ || info_->hears != H::Contacts) return;
    if (!contact || !contact->other) return;
    if (CK::ILayRigidBodyManipulator* own = collisionPart(); own && own->IsSameBody(contact->other)) return;
    RD::RigidBody* body = contact->other->GetBody();
    Scene* scene = Scene::getInstance();
    if (!body || !scene) return;
    SceneObject* owner = scene->findObject(ownerHandleOf(body));
    if (!owner || ownerHandleOf(body) < 0 || !owner->isPlayer(true)) return;
    // The ghost gives no contact events at all, whereas onGateCross lets it through for gates that
    // are not recorded.
    if (body == scene->ghostBody()) return;
    const RD::Shape* shape = body->GetFirstShape();
    if (!shape || shape->GetCollisionGroup() != kTriggerBodyGroup) return;
    // Kinds 15 and 19 send just 27, on state 1, and stay silent on enter and leave. Kind 26 sends
    // 17, 27 and 18, and the remaining contact kinds send 17 and 18. The debug lines are printed
    // even where no event is sent.
    const bool flagA = kind_ == 15 || kind_ == 19;
    const bool flagB = kind_ == 26;
    const FixedName name = owner->name();
    switch (state) {
        case 0:
            if (!flagA) sendEvent(name, 17, 0);
            debugPrintf("[OVERLAP_ENTER] <%s / %s>\n", name.c_str(), getInstanceName());
            break;
        case 1:
            if (flagA || flagB) sendEvent(name, 27, 0);
            break;
        case 2:
            if (!flagA) sendEvent(name, 18, 0);
            debugPrintf("[OVERLAP_LEAVE] <%s / %s>\n", name.c_str(), getInstanceName());
            break;
        default:
            break;
    }
}

// Unlike contacts, crossings by objects that are not players are sent too, without a test of their
// collision group. The group and ghost rules below apply to players alone.
void TriggerBoxInstanceObjectBase::onGateCross(const Crossing* crossing) {
    if (!info_ || info_->hears != H::Crossings) return;
    if (!crossing || !crossing->other) return;
    RD::RigidBody* body = crossing->other->GetBody();
    Scene* scene = Scene::getInstance();
    if (!body || !scene) return;
    const std::int32_t handle = ownerHandleOf(body);
    SceneObject* owner = handle < 0 ? nullptr : scene->findObject(handle);
    if (!owner) return;
    const FixedName name = owner->name();
    if (owner->isPlayer(true)) {
        const RD::Shape* shape = body->GetFirstShape();
        if (!shape) return;
        if (body == scene->ghostBody()) {
            // A gate already recorded is not sent again for the ghost; one that is not recorded
            // falls through to the event below.
            if (scene->isGateRecorded(this)) {
                debugPrintf("[OVERLAP_GATE_GHOST] <%s / %s>\n", name.c_str(), getInstanceName());
                return;
            }
        } else {
            if (shape->GetCollisionGroup() != kTriggerBodyGroup) return;
            // Recorded after the group test, so a player's other bodies cannot put a gate on the
            // record.
            if (scene->isGateRecording()) scene->recordGate(this);
        }
    }
    sendEvent(name, 19, crossing->side);
    debugPrintf("[OVERLAP_GATE] <%s / %s>\n", name.c_str(), getInstanceName());
}

// ---- Kinds with their own state ----

GameRecord triggerBoxBaseParams(const TriggerBoxInstanceObjectBase& box) {
    VireoLayoutInstanceObject::EngineInstance* engine = box.getLayoutInstance();
    // A base object of another class yields an absent record through the dynamic cast, so callers
    // test present() and nothing else.
    auto* base = engine ? dynamic_cast<VireoTriggerBoxBaseObject*>(engine->GetBaseObject()) : nullptr;
    return base ? base->gameParams() : GameRecord{};
}

std::int32_t TerritoryBoxInstanceObject::getTerritoryValue() const {
    const GameRecord base = triggerBoxBaseParams(*this);
    if (!base.present()) return -1;
    // A name at 12 takes precedence and its hash is the value; the number at 8 counts only when
    // the name is empty. The cast to signed means a hash of 0x80000000 or more comes out negative.
    const FixedName name = readRecordName(base, 12);
    return name.chars[0] != '\0' ? static_cast<std::int32_t>(FixedName::hash(name))
                                  : static_cast<std::int32_t>(readWord(base, 8));
}

std::int32_t TerritoryBoxInstanceObject::getTerritoryFlags() const {
    const GameRecord& r = instanceInfo();
    // The word at 36 ends at byte 40, hence the size test. A stored word of all ones also reads as
    // -1, so that answer does not prove the record is missing.
    return r.present() && r.size >= 40 ? static_cast<std::int32_t>(readWord(r, 36)) : -1;
}

std::uint8_t TerritoryBoxInstanceObject::getTerritoryByte() const {
    const GameRecord& r = instanceInfo();
    // A single byte has no byte order, so it can be read whether or not the record was converted.
    return r.present() && r.size > 72 ? r.data[72] : 0;
}

VireoLayoutInstanceSharedFolder* TerritoryBoxInstanceObject::getTerritoryFolder() {
    // Only a successful lookup is remembered; a miss is tried again at the next call, so the
    // folder may appear later. The pointer is not checked again, so the folder must outlive its
    // use here.
    if (folder_) return folder_;
    if (SceneDataSheet* sheet = getCurrentDataSheet()) folder_ = sheet->findSharedFolderById(getTerritoryValue());
    return folder_;
}

std::int32_t MissionBoxInstanceObject::getMissionValue() const {
    const GameRecord& r = instanceInfo();
    // The low byte lies between 0 and 255, so -1 can only mean a missing or short record.
    return r.present() && r.size >= 40 ? static_cast<std::int32_t>(readWord(r, 36) & 0xFF) : -1;
}

std::uint32_t AutoDoorBoxInstanceObject::getDoorFlags() const {
    const GameRecord base = triggerBoxBaseParams(*this);
    return base.present() && base.size >= 44 ? readWord(base, 40) : 0;
}

std::int32_t TreasureBoxInstanceObject::findItemRecord(const FixedName& name) {
    (void)name;
    // Resident data sheets 13 and 30 are the game database's; until it serves them no name
    // is known.
    static bool logged = false;
    if (!logged) {
        logged = true;
        debugPrintf("[TriggerBox] treasure item records: the resident item sheets are not served yet\n");
    }
    itemId_ = -1;
    sheetFlag_ = 0;
    return itemId_;
}

void TreasureBoxInstanceObject::getItemRecord(std::uint8_t out[16]) const {
    std::memset(out, 0, 16);
}

void TreasureBoxInstanceObject::kindSetUp() {
    // initialize calls kindSetUp after the conversion, so the record's state is settled by now; a
    // refused record gives an empty name.
    findItemRecord(readRecordName(instanceInfo(), 32));
}

bool MapAreaInformationBoxInstanceObject::testAreaPoint(const Vector& point) const {
    // A hidden box contains no point, whatever its shape; testAreaSegment keeps the same rule.
    if (isHidden()) return false;
    return ::Varn::Kiva::Engine::Lay::Default::Misc::IsPointInAreaBoxFast(getLayoutInstance(), point);
}

// rectangle must point to four floats, taken in order as the area's bounds; null answers false.
// The caller supplies the world-to-local matrix.
bool MapAreaInformationBoxInstanceObject::testAreaSegment(const Vector& point, const float* rectangle,
                                                          const Matrix44& worldToLocal) const {
    if (isHidden() || rectangle == nullptr || getLayoutInstance() == nullptr) return false;
    const ::Varn::Kiva::Engine::Lay::Default::Misc::AreaRectangle area{rectangle[0], rectangle[1], rectangle[2],
                                                                       rectangle[3]};
    return ::Varn::Kiva::Engine::Lay::Default::Misc::IsPointInAreaBox(getLayoutInstance(), point, area, worldToLocal);
}

std::int32_t MapAreaInformationBoxInstanceObject::getAreaNumber() const {
    const GameRecord& r = instanceInfo();
    // The word at 52 needs 56 bytes. Its offset is among those initialize converts for kind 24, so
    // it is native once set-up has succeeded.
    if (!r.present() || r.size < 56) return -1;
    return static_cast<std::int32_t>(readWord(r, 52));
}

std::uint32_t MapAreaInformationBoxInstanceObject::getAreaValue() const {
    const GameRecord& r = instanceInfo();
    if (!r.present() || r.size < 68) return 0;
    // Byte 67 decides whether the word at 56 counts: below 2 the answer is 0 even if the word is
    // set. The byte lies past the last converted word, which ends at 63, so it is read as stored.
    return r.data[67] >= 2 ? readWord(r, 56) : 0;
}

}  // namespace vireo::scene::Layout
