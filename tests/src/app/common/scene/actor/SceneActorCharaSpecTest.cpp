// The scene actor's character spec over fixture sheets written with the sheet writer: what
// the spec and family rows set, rebinding, the weapon element names, and attachments whose
// attach points, computed from data, name nothing.
#include <Kiva/Engine/Common/ThreadRandom.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsJump.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "../DemoSheets.h"
#include "KvqWriter.h"
#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

// The shifted literal is unsigned, so bit(31) is well defined, and n must stay between 0 and 31.
// The tests use it for state flags, model flags and creation flags alike, so the same number means
// different things depending on the word it is tested against.
constexpr std::uint32_t bit(int n) {
    return 1u << n;
}

// Turns sheet text into a packed sheet and installs it in the manager under its name, with the
// field layout of the resident schema of that name. A sheet without a resident schema fails here.
// The ASSERT macros only leave this helper, so the calling SetUp carries on after a failure and
// the test then fails on missing rows as well.
void addSheet(const std::string& name, const std::string& text) {
    pack::KvqSheet sheet;
    std::string error;
    ASSERT_TRUE(pack::parseKvqText(text, &sheet, &error)) << name << ": " << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << name << ": " << error;
    const ds::ResidentSchema* schema = ds::findResidentSchema(name.c_str());
    ASSERT_NE(schema, nullptr) << name;
    // The packed bytes sit in a local vector, so the manager is given a heap copy that does not
    // end with this function.
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const FixedName sheetName = FixedName::fromText(name.c_str());
    // The manager has separate calls for a new name and a known one, so a second call for the same
    // sheet swaps its contents instead of adding it twice.
    if (manager->find(sheetName) != nullptr)
        ASSERT_EQ(0, manager->replaceSheet(sheetName, package, std::uint32_t(bytes.size()), schema->schema(),
                                           false));
    else
        ASSERT_EQ(0, manager->addSheet(sheetName, FixedName{}, package, std::uint32_t(bytes.size()),
                                       schema->schema(), false));
}

// "field=value" of the r_charaspec field holding bits [low, low + width) of a row word set to
// the raw value.
std::string specBits(std::uint32_t word, std::uint32_t low, std::uint32_t width, std::uint32_t value) {
    // Goes through the schema to find the field name, so a test can give a raw bit position and
    // still write the row in the sheet's own text form. It reads the resident schema and not the
    // manager, so it works before the sheet has been added.
    const ds::ResidentSchema* schema = ds::findResidentSchema("r_charaspec");
    std::vector<ds::FieldLayout> fields(schema->descriptorCount);
    ds::parseFieldLayouts(schema->descriptors, schema->descriptorCount, fields.data());
    for (std::uint32_t i = 0; i < schema->descriptorCount; ++i) {
        const ds::FieldLayout& f = fields[i];
        // A field qualifies only when it is a plain one (column below zero), lies in the wanted
        // word and covers the whole range. For bits 14 to 27 it must start at bit 14 or lower and
        // end at bit 27 or higher.
        if (f.column >= 0 || f.word != word || f.bit > low || f.bit + f.width < low + width) continue;
        std::ostringstream out;
        // A field may begin below the wanted range, so the value is moved up by the difference.
        // With a field starting at bit 12 and low at 14, the value 20 becomes 80, and the two
        // lower bits stay zero.
        const std::uint64_t raw = std::uint64_t(value) << (low - f.bit);
        // The writer scales a fixed-point field's value by its divisor.
        out << schema->descriptors[i] << "=";
        // The text has to hold the value as read, not the raw bits. A raw 20 with divisor 8 is
        // written as 2.5. A divisor of zero falls through to the raw number, which also avoids the
        // division.
        if (f.kind == ds::kFieldFloat && f.divisor != 0)
            out << double(raw) / double(f.divisor);
        else
            out << raw;
        return out.str();
    }
    // The failure is recorded without stopping, and the empty result leaves the row without that
    // setting, so later expectations on the row may fail too.
    ADD_FAILURE() << "no field holds word " << word << " bits " << low << "+" << width;
    return "";
}

