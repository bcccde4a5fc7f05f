// The scene actor's character spec: its rows, what they set on the actor, rebinding to
// another spec, and the weapon and style attachments the rows and the database name.
#include <Kiva/Engine/Common/ThreadRandom.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_gf/FormatString.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::scene {

namespace {

// Finds the data rows of the actor's character spec and unpacks their bit fields into flags, sizes
// and controller settings. setInitialCharaSpec and rebindCharaSpec store the name and then call
// applyCharaSpec, which has resolveCharaRows cache the spec, family and sound rows on the actor.
// The getters further down read those cached rows and answer with fixed defaults while a row is
// null, so they follow the last spec applied. Weapon and style attachments combine the spec row
// with answers from one set of database hooks shared by the actors.
constexpr std::uint32_t bit(int n) {
    return 1u << n;
}
constexpr const char* kReportFile = "SceneActorCharaSpec";
constexpr std::uint32_t kRolePlanner = 21;
// Used for part 4 when the leader hook is unset or returns false; it equals the base of 180 with a
// value of 1.
constexpr std::int32_t kLeaderlessElement = 181;
constexpr std::int32_t kLeaderElementBase = 180;
constexpr std::int32_t kStyleElementBase = 189;

// The two members called in this code are tested before each call, so either may be left unset.
SceneActorDatabaseHooks gDatabaseHooks;

// n counts 32-bit words, not bytes; rowFloat converts from byte offsets.
std::uint32_t word(const void* row, std::uint32_t n) {
    return ds::readRecordWord(static_cast<const std::uint8_t*>(row), n);
}

// The word holds the bits of a float, so they are copied as they are: 0x3F800000 gives 1.0. A cast
// would convert the integer's value instead.
float wordFloat(const void* row, std::uint32_t n) {
    const std::uint32_t w = word(row, n);
    float f = 0.0f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}

// A signed field of width bits at shift.
std::int32_t signedField(std::uint32_t w, int shift, int width) {
    // The top bit of the field is its sign. With a width of 5, raw 9 stays 9 and raw 31 becomes 31
    // - 32 = -1. The width has to stay below 31 for the signed shift to hold.
    const std::uint32_t v = (w >> shift) & ((1u << width) - 1);
    return (v & (1u << (width - 1))) ? static_cast<std::int32_t>(v) - (1 << width)
                                     : static_cast<std::int32_t>(v);
}

// Writes the bit in both directions, so applying a spec without the property also clears a bit
// left by the previous spec.
void setBit(std::uint32_t& flags, int n, bool on) {
    flags = on ? flags | bit(n) : flags & ~bit(n);
}

// Indexed by part number minus one: part 1 reads the field ending in Id0, part 4 the one ending in
// Id3.
const char* const kWeaponElemFields[4] = {"s6WeaponElemId0", "s6WeaponElemId1", "s6WeaponElemId2",
                                          "s6WeaponElemId3"};
const char* const kNgWeaponElemFields[4] = {"s6NgWeaponElemId0", "s6NgWeaponElemId1", "s6NgWeaponElemId2",
                                            "s6NgWeaponElemId3"};

}  // namespace

// Replaces the whole set: a member unset in the new hooks is gone even if the old set had it.
void setSceneActorDatabaseHooks(const SceneActorDatabaseHooks& hooks) {
    gDatabaseHooks = hooks;
}

// Refers to the live set, so a reference kept by the caller shows later replacements.
const SceneActorDatabaseHooks& sceneActorDatabaseHooks() {
    return gDatabaseHooks;
}

// The three rows form a chain: the spec names the family, and the family names the sound row.
// Clearing them first means that a failed lookup leaves its own row and the ones after it null,
// never a row of the previous spec.
void SceneActor::resolveCharaRows() {
    charaSpecRow = nullptr;
    charaFamilyRow = nullptr;
    sdMastsRow = nullptr;
    if (!SceneDataSheet::hasCharaSheets()) return;
    const std::uint8_t* spec = SceneDataSheet::findCharaSpecRow(charaSpecName);
    if (!spec) return;
    charaSpecRow = spec;
    charaFamilyRow =
        SceneDataSheet::findCharaFamilyRow(SceneDataSheet::getCharaSpecRowText(spec, "s12FamilyResName"));
    if (charaFamilyRow)
        sdMastsRow = SceneDataSheet::findSdMastsRow(
            SceneDataSheet::getFamilySoundRowName(static_cast<const std::uint8_t*>(charaFamilyRow)));
}

