// The gauge values a character starts a battle with, the reset of its scene object into battle
// presentation and what the battle gives back when the character goes.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleTime.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/battle/DatabaseDatasheetInfo.h>
#include <app/common/db/party/DatabaseParty.h>
#include <app/common/db/party/DatabasePartyMember.h>
#include <app/common/db/party/StyleParamCalc.h>
#include <util/lib_gf/ProgramRandom.h>

#include <algorithm>

namespace vireo::battle {

namespace {
// In startBattleValues this ability adds its value times 100 to a player character's starting
// gauge; no random number is drawn for it.
constexpr std::int32_t kRandomRateAbility = 95;
// Holding this ability makes the base part of the starting gauge the whole maximum, whatever share
// the battle constant gives.
constexpr std::int32_t kFullStartAbility = 96;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
// A flag of BattleMain, not of the character; it is tested together with the character's own flags
// 71 and 76.
constexpr std::int32_t kFieldEntryBattleFlag = 23;
// Character flag: the battle made the scene object (the field had none for the character).
constexpr std::int32_t kMadeByBattleFlag = 126;
constexpr std::uint32_t kPopInEffectKinds[2] = {2097205u, 2097168u};
constexpr std::uint32_t kPopInRequestFlags = 1026u;
constexpr const char* kCaller = "BattleChara::resetForBattle";

void postReal(std::int32_t object, std::int32_t number, float a, float b, const char* caller) {
    scene::SceneApiCall call;
    call.object = object;
    call.number = number;
    call.call = caller;
    call.reals[0] = a;
    call.reals[1] = b;
    scene::api::PostCommand(call);
}
}  // namespace

// Fills one gauge per style from the party member's record. A character without flag 1, a member
// record or a found member returns early and keeps its gauges as they were.
void BattleChara::initStyleGauges() {
    if (testFlag(1) == 0 || memberRecord == -1) return;
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    db::DatabasePartyMember* member = party != nullptr ? party->getMember(memberRecord) : nullptr;
    if (member == nullptr) return;
    const db::DatabaseParty* active = party->currentParty();
    // With no active party, style 0 counts as the current one.
    const std::int32_t current = active != nullptr ? active->getCurrentStyle() : 0;
    const std::int64_t defaultSpeed = db::BattleConstants().getQvtDefSpd();
    std::int32_t base[db::kStatusKindCount];
    for (std::int32_t i = 0; i < db::kStatusKindCount; ++i) base[i] = member->getParam(i);
    for (std::int32_t s = 0; s < kStyleCount; ++s) {
        std::int64_t maxPoints = 0, startPc = 0, regenPc = 0;
        // The current style reads the member's own derived values; the other styles are calculated
        // from the member's base status values, so the member's current style need not be switched
        // to get them.
        if (s == current) {
            maxPoints = member->getDerived(3);
            startPc = member->getDerived(7);
            regenPc = member->getDerived(13);
        } else {
            db::StyleParamCalc calc(base);
            calc.loadStyle(s);
            maxPoints = calc.getValue(3);
            startPc = calc.getValue(7);
            regenPc = calc.getValue(13);
        }
        // Products in 64 bits: a maximum of a few hundred points in ten-thousandths times a
        // percentage passes 32 bits.
        const std::int64_t max = maxPoints * 10000;
        StyleGauge& gauge = styleGauges[s];
        gauge = StyleGauge{};
        // A record with 300 points, a start of 50 percent, a regeneration of 100 percent and a
        // default speed of 50 gives a max of 3000000, a value of 1500000 and a rate of 500000 per
        // second.
        gauge.max = std::int32_t(std::clamp<std::int64_t>(max, 0, INT32_MAX));
        // The upper bound is the max already stored, which is never negative, so the clamp's
        // bounds stay in order and the value cannot pass the maximum. Only the rate below may be
        // negative.
        gauge.value = std::int32_t(std::clamp<std::int64_t>(startPc * max / 100, 0, gauge.max));
        gauge.ratePerSecond = std::int32_t(std::clamp<std::int64_t>(regenPc * defaultSpeed * 10000 / 100, INT32_MIN, INT32_MAX));
    }
}

void BattleChara::applyEntryAutoAbilities() {
    // The raises below only ever set these flags. A flag left from an earlier run would let
    // ability 97 add its bonus without a raise having happened.
    clearFlag(25);
    clearFlag(26);
    const std::int32_t style = BattleMain::getCurrentStyleIndex();
    // Style values are read only behind this test; without a valid style, the rows of kind 7 and 8
    // and the raises are skipped, while the status effects of kind 1 still apply.
    const bool styled = styleParam != nullptr && BattleCharaStyleParam::validStyle(style);
    for (std::int32_t i = 0; i < learnedAutoCount; ++i) {
        db::BattleAutoAbilityInfo row;
        if (!row.assign(learnedAutoAbilities[i].name)) continue;
        const std::uint32_t kind = row.getKind();
        if (kind == 1) {
            const FixedName status = row.getArgString(0);
            if (!status.isEmpty())
                applyStatusEffectByName(nullptr, status, -1, handle(), FixedName{}, 11, false, 1.0f);
        } else if ((kind == 7 || kind == 8) && styled) {
            // The style's value names the game state it holds for; the game mode is the
            // state the database keeps.
            const std::int32_t k = std::int32_t(kind);
            // Value 0 of the kind is the game mode to match and value 1 is what goes into the base
            // layer, at parameter 42 for kind 7 and 40 for kind 8.
            if (styleParam->getStyleValue(k, 0, style) == battleServices().gameMode())
                param.setValue(kind == 7 ? 42 : 40, kLayerBase, styleParam->getStyleValue(k, 1, style));
        }
    }
    if (styled) {
        // The style's raises of evasion (22) and counter rate (23), in hundredths.
        auto raise = [&](std::int32_t ability, std::int32_t row, std::int32_t flag) {
            // A raise replaces the base only when it is higher, and does not add to it. An ability
            // value of 15 becomes 1500: a base of 1000 turns into 1500 and the flag is set, while
            // a base of 2000 stays and the flag remains clear.
            if (!hasAutoAbility(ability, -1)) return;
            const std::int32_t v = getAutoAbilityValue(ability, -1) * 100;
            if (v > param.getValue(row, kLayerBase)) {
                param.setValue(row, kLayerBase, v);
                setFlag(flag);
            }
        };
        raise(22, 9, 25);
        raise(23, 12, 26);
        // Flag 25 is set only when the raise of ability 22 took effect, so ability 97 does nothing
        // by itself. Unlike the raise it adds: 1500 with a value of 5 becomes 2000.
        if (testFlag(25) != 0 && hasAutoAbility(97, -1))
            param.setValue(9, kLayerBase, param.getValue(9, kLayerBase) + getAutoAbilityValue(97, -1) * 100);
    }
    // Comes last, after the base layer writes above are finished.
    param.recomputeAll();
}

// Binds the scene object and settles where the character stands. The first source that applies
// wins: the given matrix, the stored placement on a reset, the object's own matrix in a field
// battle, then the database character's transform. When none applies the placement is the
// identity. The reset pointer is only tested for null and never read.
void BattleChara::initForSceneObject(std::int32_t object, const void* reset, const Matrix44* given) {
    // Set before anything else because setupSceneForBattle, called further down, works on this
    // handle and not on the parameter.
    sceneObjectHandle = object;
    const char* caller = "BattleChara::initForSceneObject";
    // Matching the actor's model to the spec's comes with the actor's work values.
    if (isPartKind2() || isPartKind3()) {
        // Parts of these two kinds get an identity placement and a scale, and skip the placement
        // and scene commands below.
        placement.setIdentity();
        float scale = specHandle.isBound() ? specHandle.getFReserve0() : 0.0f;
        // Written as a negated comparison so that a NaN also falls back to 0.5, along with zero
        // and negative scales.
        if (!(scale > 0.0f)) scale = 0.5f;
        modelScale = scale;
        modelScaleTarget = scale;
        // The scene object's own scale switch comes with the actor's scale service.
        if (object >= 0) scene::api::ClearObjectFlag(object, 6);
        return;
    }
    const bool placedAsIs = specHandle.isBound() && specHandle.getFlagRsv2();
    Matrix44 m;
    m.setIdentity();
    if (given != nullptr) {
        m = *given;
    } else if (reset != nullptr) {
        m = placement;
    } else if (BattleMain::testFlag(kFieldEntryBattleFlag) && testFlag(71) != 0 && testFlag(76) == 0 &&
               testFlag(kMadeByBattleFlag) == 0) {
        // A field character fights where it stands; one the battle has just made stands at the
        // scene's origin and takes its database character's place like any other.
        scene::api::GetObjectGlobalMatrix(object, &m);
    } else if (!databaseChara.isEmpty()) {
        databaseChara.getTransform(&m);
        if (battleServices().battleSceneKind() == 4 && isEnemyGroup() && !placedAsIs && testFlag(146) == 0) {
            // Half a turn about the vertical axis.
            for (const std::int32_t r : {0, 2}) {
                m.row[r].x = -m.row[r].x;
                m.row[r].z = -m.row[r].z;
            }
        }
    }
    const FixedName spec = specHandle.getStoredName();
    debugPrintf("%s[BattleChara%d<%.16s>(oh:%d)]_init, %3.3f %3.3f %3.3f\n", reset != nullptr ? "reset " : "",
                int(handle() & 0xffff), spec.chars, int(object & 0xffff), double(m.row[3].x), double(m.row[3].y),
                double(m.row[3].z));
    // Moving the position onto the ground below comes with the scene's ground search.
    m.row[3].w = 1.0f;
    // Stored before the handle is tested, so the placement is valid even without a scene object.
    // resetForBattle later uses it as the home position.
    placement = m;
    if (object < 0) return;
    scene::api::PostCommand(object, 54, caller);
    scene::api::StopObjectMove(object);
    scene::api::StopObjectTurn(object);
    scene::api::PostCommand(object, 54, caller);
    scene::api::StopObjectMove(object);
    scene::api::PostCommand131(object, -1);
    scene::api::SetObjectMatrix(object, placement, 1);
    scene::api::PostCommand(object, 195, caller, 0);
    scene::api::PostCommand(object, 196, caller, 0);
    setupSceneForBattle(0);
    const db::BattleConstants constants;
    scene::SceneApiCall blast;
    blast.object = object;
    blast.number = 111;
    blast.call = caller;
    blast.vectors[0] = {constants.getHitBlsGUp(), constants.getHitBlsGDown(), constants.getHitBlsGMid(),
                        constants.getHitBlsBorderSp()};
    blast.reals[0] = constants.getHitBlsMidTime();
    scene::api::PostCommand(blast);
    postReal(object, 112, constants.getHitBlsAirFlic(), 0.0f, caller);
    // The collision reset comes with the scene's collision service.
    scene::api::PostCommand(object, 182, caller, 0);
}

// Works on the stored handle and returns when there is none. A spec with the reserved flag gets 0,
// 0 in command 43 and no visibility call; any other character is made visible and gets 1, 1.
void BattleChara::setupSceneForBattle(std::int32_t mode) {
    (void)mode;
    const std::int32_t o = sceneObjectHandle;
    if (o < 0) return;
    // The battle categories, the model flag, the battle-space link and the actor's battle state
    // resets come with the actor's scene services.
    if (specHandle.isBound() && specHandle.getFlagRsv2()) {
        scene::api::PostCommand43(o, 0, 0);
        scene::api::SetObjectActive(o, true);
    } else {
        scene::api::SetObjectVisible(o, true);
        scene::api::SetObjectActive(o, true);
        scene::api::PostCommand43(o, 1, 1);
    }
}

// Puts the scene object into its battle state, either leaving it where it stands in the field or
// moving it to its placement with an entry motion. It needs initForSceneObject to have stored the
// handle and placement first. Parts and characters without a scene object are left alone.
void BattleChara::resetForBattle(bool keepField) {
    if (isPartKind2() || isPartKind3()) return;
    const std::int32_t o = sceneObjectHandle;
    if (o < 0) return;
    if (BattleMain::testFlag(kFieldEntryBattleFlag) && testFlag(71) != 0 && keepField && testFlag(76) == 0) {
        // A field-placed character stays where it stands unless it drifted from its place.
        Vector at{};
        scene::api::GetObjectPosition(o, &at);
        const Vector& home = placement.row[3];
        const float dx = at.x - home.x, dy = at.y - home.y, dz = at.z - home.z;
        // Compares squared lengths, so the limit is one unit of distance. A drift of (0.6, 0, 0.6)
        // sums to 0.72 and stays; (0.8, 0, 0.8) sums to 1.28 and is put back.
        if (dx * dx + dy * dy + dz * dz > 1.0f) scene::api::SetObjectMatrix(o, placement, 0);
    } else {
        scene::api::PostCommand(o, 140, kCaller, -1);
        // An entry kind of -1 means no special entry, so motion 0 is played instead.
        if (entryKind == -1)
            scene::api::PlayActorMotion(o, 0, 0, 0);
        else
            startEntryMotion(entryKind);
        scene::api::SetObjectMatrix(o, placement, 1);
    }
    scene::api::PostCommand49(o, 2);
    setupSceneForBattle(1);
    scene::api::ClearObjectFlag(o, 11);
    scene::api::ClearObjectFlag(o, 65);
    scene::api::ClearObjectFlag(o, 70);
    postReal(o, 46, 0.0f, 0.0f, kCaller);
    // Real collision is the default; the debug switch turns it off, and flag 9 is then set in
    // place of flag 10.
    const bool realCollision = (debugOptionWord(kDebugBattleQvtWord) & kDebugRealCollisionOffSwitch) == 0;
    scene::api::SetObjectFlag(o, realCollision ? 10 : 9);
    // All thirty layers are set to 1 here. The character type 16 case further down sets layers 4
    // and 2 back to 0, so it has to come after this loop.
    for (std::int32_t layer = 0; layer < 30; ++layer) scene::api::PostCommand18(o, layer, 1);
    scene::api::SetObjectFlag(o, 26);
    postReal(o, 79, 2.0944f, 0.0f, kCaller);
    postReal(o, 46, 1.0f, 0.0f, kCaller);
    for (const std::int32_t slot : {1, 3}) {
        scene::SceneApiCall call;
        call.object = o;
        call.number = 212;
        call.call = kCaller;
        call.values[0] = slot;
        call.reals[0] = 1.0f;
        scene::api::PostCommand(call);
    }
    scene::SceneApiCall unnamed;
    unnamed.object = o;
    unnamed.number = 251;
    unnamed.call = kCaller;
    scene::api::PostCommand(unnamed);
    BattleServices& services = battleServices();
    // An empty script path means the spec has no script to call, and the event is skipped.
    if (specScriptPath[0] != 0) services.callSpecScriptEvent(specScriptPath, 27, handle());
    if (getCharaType() == 16) {
        scene::api::PostCommand18(o, 4, 0);
        scene::api::PostCommand18(o, 2, 0);
    }
    // The actor's special mode for one model comes with the actor's scene services.
    if ((reactionWord >> 20 & 0xfu) == 1) {
        for (const std::uint32_t kind : kPopInEffectKinds) {
            effect::EffectCreateInfo info;
            info.reset();
            info.resourceName = effectName;
            info.bindHandle = o;
            info.category = std::int32_t(kind);
            info.flags = kPopInRequestFlags;
            effect::playEffect(info);
        }
        Vector at{};
        // Read after the object has been placed above, so the sound plays where the character now
        // stands.
        scene::api::GetObjectPosition(o, &at);
        effect.playSoundAt(FixedName::fromText("system_pop"), at, 0);
    }
}

// Undoes the battle's hold on the scene. Part objects are deleted, objects the battle made are
// destroyed through the database character, and others are set back by commands and let go.
// Handles and flags are cleared as each step is done, so a second call does not delete or destroy
// the same object again.
void BattleChara::releaseBattleSceneObjects() {
    // An object a spec swap set aside and had not deleted yet would stay in the scene.
    if (keptSceneObject != -1) {
        scene::api::DeleteObject(keptSceneObject);
        keptSceneObject = -1;
    }
    if (sceneObjectHandle >= 0 && (isPartKind2() || isPartKind3())) {
        scene::api::DeleteObject(sceneObjectHandle);
        // With the handle at -1 the commands further down are skipped for a part, whose object has
        // just been deleted.
        sceneObjectHandle = -1;
    }
    // A spec change that replaced the model gives the database character its first one back,
    // and the database character returns to the mode it had before the battle.
    if (!databaseChara.isEmpty()) {
        // Flag 127 marks that savedModelName holds the spec to give back; clearing it keeps a
        // later call from setting it again.
        if (testFlag(127) != 0) {
            databaseChara.setCharaSpec(savedModelName);
            clearFlag(127);
        }
        // The earlier owner mode sits in bits 4 to 7 of the motion word: 0x35 gives 3.
        db::setCharaOwner(databaseChara, std::int32_t(motionWord >> 4 & 0xfu));
    }
    effect.stopAll(false);
    releaseSceneCallback();
    // Read again here because a part's handle may have been cleared above.
    const std::int32_t o = sceneObjectHandle;
    if (o >= 0) {
        const char* caller = "BattleChara::releaseBattleSceneObjects";
        scene::api::PostCommand(o, 142, caller, 2, 0);
        scene::api::PostCommand(o, 142, caller, 1, 0);
        scene::api::PostCommand18(o, 2, 0);
        scene::api::PostCommand18(o, 1, 0);
        scene::api::PostCommand(o, 140, caller, -1);
        scene::api::PostCommand(o, 140, caller, 0);
        scene::api::PostCommand(o, 182, caller, 0);
        scene::api::PostCommand(o, 98, caller, 0);
        postReal(o, 99, 1.0f, 0.0f, caller);
        scene::api::SetObjectActive(o, true);
        scene::api::PostCommand(o, 131, caller, -1);
        // Only the reference is dropped; the object itself stays in the scene unless flag 126 has
        // it destroyed below.
        sceneObjectHandle = -1;
    }
    // Comes after the commands above, which still address the object. Flag 126 is the one named
    // kMadeByBattleFlag; field objects do not carry it and survive the battle.
    if (testFlag(126) != 0 && !databaseChara.isEmpty()) {
        databaseChara.destroySceneObject();
        const FixedName spec = databaseChara.getBattleCharaSpec();
        const FixedName name = databaseChara.getName();
        reportDebugError(nullptr, __FILE__, __LINE__, 21, "バトル側で生成したシーンオブジェクトを解放しました。<%.16s><%.16s>",
                         spec.chars, name.chars);
        clearFlag(126);
    }
}

// Scales a saved gauge to the present maximum, so the filled share is kept when the maximum has
// changed: 500 saved of 1000 becomes 1500 of 3000. The product is taken in 64 bits and the
// division drops the fraction. The result may exceed the maximum if the saved value did;
// startBattleValues limits the final sum.
std::int32_t BattleChara::restoreSavedGauge(std::int64_t saved, std::int32_t maximum, std::int64_t savedMaximum) {
    // A damaged or fresh record keeps no maximum: nothing is restored from it.
    if (savedMaximum <= 0) return 0;
    const std::int64_t restored = saved * std::int64_t(maximum) / savedMaximum;
    return std::int32_t(std::clamp<std::int64_t>(restored, INT32_MIN, INT32_MAX));
}

// Sets the starting gauge by group and game mode, then resets the scene object. Player characters
// take it from maxQvt, so that must be set beforehand; others take it from their spec.
void BattleChara::startBattleValues() {
    if (testFlag(2) != 0 && testFlag(4) == 0) joinStamp = battleTimeNow();
    BattleServices& services = battleServices();
    if (!isPlayerGroup()) {
        std::int32_t init = std::int32_t(specHandle.getQvtInit());
        // Values of 10000 and above encode a negative start: 10300 becomes -300. With no random
        // part that gives an empty gauge and a debt of 30000.
        if (init > 9999) init = 10000 - init;
        const std::int32_t start =
            std::int32_t(float(init) + float(specHandle.getQvtInitRnd()) * Gf::randomFloat());
        if (start < 0) {
            qvt = 0;
            qvtDebt = -start * 100;
        } else {
            qvt = start * 100;
        }
    } else if (services.gameMode() == 4) {
        qvt = 0;
    } else {
        const std::int32_t m = maxQvt;
        std::int32_t restored = 0;
        // Outside battle scene kind 1 nothing is restored and the share stays 100, so the gauge
        // starts full.
        std::int32_t share = 100;
        if (services.battleSceneKind() == 1) {
            db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
            if (db::DatabasePartyMember* member = party != nullptr && memberRecord != -1 ? party->getMember(memberRecord)
                                                                                     : nullptr)
                restored = restoreSavedGauge(member->getGauge(), m, member->getGaugeMax());
            share = services.battleConstant("iDefStartQvtPc", 100);
        }
        if (hasAutoAbility(kRandomRateAbility, -1)) restored += getAutoAbilityValue(kRandomRateAbility, -1) * 100;
        // With a maximum of 30000, a half-full saved gauge and a share of 40, restored is 15000
        // and the base 12000, so the gauge starts at 27000. With a share of 100 the base alone is
        // 30000 and the sum is cut to the maximum.
        const std::int64_t base = hasAutoAbility(kFullStartAbility, -1) || share >= 100
                                      ? std::int64_t(m)
                                      : std::int64_t(double(share) * double(m) * 0.01);
        const std::int64_t sum = std::int64_t(restored) + base;
        // The sum is kept in 64 bits until it is limited; the outer bound of 0 also covers a
        // negative sum or maximum.
        qvt = std::int32_t(std::max<std::int64_t>(0, std::min<std::int64_t>(m, sum)));
        if (qvt != restored) refreshQvtCache();
    }
    if (services.isDeathZoneBattle() && isEnemyGroup() && testFlag(2) != 0 && testFlag(4) == 0)
        applyStatusEffectByName(nullptr, FixedName::fromText("sys38"), -1, -1, FixedName{}, 0, false, 1.0f);
    // Telling the AI work comes with the enemy AI.
    if (sceneObjectHandle >= 0) resetForBattle(true);
}

}  // namespace vireo::battle