// Fixture with one scene actor over four required sheets and a decoration sheet. Each sheet is the
// demo text with the tests' own keyed rows appended, so a test picks its data by binding the actor
// to a row name.
class CharaSpecTest : public SceneTest {
protected:
    // The order matters: the manager must exist before addSheet asks for it, and the sheets are in
    // place before the actor is made, so that spec, family and sound rows can be looked up from
    // the first bind on.
    void SetUp() override {
        SceneTest::SetUp();
        ds::DatasheetManager::createInstance();
        // Rows refer to each other by name across sheets: "armed" names the weapon row "w_sword",
        // which names the family "fam_a", which names the sound row "sd_a". Renaming one row means
        // following those links. "lost" names a weapon that has no row on purpose.
        addSheet("r_charaspec",
                 readDemoSheetText("r_charaspec") +
                     "keyed n_hqshop2 s12FamilyResName=fam_a\n"
                     "keyed sized " +
                     specBits(15, 14, 14, 20) +
                     " s12FamilyResName=fam_zero\n"
                     "keyed big " +
                     specBits(15, 14, 14, 16) +
                     " s12FamilyResName=fam_big\n"
                     "keyed gimmick s12FamilyResName=fam_five s4ActionStateMachineResourceName=fsm_gimmic\n"
                     "keyed mount " +
                     specBits(14, 27, 5, 9) + " " + specBits(9, 31, 1, 1) +
                     " s12FamilyResName=fam_a\n"
                     "keyed gimmicky s8gimmicstate=gm_a\n"
                     "keyed armed s10WeaponSpec0=w_sword s6WeaponElemId0=grip s6NgWeaponElemId3=back\n"
                     "keyed w_sword s12FamilyResName=fam_a\n"
                     "keyed w_slot u3WeaponSlotNum=4\n"
                     "keyed lost s10WeaponSpec1=w_none s6WeaponElemId1=hand\n"
                     "keyed heavy u5BodyTypeScale=12 u5BodyTypeScaleRand=8 u1IsWeapon_Ex=1\n"
                     "keyed dressed s10sActionPack=skel_dressed s4CostumeId=c012xyz u4CostumeNum=3\n"
                     "keyed carrying s10AttachSpec0=w_sword\n"
                     "keyed jumper s12FamilyResName=fam_jump\n");
        // Words are given as raw bits. 0x40200000 in fam_big is the float 2.5. In fam_jump,
        // 0x0001E000 sets bits 13 to 16, which makes the eight-bit field at bit 9 0xF0, or -16
        // when signed, and 0x18000000 leaves 12 in the field at bit 25.
        addSheet("r_charafamily", readDemoSheetText("r_charafamily") +
                                      "keyed fam_a iWord5=0x00200000 iWord17=0x14000000 iWord11=0x60000000 "
                                      "iWord18=0x02000000 sSoundMastsParamResourceId=sd_a\n"
                                      "keyed fam_zero iWord4=0\n"
                                      "keyed fam_big iWord4=0x40200000\n"
                                      "keyed fam_five iWord8=0x05000000 iWord14=0x00640032\n"
                                      // Jump field -16 (bits 9-16 of word 5), gravity 12 (bits 25-30 of word 12).
                                      "keyed fam_jump iWord5=0x0001E000 iWord12=0x18000000\n");
        addSheet("r_decoration", readDemoSheetText("r_decoration"));
        // Words 2 and 7: check step offsets 0 and 5 (0.25 and 0.5); word 8 the volume 2.0.
        addSheet("r_sdmasts",
                 readDemoSheetText("r_sdmasts") +
                     "keyed sd_a iWord0=0x3F000000 iWord1=12 iWord2=0x3E800000 iWord7=0x3F000000 "
                     "iWord8=0x40000000\n");
        addSheet("r_gimmicstate", readDemoSheetText("r_gimmicstate") + "keyed gm_a iWord16=0x00000030\n");
        actor_ = scene_->findActor(scene_->createObject(kSceneObjectActor));
        ASSERT_NE(actor_, nullptr);
    }
    // The hooks are global and would carry over into the next test, so they are reset first. The
    // actor keeps pointers to sheet rows, so it is removed before the manager goes, and the
    // removal is done under the object table lock.
    void TearDown() override {
        setSceneActorDatabaseHooks(SceneActorDatabaseHooks{});
        scene_->lock(Scene::kObjectTableLock);
        scene_->removeObject(actor_->handle());
        scene_->unlock(Scene::kObjectTableLock);
        ds::DatasheetManager::destroyInstance();
        SceneTest::TearDown();
    }
    // Looked up in the scene by handle and removed from it in TearDown. The fixture never deletes
    // it itself.
    SceneActor* actor_ = nullptr;
};

FixedName N(const char* text) {
    return FixedName::fromText(text);
}

TEST_F(CharaSpecTest, RowsSetFlagsSizesAndTheStateMachine) {
    // All bits of stateSet must be set after the bind and all bits of stateClear must be clear. A
    // zero mask checks nothing, so "big" tests only the size and the context.
    struct Case {
        const char* spec;
        std::uint32_t stateSet, stateClear;
        float familySize;
        bool hasContext;
    };
    // The spec's size field counts in eighths: raw 20 reads as 2.5 for "sized" and raw 16 as 2.0
    // for "big". Both cases end at 2.5, the first from the spec because the family word is zero,
    // the second from the family.
    for (const Case& k : {Case{"n_hqshop2", bit(21), bit(9) | bit(17), 0.0f, true},
                          Case{"sized", 0, bit(21), 2.5f, true},  // family word 4 = 0.0 keeps the spec's
                          Case{"big", 0, 0, 2.5f, true},          // 2.0 replaced by the family's 2.5
                          Case{"gimmick", bit(9) | bit(26), 0, 0.0f, false},
                          Case{"mount", bit(17) | bit(21), 0, 0.0f, true}}) {
        // Binding "gimmick" leaves the actor without a state machine context, so the context is
        // made again before the next case, "mount", which expects to keep one.
        if (!actor_->fsmContext) actor_->createFsmContext();
        // Starting from zero makes each case prove its own bits. Otherwise bit 21 from "n_hqshop2"
        // could still be standing when the next row is checked.
        actor_->stateFlags = 0;
        actor_->setInitialCharaSpec(N(k.spec));
        ASSERT_NE(actor_->charaSpecRow, nullptr) << k.spec;
        ASSERT_NE(actor_->charaFamilyRow, nullptr) << k.spec;
        EXPECT_EQ(actor_->stateFlags & k.stateSet, k.stateSet) << k.spec;
        EXPECT_EQ(actor_->stateFlags & k.stateClear, 0u) << k.spec;
        EXPECT_EQ(actor_->familySize, k.familySize) << k.spec;
        EXPECT_EQ(actor_->fsmContext != nullptr, k.hasContext) << k.spec;
        EXPECT_EQ(actor_->charaSpecName, N(k.spec));
        EXPECT_EQ(actor_->actionController->mainPart->charaSpec(), N(k.spec));
    }
    // The family's offset word: height 0.5 and depth 1.0.
    actor_->setInitialCharaSpec(N("gimmick"));
    // fam_five packs both offsets into 0x00640032 as hundredths: the low half is 50 and gives 0.5
    // for y, the high half is 100 and gives 1.0 for z.
    EXPECT_FLOAT_EQ(actor_->actionController->modelOffset[3].y, 0.5f);
    EXPECT_FLOAT_EQ(actor_->actionController->modelOffset[3].z, 1.0f);
    // W = 1.0 from fam_a's word 5.
    actor_->setInitialCharaSpec(N("n_hqshop2"));
    EXPECT_FLOAT_EQ(actor_->actionController->ownerTuningB[1], 1.0f);
    EXPECT_FLOAT_EQ(actor_->actionController->ownerTuningA[1], 0.3f);
    EXPECT_FLOAT_EQ(actor_->actionController->ownerTuningA[0], 1.5f);

    // An unknown name must clear both row pointers. The bind before it found its rows, so a stale
    // pointer would show here.
    actor_->setInitialCharaSpec(N("nobody"));
    EXPECT_EQ(actor_->charaSpecRow, nullptr);
    EXPECT_EQ(actor_->charaFamilyRow, nullptr);
}