// The output is emptied before the checks, so a caller gets an empty name when there is no spec
// row or no datasheet manager.
void SceneActor::getMotionPrefix(FixedName* out) const {
    constexpr std::uint32_t kPrefixWord = 5, kPrefixColumn = 1, kIndexMask = 0xFFFu;
    *out = FixedName{};
    const auto* row = static_cast<const std::uint8_t*>(charaSpecRow);
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    if (row == nullptr || manager == nullptr) return;
    // Only the low 12 bits are the string index; a word of 0x00ABC005 gives index 5.
    const std::int32_t index = std::int32_t(ds::readRecordWord(row, kPrefixWord) & kIndexMask);
    *out = FixedName::fromText(manager->getString(row, kPrefixColumn, index));
}

// extraName is set here but not by rebindCharaSpec, so it still holds the initial name after a
// rebind. The main part learns the name before the rows are applied.
void SceneActor::setInitialCharaSpec(const FixedName& name) {
    extraName = name;
    charaSpecName = name;
    if (actionController && actionController->mainPart) actionController->mainPart->setCharaSpec(name);
    applyCharaSpec();
}

void SceneActor::applyCharaSpec() {
    charaSpecRow = nullptr;
    charaFamilyRow = nullptr;
    sdMastsRow = nullptr;
    if (SceneDataSheet::hasCharaSheets()) {
        resolveCharaRows();
        if (const void* spec = charaSpecRow) {
            SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr;
            // Two bits, so the set number is 0 to 3.
            if (main) main->setBindEffectSet(static_cast<std::int32_t>((word(spec, 22) >> 24) & 0x3));
            const std::uint32_t w14 = word(spec, 14);
            // The same five bits are read twice: unsigned against 9 here, and signed against 2 and
            // 3 for the model flag below. The family row can still turn this state bit on further
            // down.
            setBit(stateFlags, 17, (w14 >> 27) == 9);
            const std::int32_t kind = signedField(w14, 27, 5);
            setBit(modelFlags, 17, kind == 2 || kind == 3);
            if (word(spec, 8) & bit(31)) modelFlags |= bit(2);
            if (word(spec, 9) & bit(31)) stateFlags |= bit(21);
            // This one spec gets the bit by name, whatever its row says.
            if (charaSpecName == FixedName::fromText("n_hqshop2")) stateFlags |= bit(21);
            if (SceneDataSheet::getCharaSpecRowText(static_cast<const std::uint8_t*>(spec),
                                                    "s4ActionStateMachineResourceName") ==
                FixedName::fromText("fsm_gimmic"))
                stateFlags |= bit(26);
            if (word(spec, 12) & bit(31)) modelFlags |= bit(3);
            if (word(spec, 13) & bit(31)) modelFlags |= bit(12);
            // A signed 14-bit count of eighths: raw 20 gives 2.5. It is a first value only, as a
            // positive float in word 4 of the family row replaces it below.
            familySize = static_cast<float>(signedField(word(spec, 15), 14, 14)) * 0.125f;
            if (const void* family = charaFamilyRow) {
                // The top 15 bits are an unsigned count of sixteenths. Raw 32 gives w = 2.0, so
                // the controller gets 2.0 for B2 and 0.6 for A's first value and B1.
                const float w = static_cast<float>(word(family, 5) >> 17) / 16.0f;
                // The move control takes W, the turn speed and the third movement value once
                // the move controls exist.
                if (actionController) {
                    actionController->setOwnerTuningA(w * 0.3f, 1.5f, 1.5f);
                    actionController->setOwnerTuningB2(w);
                    actionController->setOwnerTuningB1(w * 0.3f);
                    actionController->setOwnerTuningB3(1.5f);
                }
                if (word(family, 9) & bit(31)) objectFlagWord2 |= bit(20);
                if (word(family, 8) & bit(30)) objectFlagWord2 |= bit(10);
                if (word(family, 9) & bit(29)) objectFlagWord2 |= bit(11);
                if (word(family, 9) & bit(30)) objectFlagWord2 |= bit(12);
                if (word(family, 10) & bit(31)) objectFlagWord2 |= bit(16);
                // Four bits in tenths, where 0 means unset and gives 1.0: raw 7 gives 0.7, and the
                // largest, 15, gives 1.5.
                const std::uint32_t speedClass = (word(family, 23) >> 8) & 0xF;
                familySpeedClass = speedClass ? static_cast<float>(speedClass) * 0.1f : 1.0f;
                if (word(family, 15) & bit(31)) objectFlagWord2 |= bit(18);
                if (wordFloat(family, 4) > 0.0f) familySize = wordFloat(family, 4);
                if (word(family, 7) & bit(31)) objectFlagWord2 |= bit(25);
                if (word(family, 20) & bit(31)) objectFlagWord2 |= bit(26);
                // Value 5 means an actor without a state machine: the context is deleted and its
                // pointer cleared, which also skips the script binding at the end. The other
                // branch clears the mark but creates no context.
                if (((word(family, 8) >> 24) & 0x1F) == 5) {
                    stateFlags |= bit(9);
                    deleteFsmContext();
                } else {
                    stateFlags &= ~bit(9);
                }
                if (word(family, 20) & bit(29)) stateFlags |= bit(17);
                // The constructor starts the actor with bit 20 on; the family row can only switch
                // it off here.
                if (word(family, 20) & bit(30)) stateFlags &= ~bit(20);
                setBit(stateFlags, 8, (word(family, 13) & bit(31)) != 0);
                // Two signed 16-bit values in hundredths, y in the low half and z in the high
                // half. 0xFF9C0032 gives y = 50 * 0.01 = 0.5 and z = -100 * 0.01 = -1.0; the cast
                // to int16 is what keeps the sign.
                const std::uint32_t w14f = word(family, 14);
                Varn::Kiva::Engine::Math::Matrix44 offset = SceneActorActionController::identity();
                offset[3] = Varn::Kiva::Engine::Math::Vector(
                    0.0f, static_cast<float>(static_cast<std::int16_t>(w14f & 0xFFFF)) * 0.01f,
                    static_cast<float>(static_cast<std::int16_t>(w14f >> 16)) * 0.01f, 1.0f);
                if (actionController) actionController->setModelOffset(offset);
            }
            updateMoveSpeed();
        } else {
            updateMoveSpeed();
        }
    }
    // Reached without sheets or rows too, since the binding needs only the name and the handle.
    if (fsmContext) fsmContext->bindScript(charaSpecName, handle());
}

