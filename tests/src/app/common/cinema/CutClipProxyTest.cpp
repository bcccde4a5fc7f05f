// The game's proxy actor and its bind and unbind clips on schedules written by the fixture
// writer: names read from the proxy's name block and binding extension, characters lent from
// the cinema actor pool, the reports of every failure and the forgotten unbind at the end.
#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CutCharacterListener.h>
#include <app/common/cinema/cutclip/CutClipRegistry.h>
#include <app/common/cinema/cutclip/CutClipVireoProxyActor.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/chara/DatabaseCharaManager.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>

#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../../../kiva/common/NullActor.h"
#include <writers/GameClipWriter.h>
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace P = Eng::Cut::CutScenePlayer;
namespace cc = vireo::cinema::cutclip;
using cuttest::Bytes;

constexpr std::int32_t F = 10010;

FixedName N(const char* text) { return FixedName::fromText(text); }

int Quiet(const char*, int) { return 0; }

struct Services : vireo::cinema::CinemaServices {
    // Specs are compared whole, so "c999" and also "c001 " with its trailing blank are unknown.
    std::set<std::string> specs = {"c001"};
    bool hasCharaSpec(const FixedName& spec) override { return specs.count(spec.c_str()) != 0; }
    // The script method "swap_in" answers with the names it was given changed; others give no
    // answer.
    bool callScriptNamePair(const FixedName& method, FixedName* character, FixedName* spec) override {
        // Noted before the answer is chosen and with the names as they came in, so refused methods
        // appear too: "no_answer hero c001".
        asked.push_back(std::string(method.c_str()) + " " + character->c_str() + " " + spec->c_str());
        if (std::strcmp(method.c_str(), "swap_in") != 0) return false;
        *character = FixedName::fromText("guard");
        *spec = FixedName::fromText("c002");
        return true;
    }
    std::vector<std::string> asked;
};

// Plain values that ProxyRecord lays out in the record. With the default weaponPart of 0 the proxy
// borrows the character itself. `tag` must point at 16 bytes, which ProxyRecord copies.
struct Extension {
    const std::uint8_t* tag = cc::kExtensionTagA;
    std::uint8_t keepMotion = 0;
    std::int8_t weaponPart = 0;
    float scale = 1.0f;
    const char* weaponCharacter = "";
};

// A proxy actor record with a name block at 36 (flag bit 2), and the extension when given.
Bytes ProxyRecord(const char* spec, const char* chara, const Extension* extension = nullptr) {
    // extra begins at record offset 28, so extra[4] is offset 32. The spec then lies at 36 to 51,
    // the character at 52 to 67, the extension at 68 to 99 and the weapon's character at 100 to
    // 115. Tests that cut a record short count on these positions.
    Bytes extra(8, 0);
    extra[4] = 0x04;  // record offset 32: a name block, at 36
    cuttest::AddText(extra, spec, 16);
    cuttest::AddText(extra, chara, 16);
    if (extension) {
        Bytes e(32, 0);
        e[4] = extension->keepMotion;
        e[7] = static_cast<std::uint8_t>(extension->weaponPart);
        std::uint32_t bits;
        std::memcpy(&bits, &extension->scale, 4);
        cuttest::Put32(e, 12, bits);
        std::memcpy(e.data() + 16, extension->tag, 16);
        extra.insert(extra.end(), e.begin(), e.end());
        cuttest::AddText(extra, extension->weaponCharacter, 16);
    }
    return cuttest::ActorRecord(0, 5, 0, extra);
}