TEST_F(CharaSpecTest, RowGettersAnswerTheirRowsOrTheirDefaults) {
    // No rows at all.
    actor_->setInitialCharaSpec(N("nobody"));
    // Without a family or sound row each getter answers a fixed default instead of reading through
    // a null pointer.
    EXPECT_EQ(actor_->getGroundThreshold(), 0.01f);
    EXPECT_EQ(actor_->getAssumedJumpFrames(), 10);
    EXPECT_EQ(actor_->getVolumeCoefficient(), 1.0f);
    EXPECT_EQ(actor_->getHighJumpOffset(), 0.0f);
    EXPECT_EQ(actor_->getSoundRangeType(), 1);
    for (const char* name : {"check_step_0", "check_step_5", "check_step_6", "check_step", "", "x"})
        EXPECT_EQ(actor_->getCheckStepOffsetByName(name), 0.03f) << name;
    // A null name counts as an unknown step and gets the default, like the malformed names above.
    EXPECT_EQ(actor_->getCheckStepOffsetByName(nullptr), 0.03f);

    // The sound row is set by hand while the family row is still null, which shows that these
    // getters depend on the sound row alone.
    actor_->sdMastsRow = SceneDataSheet::findSdMastsRow(N("sd_a"));
    ASSERT_NE(actor_->sdMastsRow, nullptr);
    EXPECT_EQ(actor_->getGroundThreshold(), 0.5f);
    EXPECT_EQ(actor_->getAssumedJumpFrames(), 12);
    EXPECT_EQ(actor_->getCheckStepOffsetByName("check_step_0"), 0.25f);
    EXPECT_EQ(actor_->getCheckStepOffsetByName("check_step_5"), 0.5f);
    // Step n is read from word 2 + n, so step 6 would land on word 8, which holds the volume 2.0.
    // Getting 0.03 proves that the range ends at step 5.
    EXPECT_EQ(actor_->getCheckStepOffsetByName("check_step_6"), 0.03f);
    EXPECT_EQ(actor_->getCheckStepOffset(9), 0.03f);
    EXPECT_EQ(actor_->getVolumeCoefficient(), 2.0f);

    // fam_a: high-jump offset 10 (x 0.1 x 1.2 in single precision), sound range 3; its
    // sound row is sd_a, fam_zero names none.
    actor_->setInitialCharaSpec(N("n_hqshop2"));
    ASSERT_NE(actor_->charaFamilyRow, nullptr);
    EXPECT_EQ(actor_->sdMastsRow, SceneDataSheet::findSdMastsRow(N("sd_a")));
    EXPECT_EQ(actor_->getGroundThreshold(), 0.5f);
    // Binding to a family without a sound row must drop the pointer set by the bind before it, or
    // the threshold would stay at 0.5.
    actor_->setInitialCharaSpec(N("sized"));
    ASSERT_NE(actor_->charaFamilyRow, nullptr);
    EXPECT_EQ(actor_->sdMastsRow, nullptr);
    EXPECT_EQ(actor_->getGroundThreshold(), 0.01f);
    actor_->setInitialCharaSpec(N("n_hqshop2"));
    // The comparison is exact, so the expected value is built from the same single-precision
    // factors instead of being written as 1.2.
    EXPECT_EQ(actor_->getHighJumpOffset(), 10.0f * 0.1f * 1.2f);
    EXPECT_EQ(actor_->getSoundRangeType(), 3);
}

// Checks the random loop counts by range and by relative frequency, since single draws cannot be
// predicted.
TEST_F(CharaSpecTest, IdleLoopCountsWithoutAFamilyLieBetweenOneAndThree) {
    actor_->setInitialCharaSpec(N("nobody"));
    Varn::Kiva::Engine::Common::SeedThreadRandom();
    std::int32_t seen[4] = {};
    for (int i = 0; i < 600; ++i) {
        // The two remainders run through all six pairs of 0 to 1 and 0 to 2, a hundred times each.
        const std::int32_t n = actor_->getIdleLoopCount(i % 2, i % 3);
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 3);
        ++seen[n];
    }
    // Draws 0-5: 0 and 1 give 1, 2 gives 2, 3 to 5 give 3 (a half, a third, a sixth).
    EXPECT_GT(seen[2], 0);
    // Of 600 draws about 300 should be 3, 200 should be 1 and 100 should be 2. Only the order is
    // checked, which leaves wide room for chance.
    EXPECT_GT(seen[1], seen[2]);
    EXPECT_GT(seen[3], seen[1]);
    // The first index ends at 1 and the second at 2. Past either end the count is 0, a value the
    // valid pairs do not give here.
    EXPECT_EQ(actor_->getIdleLoopCount(2, 0), 0);
    EXPECT_EQ(actor_->getIdleLoopCount(0, 3), 0);
    // With fam_a: the first calm idle counts 2 + 4.
    actor_->setInitialCharaSpec(N("n_hqshop2"));
    for (int i = 0; i < 50; ++i) {
        const std::int32_t n = actor_->getIdleLoopCount(0, 0);
        // The family's base of 2 is joined by a draw from 1 to 4, so the count runs from 3 to 6.
        EXPECT_GE(n, 3);
        EXPECT_LE(n, 6);
    }
}