// The new rows must be in place before the parts change, because the weapon fields below are read
// from charaSpecRow. Use force to apply the same spec again.
void SceneActor::rebindCharaSpec(const FixedName& name, bool force) {
    if (name == charaSpecName && !force) return;
    charaSpecName = name;
    applyCharaSpec();
    SceneActorActionController* c = actionController;
    if (!c) return;
    if (c->mainPart) c->mainPart->changeCharaSpec(name);
    if (charaSpecRow) {
        for (std::int32_t i = 1; i <= 4; ++i) {
            const FixedName part = SceneDataSheet::getWeaponSpec(charaSpecName, i - 1);
            // A slot for which the new spec names no weapon is left alone, with neither a spec
            // change nor an attachment.
            if (part.isEmpty()) continue;
            if (SceneActorActionPlayer* p = c->getPart(i)) p->changeCharaSpec(part);
            const FixedName element = SceneDataSheet::getCharaSpecRowText(
                static_cast<const std::uint8_t*>(charaSpecRow), kWeaponElemFields[i - 1]);
            c->attachPartByName(i, element.c_str(), 0);
        }
    }
    // Part state 0 on every part comes with the parts' state selection.
}

// The pointer leads into one buffer per thread, so the next call on the same thread overwrites it;
// copy the text to keep it longer.
const char* SceneActor::getWeaponElementName(std::int32_t partIndex, std::int32_t kind) {
    static thread_local FixedName text;
    SceneActorActionController* c = actionController;
    if (c && c->getPart(partIndex)) {
        const std::uint8_t* row = SceneDataSheet::findCharaSpecRow(c->getPart(partIndex)->charaSpec());
        // A part spec without a row keeps its own index.
        const std::int64_t slot = SceneDataSheet::getCharaSpecRowValue(row, "u3WeaponSlotNum");
        // The part's own spec may name another slot, which then picks the field: part 1 with a
        // slot number of 3 reads the field ending in Id2.
        if (slot > 0) partIndex = static_cast<std::int32_t>(slot);
    }
    // Must follow the slot lookup, because the slot number from the data is used as an array index
    // as well.
    if (partIndex < 1 || partIndex > 4 || (kind != 0 && kind != 1)) return nullptr;
    const char* field = kind == 0 ? kWeaponElemFields[partIndex - 1] : kNgWeaponElemFields[partIndex - 1];
    text = SceneDataSheet::getCharaSpecRowText(static_cast<const std::uint8_t*>(charaSpecRow), field);
    return text.c_str();
}