class CutClipProxyTest : public ::testing::Test {
protected:
    // Order matters: the managers exist before the controller and the hero, and the hero gets a
    // scene object handle that no live scene backs. The script task ids are set up once for the
    // process, as TearDown doesn't undo them.
    void SetUp() override {
        vireo::initDebugLog();
        if (!vireo::main::scriptTaskIdsInitialised()) vireo::main::initScriptTaskIds(1);
        vireo::ds::DatasheetManager::createInstance();
        vireo::db::DatabaseCharaManager::createInstance();
        controller_ = std::make_unique<vireo::cinema::CinemaController>(&services_);
        vireo::cinema::setCinemaController(controller_.get());
        cc::registerProxyActor(actors_);
        cc::registerGameClips(clips_);
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Quiet;
        vireo::testing::clearScreenMessages();
        hero_ = vireo::db::createChara(nullptr, N("hero"), N("c001"));
        vireo::db::attachCharaSceneObject(hero_, 0x00030005);
    }
    // The scheduler goes while the controller still exists, because the schedule's end hands a
    // lent character back to the controller's pool. The global controller pointer is cleared
    // before the controller is destroyed, and the hero is released before its manager goes.
    void TearDown() override {
        scheduler_.reset();
        object_.reset();
        vireo::cinema::setCinemaController(nullptr);
        controller_.reset();
        vireo::db::releaseChara(hero_);
        vireo::db::testing::destroyCharaManager();
        vireo::ds::DatasheetManager::destroyInstance();
        Eng::engineLogCallback = saved_;
        vireo::testing::clearScreenMessages();
    }
    // Actor 0 the proxy, actor 1 a common actor; clip type 0 binds, 1 unbinds, 2 the resource
    // clip, 3 the party info clip.
    S::Scheduler* Build(const Bytes& proxy, const std::vector<Bytes>& clips, std::uint8_t bindVersion = 1) {
        // The old scheduler and its owner go before image_ and binary_ are overwritten, so a test
        // may call Build once per case.
        scheduler_.reset();
        object_.reset();
        cuttest::ScheduleSpec s;
        s.strings = {"ProxyActor", "CommonActor", "BindActorClip", "UnbindActorClip", "VireoResourceClip",
                     "VireoPartyInfoClip"};
        // Each entry begins with a string index, so clip type n is string n + 2: type 0 is
        // "BindActorClip" and type 3 "VireoPartyInfoClip".
        s.actorTypes = {{0, 1}, {1, 1}};
        s.actors = {proxy, cuttest::ActorRecord(1, 6)};
        s.clipTypes = {{2, bindVersion}, {3, 1}, {4, 1}, {5, 1}};
        cuttest::BlockSpec b;
        b.length = 6 * F;
        b.clips = clips;
        s.blocks = {b};
        image_ = cuttest::WriteSchedule(s);
        // Build returns a value, so it can't use ASSERT_ macros; null tells the caller, which has
        // to check it before running frames.
        if (!binary_.Open(image_.data(), image_.size())) return nullptr;
        S::SchedulerFactory factory(&binary_, S::kFullSchedule, actors_, clips_);
        scheduler_.reset(factory.Create(-1));
        if (!scheduler_) return nullptr;
        object_ = std::make_unique<P::CutSceneObject>(scheduler_.get());
        scheduler_->SetOwner(object_.get());
        // No frame has run yet on return, so a test can still change the proxy's fields, such as
        // bindMode, before the bind clip enters.
        scheduler_->SetStatus(S::kPlaying);
        return scheduler_.get();
    }
    // Null when the schedule left actor 0 out or made it with a class other than the game's.
    cc::VireoProxyActor* Proxy() { return dynamic_cast<cc::VireoProxyActor*>(scheduler_->GetActor(0)); }
    cc::VireoProxyActorBindClip* Bind() { return dynamic_cast<cc::VireoProxyActorBindClip*>(scheduler_->GetClip(0)); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }
    // Counts the rows that contain the text anywhere, so a common prefix such as "[ProxyActor]"
    // matches several kinds of report.
    int Reports(const std::string& text) const {
        int n = 0;
        for (std::int32_t row = 0; row < vireo::screenMessageRowCount(); ++row) {
            vireo::ScreenMessage m{};
            if (vireo::getScreenMessage(row, &m) && std::strstr(m.text, text.c_str())) ++n;
        }
        return n;
    }

    // Declared before controller_, which is given its address, and so destroyed after it.
    Services services_;
    std::unique_ptr<vireo::cinema::CinemaController> controller_;
    vireo::db::DatabaseCharaHandle hero_;
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    Bytes image_;
    S::ScheduleBinary binary_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
    Eng::EngineLogFunction saved_ = nullptr;
};