TEST_F(CharaSpecTest, GimmickStatesRemapThroughTheirDigits) {
    actor_->setInitialCharaSpec(N("gimmicky"));
    // States count from 37380, and the distance from there picks the hexadecimal digit, lowest
    // first. 37381 is one step up and so reads the 3 in 0x0030.
    EXPECT_EQ(actor_->remapGimmickState(37381), 37382);  // digit 3 of 0x0030
    EXPECT_EQ(actor_->remapGimmickState(37380), 37380);  // digit 0: unchanged
    EXPECT_EQ(actor_->remapGimmickState(37384), 37384);
    actor_->setInitialCharaSpec(N("n_hqshop2"));  // no gimmick row
    EXPECT_EQ(actor_->remapGimmickState(37381), 37381);
}

// Separates the two ways to bind a spec: setInitialCharaSpec leaves the weapon parts alone, while
// a rebind also hands them their spec and ties them to the main part.
TEST_F(CharaSpecTest, RebindingTheCurrentNameNeedsForceAndReattachesTheWeapons) {
    SceneActorActionController* c = actor_->actionController;
    ASSERT_TRUE(c->createPart(1));
    actor_->setInitialCharaSpec(N("armed"));
    EXPECT_EQ(c->getPart(1)->constraintTarget(), nullptr);
    // With the same name and no force the call returns without touching the weapons, so the
    // constraint target stays null.
    actor_->rebindCharaSpec(N("armed"), false);  // the current name: nothing
    EXPECT_EQ(c->getPart(1)->constraintTarget(), nullptr);
    actor_->rebindCharaSpec(N("armed"), true);
    // The part was created empty, so its spec, its target and its element all come from the forced
    // rebind of the "armed" row.
    EXPECT_EQ(c->getPart(1)->charaSpec(), N("w_sword"));
    EXPECT_EQ(c->getPart(1)->constraintTarget(), c->mainPart);
    EXPECT_EQ(c->getPart(1)->constraintElement(), N("grip"));
    // A different name goes through without force, and bit 21 shows that the new row's flags were
    // applied too, not just the name.
    actor_->rebindCharaSpec(N("n_hqshop2"), false);
    EXPECT_EQ(actor_->charaSpecName, N("n_hqshop2"));
    EXPECT_NE(actor_->stateFlags & bit(21), 0u);
}

TEST_F(CharaSpecTest, WeaponElementNamesFallBackToTheLeaderAndBadAttachPointsAreReported) {
    SceneActorActionController* c = actor_->actionController;
    ASSERT_TRUE(c->createPart(4));
    actor_->setInitialCharaSpec(N("armed"));
    // Parts 1 to 4 match the element columns 0 to 3, and the second argument chooses the column
    // set: 0 reads the normal names, 1 the Ng names. So (1, 0) is column 0, "grip", and (4, 1) is
    // Ng column 3, "back".
    EXPECT_STREQ(actor_->getWeaponElementName(1, 0), "grip");
    EXPECT_STREQ(actor_->getWeaponElementName(4, 1), "back");
    // Parts 0 and 5 lie outside the four weapon parts, and kind 2 has no column set, so all three
    // calls answer null.
    EXPECT_EQ(actor_->getWeaponElementName(5, 0), nullptr);
    EXPECT_EQ(actor_->getWeaponElementName(0, 0), nullptr);
    EXPECT_EQ(actor_->getWeaponElementName(1, 2), nullptr);
    // A part whose spec names a slot number answers for that slot.
    ASSERT_TRUE(c->createPart(2));
    c->getPart(2)->setCharaSpec(N("w_slot"));
    // The row "w_slot" carries slot number 4, so part 2 is answered from column 3 in place of its
    // own column 1.
    EXPECT_STREQ(actor_->getWeaponElementName(2, 1), "back");

    struct Case {
        bool leader;
        std::int32_t value;
        const char* attached;  // null: nothing attached, reported
    };
    // The hook lambda captures nothing, so the value of the running case reaches it through this
    // static.
    static std::int32_t gValue = 0;
    // The attach point number is 180 plus the leader's value: 5 gives 185, while 40 gives 220 and
    // -200 gives -20, neither of which has a name. Without a leader hook the point is 181.
    for (const Case& k : {Case{false, 0, SceneActorActionPlayer::getAttachPointName(181)},
                          Case{true, 5, SceneActorActionPlayer::getAttachPointName(185)},
                          Case{true, 40, nullptr}, Case{true, -200, nullptr}}) {
        SceneActorDatabaseHooks hooks;
        gValue = k.value;
        if (k.leader)
            hooks.leaderWeaponElement = [](std::int32_t* v) {
                *v = gValue;
                return true;
            };
        setSceneActorDatabaseHooks(hooks);
        // The part keeps its constraint between cases. Without the release a bad value would still
        // show the attachment of the case before.
        c->getPart(4)->releaseConstraint();
        // Taking the printed text empties it, so the search below sees only what this case
        // reports.
        printed();
        actor_->attachWeaponPart(4, 0);  // part 4 has no element of kind 0 or 2
        if (k.attached) {
            EXPECT_EQ(c->getPart(4)->constraintElement(), N(k.attached)) << k.value;
            EXPECT_EQ(c->getPart(4)->constraintTarget(), c->mainPart);
        } else {
            EXPECT_EQ(c->getPart(4)->constraintTarget(), nullptr) << k.value;
            EXPECT_NE(printed().find("attach point " + std::to_string(180 + k.value)), std::string::npos)
                << k.value;
        }
    }
}