void SceneActor::attachWeaponPart(std::int32_t partIndex, std::int32_t kind) {
    SceneActorActionController* c = actionController;
    if (!c) return;
    const char* name = getWeaponElementName(partIndex, kind);
    if (!name || !*name) name = getWeaponElementName(partIndex, kind == 0 ? 0 : kind == 1 ? 2 : 1);
    if (name && *name) {
        c->attachPartByName(partIndex, name, 0);
        return;
    }
    // Only part 4 has a fallback by attach point number; the other parts stay as they are when no
    // name is found.
    if (partIndex != 4) return;
    std::int32_t element = kLeaderlessElement;
    std::int32_t value = 0;
    // A hook value of 5 gives 185. If the hook returns false, 181 stands even if value was
    // written.
    if (gDatabaseHooks.leaderWeaponElement && gDatabaseHooks.leaderWeaponElement(&value))
        element = kLeaderElementBase + value;
    if (element < 0 || element >= SceneActorActionPlayer::kAttachPoints) {
        // The value comes from the database's data: an index past the table names nothing.
        reportDebugError(nullptr, kReportFile, __LINE__, kRolePlanner,
                         "attachWeaponPart: attach point %d (180 + %d) names nothing <%s>", element, value,
                         charaSpecName.c_str());
        return;
    }
    c->attachPartToMain(4, element);
}

void SceneActor::attachStyleDecoration() {
    SceneActorActionController* c = actionController;
    if (!c) return;
    // Becomes the front of the decoration's path: actor name, model name, w4 and style, joined by
    // dots.
    char loadName[64];
    formatString(loadName, sizeof loadName, "%s.%s", name().c_str(),
                 SceneDataSheet::getCharaSpecRowText(static_cast<const std::uint8_t*>(charaSpecRow),
                                                     "s12ModelResourceName")
                     .c_str());
    FixedName style{};
    std::int32_t attachByte = 0;
    // A false return empties the style, since the hook may have written to it before failing.
    // Without a hook it is still empty from its initialisation.
    if (gDatabaseHooks.currentStyle && !gDatabaseHooks.currentStyle(&style, &attachByte)) style = FixedName{};
    std::uint32_t flags = 0;
    bool found = false;
    if (!style.isEmpty()) {
        const std::int32_t index = attachByte + kStyleElementBase;
        const char* attach = SceneActorActionPlayer::getAttachPointName(index);
        if (!attach) {
            // The attach byte comes from the database's data: the index names no attach point.
            reportDebugError(nullptr, kReportFile, __LINE__, kRolePlanner,
                             "attachStyleDecoration: attach point %d (189 + %d) names nothing <%s>", index,
                             attachByte, style.c_str());
        } else {
            char attachName[64];
            formatString(attachName, sizeof attachName, "%s", attach);
            char path[96];
            formatString(path, sizeof path, "%s.w%d.%s", loadName, 4, style.c_str());
            // The old actor of slot 4 goes first, as the new one takes the same slot.
            c->deleteWeaponActor(4);
            c->createWeaponActor(4, style, path, attachName, 0);
            found = SceneDataSheet::findDecorationFlags(style, &flags);
        }
    }
    // Runs without a style too, so that the mesh groups return to their normal state. Bits 4 and 5
    // are kept as opposites: a mask of 0x13 becomes 0x23 when hiding and stays 0x13 otherwise.
    if (SceneActorActionPlayer* main = c->mainPart) {
        std::uint32_t mask = static_cast<std::uint32_t>(main->meshGroupMaskB());
        const bool hide = found && (flags & bit(4)) != 0;
        mask = hide ? (mask | bit(5)) & ~bit(4) : (mask & ~bit(5)) | bit(4);
        main->setMeshGroupMaskB(static_cast<std::int32_t>(mask));
    }
}

namespace {

// The offset has to be a multiple of four, as the division drops a remainder.
float rowFloat(const void* row, std::uint32_t byteOffset) {
    return wordFloat(row, byteOffset / 4);
}

}  // namespace

// The getters read the sound row as one layout: word 0 is this threshold, word 1 the jump frames,
// words 2 to 7 the six step offsets and word 8 the volume coefficient.
float SceneActor::getGroundThreshold() const {
    return sdMastsRow ? rowFloat(sdMastsRow, 0) : 0.01f;
}

std::int32_t SceneActor::getAssumedJumpFrames() const {
    return sdMastsRow ? static_cast<std::int32_t>(word(sdMastsRow, 1)) : 10;
}

// Step 5 is at byte 28, the last word before the volume coefficient at 32; a larger n would read
// past the steps, so it gets the default.
float SceneActor::getCheckStepOffset(std::int32_t n) const {
    if (!sdMastsRow || n < 0 || n > 5) return 0.03f;
    return rowFloat(sdMastsRow, 8 + 4 * static_cast<std::uint32_t>(n));
}