TEST_F(CutClipProxyTest, TheGameProxyActorReplacesTheEngines) {
    ASSERT_NE(Build(ProxyRecord("c001", "hero"), {}), nullptr);
    ASSERT_NE(Proxy(), nullptr);
    EXPECT_EQ(Proxy()->bindMode, cc::VireoProxyActor::kBindBySchedule);
    // The name block is the 32 bytes from offset 36, two names of 16. Asking for one byte more
    // yields null instead of a pointer whose range runs past the record.
    ASSERT_NE(Proxy()->nameBlock(32), nullptr);
    EXPECT_EQ(Proxy()->nameBlock(33), nullptr);  // the record ends with the two names
}

TEST_F(CutClipProxyTest, CharacterProxyLendsThePoolsCharacterAndWaitsForItsEngineActor) {
    ASSERT_NE(Build(ProxyRecord("c001", "hero"), {cuttest::GameClipRecord(0, 0, 0, 0, Bytes(4, 0))}), nullptr);
    Frames(3);
    ASSERT_NE(Bind(), nullptr);
    EXPECT_EQ(Bind()->cinemaActor(), 0);
    EXPECT_EQ(controller_->actorPool().findByName(N("hero")), 0);
    EXPECT_EQ(std::string(Proxy()->boundName.c_str()), "hero");
    EXPECT_EQ(std::string(Proxy()->specName.c_str()), "c001");
    EXPECT_EQ(std::string(Proxy()->characterName.c_str()), "hero");
    // The character's scene object (a handle without a live scene) has no engine actor: the
    // clip stays, the proxy unbound.
    EXPECT_EQ(Bind()->GetWaiting(), 2);
    // State 2 is a clip still running, against 4 for an ended one. Lacking an engine actor is a
    // wait and not a failure, so nothing is reported either.
    EXPECT_EQ(Bind()->GetState(), 2);
    EXPECT_EQ(Proxy()->GetBoundActor(), nullptr);
    EXPECT_EQ(Reports("[ProxyActor]"), 0);
}

TEST_F(CutClipProxyTest, BindFailuresAreReportedAndEndTheClip) {
    Extension weapon;
    weapon.weaponPart = 2;
    Extension nobodyWeapon = weapon;
    struct Case {
        const char* what;
        Bytes proxy;
        std::uint8_t bindMode;
        const char* report;
    };
    // A null report expects no proxy message: kBindNothing ends the clip silently. The other
    // messages say that the spec isn't loaded, that the character whose weapon is wanted hasn't
    // been created, and that the character holds no weapon. The names in them stand as character,
    // then spec.
    const Case cases[] = {
        {"nothing to bind", ProxyRecord("c001", "hero"), cc::VireoProxyActor::kBindNothing, nullptr},
        {"spec with a trailing blank", ProxyRecord("c001 ", "hero"), 0, "[ProxyActor] Specが読み込めていない"},
        {"unknown spec", ProxyRecord("c999", "hero"), 0, "<hero-c999>"},
        {"weapon of no character", ProxyRecord("c001", "nobody", &nobodyWeapon), 0,
         "武器をパチろうとしているのにキャラが生成されていません/DatabaseCharaHandle <nobody-c001>"},
        {"weapon not held", ProxyRecord("c001", "hero", &weapon), 0,
         "武器をパチろうとしているのに武器をもっていません <hero-c001>"},
    };
    for (const Case& c : cases) {
        vireo::testing::clearScreenMessages();
        ASSERT_NE(Build(c.proxy, {cuttest::GameClipRecord(0, 0, 0, 0, Bytes(4, 0))}), nullptr) << c.what;
        Proxy()->bindMode = c.bindMode;
        Frames(2);
        EXPECT_EQ(Bind()->GetState(), 4) << c.what;  // ended on its enter frame
        EXPECT_EQ(Bind()->cinemaActor(), -1) << c.what;
        EXPECT_EQ(controller_->actorPool().count(), 0) << c.what;
        if (c.report)
            EXPECT_EQ(Reports(c.report), 1) << c.what;
        else
            EXPECT_EQ(Reports("[ProxyActor]"), 0) << c.what;
    }
}