// The decoration's attach point is 189 plus the attach byte: 30 gives 219, which names nothing,
// and 2 gives 191, which is valid.
TEST_F(CharaSpecTest, AStyleDecorationWithABadAttachByteIsReportedAndBuildsNothing) {
    SceneActorActionController* c = actor_->actionController;
    actor_->setInitialCharaSpec(N("armed"));
    // Static because the capture-free hook lambda reads it, which lets the test change the byte
    // without installing the hook again.
    static std::int32_t gByte = 0;
    SceneActorDatabaseHooks hooks;
    hooks.currentStyle = [](FixedName* name, std::int32_t* attachByte) {
        *name = FixedName::fromText("dc_ribbon");
        *attachByte = gByte;
        return true;
    };
    setSceneActorDatabaseHooks(hooks);
    gByte = 30;  // 219
    printed();
    actor_->attachStyleDecoration();
    EXPECT_NE(printed().find("attach point 219"), std::string::npos);
    // The bad point is caught before part 5 is made, so no half-built decoration stays behind and
    // the second call can start afresh.
    EXPECT_EQ(c->getPart(5), nullptr);
    EXPECT_NE(static_cast<std::uint32_t>(c->mainPart->meshGroupMaskB()) & bit(4), 0u);  // no row read: shown

    gByte = 2;  // 191
    actor_->attachStyleDecoration();
    ASSERT_NE(c->getPart(5), nullptr);
    EXPECT_EQ(c->getPart(5)->charaSpec(), N("dc_ribbon"));
    // dc_ribbon hides: the second mesh mask swaps bit 4 for bit 5.
    const auto mask = static_cast<std::uint32_t>(c->mainPart->meshGroupMaskB());
    EXPECT_NE(mask & bit(5), 0u);
    EXPECT_EQ(mask & bit(4), 0u);
}

// Bits 0 to 31 are accepted. Anything else would shift out of the word, so it is reported and the
// mask is left as it was.
TEST_F(CharaSpecTest, MeshMaskBitsOutsideTheWordAreReportedAndIgnored) {
    SceneActorActionPlayer* main = actor_->actionController->mainPart;
    // Starting from zero lets the test compare the whole mask, so a wrongly touched bit anywhere
    // is seen.
    main->setMeshGroupMaskB(0);
    actor_->setMeshMaskBit(0, 3, true);
    EXPECT_EQ(main->meshGroupMaskB(), 8);
    for (std::int32_t b : {32, 40, -1}) {
        printed();
        actor_->setMeshMaskBit(0, b, true);
        EXPECT_EQ(main->meshGroupMaskB(), 8) << b;
        EXPECT_NE(printed().find("setMeshMaskBit: bit " + std::to_string(b)), std::string::npos) << b;
    }
    actor_->setMeshMaskBit(0, 31, true);
    // The mask is a signed word and goes negative once bit 31 is set, hence the cast before
    // comparing.
    EXPECT_EQ(static_cast<std::uint32_t>(main->meshGroupMaskB()), 0x80000008u);
    actor_->setMeshMaskBit(0, 3, false);
    EXPECT_EQ(static_cast<std::uint32_t>(main->meshGroupMaskB()), 0x80000000u);
    actor_->setMeshMaskBit(9, 3, true);  // no part 9: nothing
}

// Adds a main queue to the character fixture, so builds can be deferred, counted as pending and
// run at a chosen moment.
class ModelTest : public CharaSpecTest {
protected:
    void SetUp() override {
        CharaSpecTest::SetUp();
        // The queue source is a capture-free function, so it reaches this test's queue through the
        // static pointer, which must be set before anything asks for the queue.
        gQueue = &queue_;
        setMainQueueSource([] { return gQueue; });
        // Drops the scene API calls posted while the fixture was set up, so the tests count only
        // their own.
        takePosted();
    }
    // All sources and sinks are global. The queue source is taken away while queue_ is still
    // alive, because the member is destroyed after TearDown and the source would then lead to a
    // dead object.
    void TearDown() override {
        setObjectEventSink(nullptr);
        setPlayerHandleSource(nullptr);
        setMainQueueSource(nullptr);
        gQueue = nullptr;
        takePosted();
        CharaSpecTest::TearDown();
    }
    // Counts the posted calls numbered 39. It takes the whole posted list in doing so, so each
    // call covers only the time since the last one and the other posted calls are lost.
    std::size_t commands39() {
        std::size_t n = 0;
        for (const SceneApiCall& call : takePosted())
            n += call.number == 39 ? 1 : 0;
        return n;
    }
    static inline DelegateQueue* gQueue = nullptr;
    DelegateQueue queue_{nullptr, 4096};
};

// The name is written straight into the actor, so the row is first looked up by the set-up itself.
// The failure comes back as 0, and the resource name is not stored.
TEST_F(ModelTest, ASetUpWithoutASpecRowPrintsAndBuildsNothing) {
    actor_->charaSpecName = N("nobody");
    printed();
    EXPECT_EQ(actor_->setUpFromCharaSpec(N("res"), 0, nullptr, false, true), 0);
    EXPECT_NE(printed().find("can't find charaspec <nobody> at <"), std::string::npos);
    EXPECT_EQ(actor_->resourceName, FixedName{});
}