// Compares whole names, so check_step_3 gives step 3, while check_step_03 gets the default.
float SceneActor::getCheckStepOffsetByName(const char* name) const {
    if (!name) return 0.03f;
    for (std::uint32_t n = 0; n <= 5; ++n) {
        char expected[16];
        formatString(expected, sizeof expected, "check_step_%d", static_cast<std::int32_t>(n));
        if (std::strcmp(name, expected) == 0) return getCheckStepOffset(static_cast<std::int32_t>(n));
    }
    return 0.03f;
}

float SceneActor::getVolumeCoefficient() const {
    return sdMastsRow ? rowFloat(sdMastsRow, 32) : 1.0f;
}

float SceneActor::getHighJumpOffset() const {
    if (!charaFamilyRow) return 0.0f;
    // Five bits, 0 to 31: raw 10 gives 10 * 0.1 * 1.2 = 1.2.
    const auto offset = static_cast<float>((word(charaFamilyRow, 17) >> 25) & 0x1F);
    const float product = offset * 0.1f * 1.2f;
    return product;
}

// The top three bits give 0 to 7; without a family row the type is 1.
std::int32_t SceneActor::getSoundRangeType() const {
    return charaFamilyRow ? static_cast<std::int32_t>(word(charaFamilyRow, 11) >> 29) : 1;
}

std::int32_t SceneActor::getIdleLoopCount(std::int32_t aggressive, std::int32_t idleIndex) const {
    if (idleIndex < 0) idleIndex = 0;
    // Outside the callers' ranges (aggressive 0-1, idle 0-2) there is no count: 0.
    if (aggressive < 0 || aggressive > 1 || idleIndex > 2) return 0;
    std::int32_t n = 3;
    if (charaFamilyRow) {
        static const std::uint32_t kBytes[2][3] = {{75, 88, 89}, {90, 91, 92}};
        // These are byte offsets into the row, unlike the word numbers used elsewhere. Idle 0
        // stores its count less four, so a byte of 2 means 6.
        n = static_cast<const std::uint8_t*>(charaFamilyRow)[kBytes[aggressive][idleIndex]];
        if (idleIndex == 0) n += 4;
    }
    // Also keeps the modulus below from being zero when the row's byte is 0.
    if (n <= 0) return 0;
    // Draws from 0 to 2n - 1, then clamps to between n / 2 and n, which favours the upper end. For
    // n = 3, draws 0 and 1 give 1, draw 2 gives 2, and 3 to 5 give 3. For n = 1 the result can be
    // 0.
    std::int32_t r = static_cast<std::int32_t>(Varn::Kiva::Engine::Common::RandomUint32() %
                                               static_cast<std::uint32_t>(2 * n));
    if (r < n / 2) r = n / 2;
    return r < n ? r : n;
}

std::int32_t SceneActor::remapGimmickState(std::int32_t id) const {
    if (id < 37380 || id > 37383 || !charaSpecRow) return id;
    const std::uint8_t* row = SceneDataSheet::findGimmickStateRow(
        SceneDataSheet::getCharaSpecRowText(static_cast<const std::uint8_t*>(charaSpecRow), "s8gimmicstate"));
    if (!row) return id;
    // Each of the four ids has its own four-bit digit, lowest first. With a word of 0x0031, id
    // 37381 reads digit 3 and becomes 37382, while 37380 reads 1 and stays. Digits outside 1 to 4
    // keep the id, so the result never leaves the range.
    const std::uint32_t digit = (ds::readRecordWord(row, 16) >> (4 * (id - 37380))) & 0xF;
    return digit >= 1 && digit <= 4 ? 37379 + static_cast<std::int32_t>(digit) : id;
}

void SceneActor::setMeshMaskBit(std::int32_t partIndex, std::int32_t bitNumber, bool set) {
    SceneActorActionPlayer* part = actionController ? actionController->getPart(partIndex) : nullptr;
    if (!part) return;
    if (bitNumber < 0 || bitNumber >= 32) {
        // The bit number comes through the scene API: a shift of 32 or more means nothing.
        reportDebugError(nullptr, kReportFile, __LINE__, kRolePlanner,
                         "setMeshMaskBit: bit %d of part %d ignored", bitNumber, partIndex);
        return;
    }
    // Reads and writes back the whole mask so that the other bits survive. On the main part,
    // attachStyleDecoration rewrites bits 4 and 5, so a value set here for those lasts only until
    // its next call.
    std::uint32_t mask = static_cast<std::uint32_t>(part->meshGroupMaskB());
    setBit(mask, bitNumber, set);
    part->setMeshGroupMaskB(static_cast<std::int32_t>(mask));
}

}  // namespace vireo::scene