TEST_F(CutClipProxyTest, RecordsCutShortAreNotReadPastTheirEnd) {
    // Cutting to sixty bytes ends the record eight bytes into the character name at 52. The size
    // stored at offset 0 is lowered with it, so the schedule sees a record that is short, not one
    // that overruns its data.
    Bytes names = ProxyRecord("c001", "hero");
    names.resize(60);  // inside the character name: the schedule leaves the proxy out
    cuttest::Put16(names, 0, static_cast<std::uint16_t>(names.size()));
    ASSERT_NE(Build(names, {cuttest::GameClipRecord(0, 0, 0, 0, Bytes(4, 0))}), nullptr);
    EXPECT_EQ(scheduler_->GetActor(0), nullptr);
    Frames(2);
    EXPECT_EQ(Bind()->GetState(), 4);
    EXPECT_EQ(controller_->actorPool().count(), 0);

    Extension e;
    // Set so that the false keepMotion checked below can only mean that the extension wasn't read.
    e.keepMotion = 1;
    Bytes tagCut = ProxyRecord("c001", "hero", &e);
    // Gives 88 bytes: the extension starts at 68, so four of the tag's sixteen bytes are left.
    // nameBlock(64) would need 36 + 64 = 100 and is null, while the 32 bytes of names are whole
    // and the hero is still lent.
    tagCut.resize(28 + 8 + 32 + 20);  // the extension without its tag
    cuttest::Put16(tagCut, 0, static_cast<std::uint16_t>(tagCut.size()));
    ASSERT_NE(Build(tagCut, {cuttest::GameClipRecord(0, 0, 0, 0, Bytes(4, 0))}), nullptr);
    ASSERT_NE(Proxy(), nullptr);
    EXPECT_EQ(Proxy()->nameBlock(64), nullptr);
    Frames(2);
    EXPECT_FALSE(Proxy()->keepMotion);  // read as a block without extension
    EXPECT_EQ(Bind()->cinemaActor(), 0);
}

// The record's names would fail, as "c999" isn't a known spec, so getting slot 0 shows that the
// clip took the fields set here. They have to be set before the first frame.
TEST_F(CutClipProxyTest, BindModeOneTakesTheProxysNamePair) {
    ASSERT_NE(Build(ProxyRecord("c999", "nobody"), {cuttest::GameClipRecord(0, 0, 0, 0, Bytes(4, 0))}), nullptr);
    Proxy()->bindMode = cc::VireoProxyActor::kBindByNamePair;
    Proxy()->specName = N("c001");
    Proxy()->characterName = N("hero");
    Frames(2);
    EXPECT_EQ(Bind()->cinemaActor(), 0);
    EXPECT_EQ(std::string(Proxy()->characterName.c_str()), "hero");
}

// Tag A yields both fields, tag B only keepMotion, with the scale left at 1.0, and an unknown tag
// neither; the names are used in all three cases.
TEST_F(CutClipProxyTest, TheExtensionsTagDecidesScaleAndKeepMotion) {
    struct Case {
        const std::uint8_t* tag;
        float scale;
        bool keepMotion;
    };
    const std::uint8_t unknown[16] = {1, 2, 3};
    for (const Case& c : {Case{cc::kExtensionTagA, 2.5f, true}, Case{cc::kExtensionTagB, 1.0f, true},
                          Case{unknown, 1.0f, false}}) {
        Extension e;
        e.tag = c.tag;
        e.scale = 2.5f;
        e.keepMotion = 1;
        ASSERT_NE(Build(ProxyRecord("c001", "hero", &e), {cuttest::GameClipRecord(0, 0, 0, 0, Bytes(4, 0))}), nullptr);
        Frames(2);
        EXPECT_FLOAT_EQ(Bind()->listenerScale(), c.scale);
        EXPECT_EQ(Proxy()->keepMotion, c.keepMotion);
        EXPECT_EQ(Bind()->cinemaActor(), 0);
        // Gives the hero back, so that the next case can borrow the same character and get slot 0
        // again.
        controller_->actorPool().releaseAll();
    }
}