TEST_F(ModelTest, ASetUpTakesTheSkeletonAndCostumeFromItsRow) {
    actor_->charaSpecName = N("dressed");
    // Creation flag 13 keeps the main model from being built, which lets the test look at the
    // names and numbers taken from the row alone.
    ASSERT_EQ(actor_->setUpFromCharaSpec(N("res"), bit(13), nullptr, false, true), 1);
    EXPECT_EQ(actor_->skeletonResourceName, N("skel_dressed"));
    // The costume id holds four characters, so "c012xyz" from the sheet is cut to "c012".
    EXPECT_STREQ(actor_->costumeId, "c012");
    EXPECT_EQ(actor_->costumeNumber, 3);
}

// Compares the immediate call with the queued one. Model flag 14, raised by the build because
// creation flag 13 is passed, shows whether the build has run.
TEST_F(ModelTest, TheSceneApiMakesAnActorSetUpFromItsSpecAtOnceOrThroughTheQueue) {
    const std::int32_t now = api::CreateActorBySpecNow(N("res"), static_cast<std::int32_t>(bit(3) | bit(13)),
                                                       N("dressed"), nullptr);
    SceneActor* a = scene_->findActor(now);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->charaSpecName, N("dressed"));
    EXPECT_EQ(a->actionController->mainPart->charaSpec(), N("dressed"));
    EXPECT_EQ(a->resourceName, N("res"));
    EXPECT_EQ(a->skeletonResourceName, N("skel_dressed"));
    EXPECT_NE(a->modelFlags & bit(14), 0u);  // built at once with its creation flags
    EXPECT_EQ(queue_.getPendingCount(), 0);
    // The handle is valid at once, with the actor already in the scene. Only its build waits in
    // the queue.
    const std::int32_t later = api::CreateActorBySpec(N("res"), static_cast<std::int32_t>(bit(3) | bit(13)),
                                                      N("dressed"), nullptr);
    EXPECT_EQ(scene_->findActor(later)->modelFlags & bit(14), 0u);
    EXPECT_EQ(queue_.getPendingCount(), 1);
    queue_.run();
    EXPECT_NE(scene_->findActor(later)->modelFlags & bit(14), 0u);
    // TearDown removes just actor_, so the two actors made here are removed by the test, both
    // under one hold of the table lock.
    scene_->lock(Scene::kObjectTableLock);
    scene_->removeObject(now);
    scene_->removeObject(later);
    scene_->unlock(Scene::kObjectTableLock);
}

// Read by the capture-free player handle source. It goes back to -1 after the test so that no
// later actor is taken for the player.
std::int32_t gPlayerHandle = -1;

TEST_F(ModelTest, ThePlayerBuiltAtItsSavedPlaceTakesUpItsLadderOrLedgeStateOnce) {
    actor_->charaSpecName = N("dressed");
    gPlayerHandle = actor_->handle();
    setPlayerHandleSource([] { return gPlayerHandle; });
    actor_->setPosition(Varn::Kiva::Engine::Math::Vector(3.0f, 0.0f, 4.0f, 1.0f), false);
    struct Case {
        std::int32_t saved, state;
    };
    // 33 and 35 both lead to state 34, and 50 is taken over as it is. 7 is not taken up, so the
    // state stays 0, yet the saved entry is used up all the same.
    for (const Case& k : {Case{33, 34}, Case{35, 34}, Case{50, 50}, Case{7, 0}}) {
        // Puts the actor back in state 0, so that the state found after the build can only come
        // from the saved entry.
        actor_->fsmContext->changeState(0, 0, true);
        // The store call accepts a state only while none is saved, so the old one is cleared
        // first.
        scene_->clearSavedState();
        ASSERT_TRUE(scene_->storeSavedStateIfEmpty(k.saved, actor_->getWorldPosition()));
        actor_->createModel(bit(13), nullptr);
        EXPECT_EQ(actor_->fsmContext->currentState(), k.state) << k.saved;
        EXPECT_EQ(scene_->savedStateAt(3.0f, 0.0f, 4.0f), 0) << k.saved;  // used once
    }
    // Saved somewhere else: the state stays.
    scene_->storeSavedStateIfEmpty(34, Varn::Kiva::Engine::Math::Vector(30.0f, 0.0f, 4.0f, 1.0f));
    actor_->createModel(bit(13), nullptr);
    EXPECT_EQ(actor_->fsmContext->currentState(), 0);
    setPlayerHandleSource(nullptr);
    gPlayerHandle = -1;
}

TEST_F(ModelTest, ReleasingTakesBackOnlyAPlainQueuedBuild) {
    actor_->charaSpecName = N("armed");
    // The fourth argument defers the build to the queue. The set-up still returns 1 and stores the
    // resource name at once.
    ASSERT_EQ(actor_->setUpFromCharaSpec(N("res"), 0, nullptr, true, true), 1);
    EXPECT_EQ(actor_->resourceName, N("res"));
    EXPECT_EQ(queue_.getPendingCount(), 1);
    actor_->releaseModel();
    EXPECT_EQ(queue_.getPendingCount(), 0);  // it never runs

    // The only difference from the first round is a creation flag, which is enough for
    // releaseModel to leave the queued build in place.
    actor_->setUpFromCharaSpec(N("res"), bit(3), nullptr, true, true);
    actor_->releaseModel();
    EXPECT_EQ(queue_.getPendingCount(), 1);  // with flags it stays
    queue_.run();
    EXPECT_NE(actor_->modelFlags & bit(8), 0u);  // creation flag 3 was applied
    // The build's own notice, and the object sync its new size asks for.
    EXPECT_EQ(commands39(), 2u);
    // A second full build of the same actor posts no call 39. The count starts from zero because
    // the check before it took the posted list.
    actor_->setUpFromCharaSpec(N("res"), bit(3), nullptr, true, true);
    queue_.run();
    EXPECT_EQ(commands39(), 0u);  // once per actor
}

// A queued build looks its row up by name when it runs, not when it is queued, so the name may
// have changed in between.
TEST_F(ModelTest, ADeferredBuildWhoseSpecRowWentAwayReportsAndBuildsNothing) {
    actor_->charaSpecName = N("armed");
    actor_->setUpFromCharaSpec(N("res"), bit(3) | bit(13), nullptr, true, true);
    actor_->charaSpecName = N("nobody");  // rebound before the queue ran
    printed();
    queue_.run();
    EXPECT_NE(printed().find("can't find charaspec <nobody>"), std::string::npos);
    // Flags 3 and 13 were asked for, and they would show as model bits 8 and 14. Both stay clear,
    // so the build stopped before applying its creation flags.
    EXPECT_EQ(actor_->modelFlags & (bit(8) | bit(14)), 0u);
    EXPECT_EQ(commands39(), 0u);
}

// A weapon part that already exists keeps its spec and is only tied to the main part again. A
// missing one is created from the spec row.
TEST_F(ModelTest, WeaponsAreReattachedNotRebuiltAndMissingWeaponRowsReported) {
    SceneActorActionController* c = actor_->actionController;
    actor_->charaSpecName = N("armed");
    ASSERT_TRUE(c->createPart(1));
    // "old" differs from the sheet's "w_sword", so the check after the build can tell a kept part
    // from a rebuilt one.
    c->getPart(1)->setCharaSpec(N("old"));
    actor_->createModel(bit(13), nullptr);
    EXPECT_NE(actor_->modelFlags & bit(14), 0u);  // flag 13: no main model now
    EXPECT_EQ(c->mainPart->getEngineActor(), nullptr);
    EXPECT_EQ(c->getPart(1)->charaSpec(), N("old"));
    EXPECT_EQ(c->getPart(1)->constraintElement(), N("grip"));
    EXPECT_EQ(c->getPart(1)->constraintTarget(), c->mainPart);
    // With the part gone, the next build has to create it and now gives it the sheet's weapon.
    c->removePart(1);
    actor_->createModel(0, nullptr);
    ASSERT_NE(c->getPart(1), nullptr);
    EXPECT_EQ(c->getPart(1)->charaSpec(), N("w_sword"));

    actor_->charaSpecName = N("lost");
    printed();
    actor_->createModel(0, nullptr);
    const std::string text = printed();
    EXPECT_NE(text.find("SceneActor/2126"), std::string::npos) << text;
    EXPECT_NE(text.find("<w_none>"), std::string::npos);
    // The weapon comes from column 1 and would become part 2. Its row is missing, so the part must
    // not be created.
    EXPECT_EQ(c->getPart(2), nullptr);
}

// A valid character handle makes the database the sole source of weapons. An empty answer means no
// weapon, not a return to the sheet.
TEST_F(ModelTest, ADatabaseCharactersWeaponsReplaceTheSpecsColumns) {
    SceneActorActionController* c = actor_->actionController;
    actor_->charaSpecName = N("armed");  // its sheet weapon: w_sword on "grip"
    SceneActorDatabaseHooks hooks;
    hooks.charaWeapon = [](std::int32_t id, std::int32_t slot, FixedName* spec) {
        // Only character 7 has a weapon, and only in slot 0, which becomes part 1.
        if (id != 7 || slot != 0) return false;
        *spec = FixedName::fromText("w_slot");
        return true;
    };
    setSceneActorDatabaseHooks(hooks);
    actor_->setCharaHandle(7);
    actor_->createModel(bit(13), nullptr);
    ASSERT_NE(c->getPart(1), nullptr);
    EXPECT_EQ(c->getPart(1)->charaSpec(), N("w_slot"));
    // An existing part would be kept by the next build, so it is removed to make each build choose
    // its weapon anew.
    c->removePart(1);
    actor_->setCharaHandle(8);  // a character without weapons: none, not the sheet's
    actor_->createModel(bit(13), nullptr);
    EXPECT_EQ(c->getPart(1), nullptr);
    actor_->setCharaHandle(-1);  // no database character: the sheet's
    actor_->createModel(bit(13), nullptr);
    ASSERT_NE(c->getPart(1), nullptr);
    EXPECT_EQ(c->getPart(1)->charaSpec(), N("w_sword"));
    c->removePart(1);
}

// The row gives a base of 12 and a spread of 8, which could pass 15, so the highest step seen must
// stop there.
TEST_F(ModelTest, BodyTypeStepsLieBetweenTheBaseAndFifteenAndWeaponExIsReported) {
    actor_->charaSpecName = N("heavy");
    std::int32_t low = 99, high = -1;
    printed();
    // Many builds are needed because each draws a new step, and both ends of the range have to
    // turn up at least once.
    for (int i = 0; i < 64; ++i) {
        actor_->createModel(bit(19), nullptr);  // flag 19: no weapon-spec warning
        low = std::min(low, actor_->bodyTypeStep);
        high = std::max(high, actor_->bodyTypeStep);
    }
    EXPECT_EQ(low, 12);
    EXPECT_EQ(high, 15);
    EXPECT_EQ(printed().find("SceneActor/2025"), std::string::npos);
    actor_->createModel(0, nullptr);
    EXPECT_NE(printed().find("SceneActor/2025"), std::string::npos);
}