TEST_F(CutClipProxyTest, ScheduleEndingWithABoundProxyReportsTheForgottenUnbindOnce) {
    kivatest::NullActor engine;
    ASSERT_NE(Build(ProxyRecord("c001", "hero"), {}), nullptr);
    // The names are set by hand because no bind clip runs to fill them in; the report prints them
    // as spec, then character. The first Reset also unbinds, which is why the second finds nothing
    // to report.
    Proxy()->specName = N("c001");
    Proxy()->characterName = N("hero");
    Proxy()->BindEngineActor(&engine);
    Frames(2);
    scheduler_->Reset();
    EXPECT_EQ(Reports("[ProxyActor] UnBindClipし忘れている。問題ないですか？ <c001-hero>"), 1);
    EXPECT_EQ(Proxy()->GetBoundActor(), nullptr);
    scheduler_->Reset();
    EXPECT_EQ(Reports("UnBindClipし忘れている"), 1);
}

TEST_F(CutClipProxyTest, UnbindClipUnbindsTheProxyAndRefusesOtherActors) {
    kivatest::NullActor engine;
    ASSERT_NE(Build(ProxyRecord("c001", "hero"),
                    {cuttest::GameClipRecord(1, 0, F, 0), cuttest::GameClipRecord(1, 1, F, 1)}),
              nullptr);
    Proxy()->BindEngineActor(&engine);
    // Both clips are unbind clips starting at F, one on the proxy and one on the common actor. The
    // first releases the engine actor, so the Reset at the end has nothing to report; the second
    // is refused with a message.
    Frames(3);
    EXPECT_EQ(Proxy()->GetBoundActor(), nullptr);
    EXPECT_EQ(Reports("[ProxyActor] UnbindActorClip on a non-proxy actor <1>"), 1);
    scheduler_->Reset();
    EXPECT_EQ(Reports("UnBindClipし忘れている"), 0);
}

// A character lent while its engine actor is not there yet is the proxy's for the clips and
// goes back all the same: by the unbind clip, or by the schedule's end, which reports the
// forgotten unbind.
TEST_F(CutClipProxyTest, ACharacterLentButNotYetBoundIsHandedBackByTheUnbindOrTheEnd) {
    for (const bool unbindClip : {true, false}) {
        SCOPED_TRACE(unbindClip ? "unbind clip" : "schedule end");
        std::vector<Bytes> clips = {cuttest::GameClipRecord(0, 0, 0, 0, Bytes(4, 0))};
        if (unbindClip) clips.push_back(cuttest::GameClipRecord(1, 0, 2 * F, 1));
        vireo::testing::clearScreenMessages();
        ASSERT_NE(Build(ProxyRecord("c001", "hero"), clips), nullptr);
        Frames(1);
        ASSERT_EQ(controller_->actorPool().count(), 1);
        // Owner 3 marks the character as lent for as long as the proxy has it; the check after the
        // release expects some other value.
        EXPECT_EQ(vireo::db::getCharaOwner(hero_), 3);
        // The schedule's clips find the lent character through the proxy before it is bound
        // (its engine actor would carry its model's name, not the cinema's).
        EXPECT_EQ(vireo::cinema::CutCharacterListener::resolveCinemaActor(Proxy()), Bind()->cinemaActor());
        // Four more frames take the schedule past 2 * F, where the unbind clip starts; without
        // that clip the Reset does the same work.
        Frames(4);
        if (!unbindClip) scheduler_->Reset();
        EXPECT_EQ(controller_->actorPool().count(), 0);
        EXPECT_TRUE(Proxy()->boundName.isEmpty());
        EXPECT_EQ(vireo::cinema::CutCharacterListener::resolveCinemaActor(Proxy()), -1);
        EXPECT_NE(vireo::db::getCharaOwner(hero_), 3);
        EXPECT_EQ(Reports("UnBindClipし忘れている"), unbindClip ? 0 : 1);
        EXPECT_FALSE(vireo::db::DatabaseCharaHandle(N("hero")).isEmpty());  // a taken character stays
    }
}

TEST_F(CutClipProxyTest, AScriptBindsTheProxyByANamePairOrLeavesItUnbound) {
    // Resource command 10 on the proxy (clip type 2, actor 0).
    ASSERT_NE(Build(ProxyRecord("c001", "hero"), {cuttest::ResourceClipRecord(2, 0, 0, 0, 10, "swap_in")}), nullptr);
    Frames(1);
    EXPECT_EQ(services_.asked, std::vector<std::string>{"swap_in hero c001"});
    // The script's pair now counts and not the record's: in this mode a bind clip takes its names
    // from the proxy's fields, here "guard" and "c002".
    EXPECT_EQ(Proxy()->bindMode, cc::VireoProxyActor::kBindByNamePair);
    EXPECT_STREQ(Proxy()->characterName.c_str(), "guard");
    EXPECT_STREQ(Proxy()->specName.c_str(), "c002");
    // No answer: nothing bound, the names as they were.
    services_.asked.clear();
    ASSERT_NE(Build(ProxyRecord("c001", "hero"), {cuttest::ResourceClipRecord(2, 0, 0, 0, 10, "no_answer")}), nullptr);
    Frames(1);
    EXPECT_EQ(services_.asked, std::vector<std::string>{"no_answer hero c001"});
    EXPECT_EQ(Proxy()->bindMode, cc::VireoProxyActor::kBindNothing);
    EXPECT_STREQ(Proxy()->characterName.c_str(), "");
    // A common actor is no proxy: the script is not asked.
    services_.asked.clear();
    ASSERT_NE(Build(ProxyRecord("c001", "hero"), {cuttest::ResourceClipRecord(2, 1, 0, 0, 10, "swap_in")}), nullptr);
    Frames(1);
    EXPECT_TRUE(services_.asked.empty());
}

// The party tests on the proxy's bound character, or the record's name for a common actor or
// a proxy without a bound character name: a party of hero (leader, battle) and mage (member).
TEST_F(CutClipProxyTest, PartyInfoTestsTheBoundOrTheRecordsCharacterAgainstTheParty) {
    namespace db = vireo::db;
    // Created here and not in SetUp, since only this test needs a party; destroyed at the end,
    // once the scheduler is gone.
    db::DatabasePartyManager::createInstance();
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    const std::int32_t hero = party->addMember(N("hero"), 0), mage = party->addMember(N("mage"), 0);
    ASSERT_EQ(db::joinParty(hero, mage, -1), 2);
    ASSERT_TRUE(db::setPartyLeader(hero));
    ASSERT_TRUE(db::addBattleMember(hero));
    struct Case {
        std::uint8_t actor;  // 0 the proxy, 1 the common actor
        const char* bound;   // the proxy's character name
        std::int32_t test;
        const char* name;  // the record's
        std::int32_t result;
    };
    // Tests 0 and 7 give 0 even for hero, who passes 1, 3 and 4, and an empty name gives 0. {0,
    // "mage", 3, "hero", 0} proves that the proxy's name wins, since hero gives 1 for test 3. In
    // the common actor's rows the proxy's "hero" is ignored: test 4 on mage gives 0 though hero
    // passes it.
    const Case cases[] = {
        {1, "hero", 1, "hero", 1}, {1, "hero", 4, "mage", 0}, {1, "hero", 2, "mage", 1}, {1, "hero", 5, "guard", 0},
        {1, "hero", 3, "hero", 1}, {1, "hero", 6, "mage", 0}, {1, "hero", 7, "hero", 0}, {1, "hero", 0, "hero", 0},
        {1, "hero", 1, "", 0},
        {0, "hero", 1, "mage", 1},  // the proxy's character wins
        {0, "mage", 3, "hero", 0},
        {0, "", 4, "hero", 1},  // an empty bound name tests the record's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.actor) + " " + c.bound + " " + std::to_string(c.test) + " " + c.name);
        ASSERT_NE(Build(ProxyRecord("c001", c.bound), {cuttest::PartyInfoClipRecord(3, c.actor, 0, 0, c.test, c.name)}),
                  nullptr);
        Frames(1);
        S::IClip* clip = scheduler_->GetClip(0);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->GetValue(), c.result);
    }
    scheduler_.reset();
    object_.reset();
    db::DatabasePartyManager::destroyInstance();
}

}  // namespace