// No player handle source is set, so the actor counts as a non-player. Each of its ten missing
// ladder motions is logged once, and the ladder is then switched off.
TEST_F(ModelTest, ANonPlayerWithoutLadderActionsLogsEachAndTurnsItsLadderOff) {
    actor_->charaSpecName = N("armed");
    printed();
    actor_->createModel(0, nullptr);
    const std::string text = printed();
    EXPECT_EQ(actor_->ladderEnabled, 0);
    EXPECT_NE(text.find("'z_ladder2_4l'"), std::string::npos);
    EXPECT_EQ(count(text, "はしご用モーション"), 10u);
    actor_->objectFlagWord1 |= bit(27);  // a background object: off without a word
    actor_->createModel(0, nullptr);
    EXPECT_EQ(count(printed(), "はしご用モーション"), 0u);
}

// The row's attachment spec goes to part 10, apart from the weapon parts 1 to 4 and the style
// decoration in part 5.
TEST_F(ModelTest, TheAttachmentSpecBecomesPartTenOnTheTransBone) {
    actor_->charaSpecName = N("carrying");
    actor_->createModel(bit(13), nullptr);
    SceneActorActionPlayer* attachment = actor_->actionController->getPart(10);
    ASSERT_NE(attachment, nullptr);
    EXPECT_EQ(attachment->charaSpec(), N("w_sword"));
    // The build may leave an existing part standing, so it is removed first and the final check
    // shows only whether the new row creates one.
    actor_->actionController->removePart(10);
    actor_->charaSpecName = N("dressed");  // no attachment
    actor_->createModel(bit(13), nullptr);
    EXPECT_EQ(actor_->actionController->getPart(10), nullptr);
}

TEST_F(ModelTest, CreationFlag12RunsTheTransformationStepOfItsType) {
    actor_->charaSpecName = N("dressed");
    actor_->setTransformKind(2);
    // Flag 12 asks for a transformation step and flag 17 gives its type: set means 1, clear means
    // 0. The second build needs the phase 1 left by this one to show that it resets.
    actor_->createModel(bit(13) | bit(12) | bit(17), nullptr);  // type 1: start
    EXPECT_EQ(actor_->transformPhase(), 1);
    actor_->createModel(bit(13) | bit(12), nullptr);  // type 0: reset
    EXPECT_EQ(actor_->transformPhase(), 0);
}

// Kept outside the test because the event sink captures nothing. Each event adds three numbers in
// a row: event, handle, value.
std::vector<std::int32_t> gObjectEvents;

TEST_F(ModelTest, EveryBuildTellsTheObjectEventSinkEventTwo) {
    setObjectEventSink([](std::int32_t event, std::int32_t handle, std::int32_t value) {
        gObjectEvents.insert(gObjectEvents.end(), {event, handle, value});
    });
    actor_->charaSpecName = N("dressed");
    actor_->createModel(bit(13), nullptr);
    setObjectEventSink(nullptr);
    // Comparing the whole list also proves that one build sends exactly one event.
    EXPECT_EQ(gObjectEvents, (std::vector<std::int32_t>{2, actor_->handle(), 0}));
    gObjectEvents.clear();
    actor_->createModel(bit(13), nullptr);  // nobody listens
    EXPECT_TRUE(gObjectEvents.empty());
}

TEST_F(ModelTest, AnActorBuiltWhileTheSceneIsPausedPausesItself) {
    actor_->charaSpecName = N("dressed");
    scene_->setFlagBits(Scene::kFlagTimeStopped, true);
    // The build checks this bit before it looks at the paused scene, so the same build is run
    // twice, with the bit set and then cleared.
    actor_->stateFlags |= bit(23);  // detached: not paused
    actor_->createModel(bit(13), nullptr);
    EXPECT_EQ(actor_->flags() & SceneObject::kFlagPaused, 0u);
    actor_->stateFlags &= ~bit(23);
    actor_->createModel(bit(13), nullptr);
    EXPECT_NE(actor_->flags() & SceneObject::kFlagPaused, 0u);
    // Time is started again and the actor unpaused before the shared tear-down.
    scene_->setFlagBits(Scene::kFlagTimeStopped, false);
    actor_->setPaused(false);
}

// The return code tells how far the lookup got: 0 when spec and family are found, 1 when the spec
// row is missing, 2 when the spec has no family.
TEST_F(CharaSpecTest, FamilyJumpValuesComeFromTheSpecsFamilyRow) {
    struct Case {
        const char* spec;
        std::int32_t found;
        float gravity, jump;
    };
    // The jump field counts in sixteenths, so the -16 of fam_jump reads as -1.0, while its gravity
    // field of 12 reads as 12.0 unchanged.
    const Case cases[] = {{"jumper", 0, 12.0f, -1.0f},
                          {"n_hqshop2", 0, 9.8f, 0.0f},  // gravity field 0: 9.8
                          {"lost", 2, 0.0f, 0.0f},       // no family
                          {"nobody", 1, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        // Both values start at zero, so a failed lookup must leave or make them 0.0.
        float gravity = 0.0f, jump = 0.0f;
        EXPECT_EQ(hiMoveReadFamilyJump(N(c.spec), &gravity, &jump), c.found) << c.spec;
        EXPECT_EQ(gravity, c.gravity) << c.spec;
        EXPECT_EQ(jump, c.jump) << c.spec;
    }
    // Only the name is set here, without binding the rows, so the jump unit has to find the family
    // through the spec name.
    actor_->charaSpecName = N("jumper");
    SceneObjectHiMoveTargetJump unit;
    unit.loadJumpParams(actor_);
    EXPECT_EQ(unit.gravity, 12.0f);
    EXPECT_EQ(unit.jumpValue, -1.0f);
}

}  // namespace
}  // namespace vireo::scene::test
