// The characters a cinema borrows from the actor pool: slots, the one release of an id held
// twice, the 129th character, party-name requests and the mapping of role names.
#include <app/common/cinema/CinemaActorPool.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <app/common/db/chara/DatabaseCharaManager.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using vireo::cinema::CinemaContext;
using vireo::cinema::CinemaContextScript;
using vireo::cinema::CinemaController;
using vireo::cinema::CinemaListener;

FixedName N(const char* text) { return FixedName::fromText(text); }

struct Services : vireo::cinema::CinemaServices {
    // Name table 1 of the cutscene loader, and the party: (role, character) for index 0 and 1.
    std::map<std::string, std::string> table;
    std::vector<std::pair<std::pair<std::string, std::string>, std::pair<std::string, std::string>>> party;
    bool translateName(const FixedName& name, bool back, FixedName* out) override {
        for (const auto& [from, to] : table) {
            if ((back ? to : from) == name.c_str()) {
                *out = N((back ? from : to).c_str());
                return true;
            }
        }
        return false;
    }
    std::int32_t partyMemberCount() override { return static_cast<std::int32_t>(party.size()); }
    bool partyMemberNames(std::int32_t member, std::int32_t index, FixedName* role, FixedName* character) override {
        const auto& names = index == 0 ? party[member].first : party[member].second;
        *role = N(names.first.c_str());
        *character = N(names.second.c_str());
        return true;
    }
};

struct PartyListener : CinemaListener {
    bool wantsPartyNames() override { return true; }
};

bool Reported(const char* text) {
    for (std::int32_t row = 0; row < vireo::screenMessageRowCount(); ++row) {
        vireo::ScreenMessage message{};
        if (vireo::getScreenMessage(row, &message) && std::strstr(message.text, text) != nullptr) return true;
    }
    return false;
}

class CinemaCharacters : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::initDebugLog();
        if (!vireo::main::scriptTaskIdsInitialised()) vireo::main::initScriptTaskIds(1);
        vireo::ds::DatasheetManager::createInstance();
        vireo::db::DatabaseCharaManager::createInstance();
        controller_ = std::make_unique<CinemaController>(&services_);
        context_ = std::make_unique<CinemaContextScript>(controller_.get());
        vireo::testing::clearScreenMessages();
    }
    void TearDown() override {
        context_.reset();
        controller_.reset();
        for (auto& chara : charas_) vireo::db::releaseChara(chara);
        charas_.clear();
        vireo::db::testing::destroyCharaManager();
        vireo::ds::DatasheetManager::destroyInstance();
        vireo::testing::clearScreenMessages();
    }
    // A database character the pool can lend.
    void Chara(const char* name) {
        vireo::db::DatabaseCharaHandle chara = vireo::db::createChara(nullptr, N(name), N("c001"));
        ASSERT_FALSE(chara.isEmpty());
        charas_.push_back(chara);
    }
    std::int32_t Add(const char* name, std::uint32_t flags = 0) {
        CinemaContext::CharacterRequest request;
        request.name = N(name);
        request.spec = N("c001");
        request.flags = flags;
        return context_->addCharacter(request);
    }

    Services services_;
    std::unique_ptr<CinemaController> controller_;
    std::unique_ptr<CinemaContextScript> context_;
    std::vector<vireo::db::DatabaseCharaHandle> charas_;
};

TEST_F(CinemaCharacters, AnIdHeldTwiceIsReleasedOnceAndTheDestructorReleasesTheRest) {
    Chara("hero");
    Chara("guard");
    const std::int32_t hero = Add("hero");
    ASSERT_GE(hero, 0);
    EXPECT_EQ(Add("hero"), hero);  // the pool's owner stack now holds two levels
    const std::int32_t guard = Add("guard");
    ASSERT_GE(guard, 0);
    EXPECT_EQ(context_->characterCount(), 3);
    EXPECT_EQ(controller_->actorPool().count(), 2);

    context_->releaseCharacter(hero);
    EXPECT_EQ(context_->characterCount(), 1);
    // Released once: one owner level is left, so the pool still lends it.
    EXPECT_EQ(controller_->actorPool().findByName(N("hero")), hero);
    context_->releaseCharacter(hero);  // no slot holds it any more: the pool is left alone
    EXPECT_EQ(controller_->actorPool().findByName(N("hero")), hero);

    context_->releaseCharacterByName(N("guard"));
    EXPECT_EQ(context_->characterCount(), 0);
    EXPECT_EQ(controller_->actorPool().findByName(N("guard")), -1);

    EXPECT_EQ(Add("guard"), guard);
    context_.reset();  // the destructor releases what the cinema still holds
    EXPECT_EQ(controller_->actorPool().findByName(N("guard")), -1);
}

TEST_F(CinemaCharacters, The129thCharacterOfOneCinemaFailsWithItsReport) {
    Chara("extra");
    for (int k = 0; k < CinemaContext::kMaxCharacters; ++k) ASSERT_GE(Add("extra"), 0) << k;
    vireo::testing::clearScreenMessages();
    EXPECT_EQ(Add("extra"), -1);
    EXPECT_TRUE(Reported("１シネマあたりのキャラ最大数(128)をオーバーしました。"));
    EXPECT_EQ(context_->characterCount(), CinemaContext::kMaxCharacters);
    context_->releaseAllCharacters();
    EXPECT_EQ(context_->characterCount(), 0);
    EXPECT_EQ(controller_->actorPool().count(), 0);
}

TEST_F(CinemaCharacters, APoolRefusalFreesTheSlot) {
    EXPECT_EQ(Add("nobody"), -1);  // no such character
    EXPECT_EQ(context_->characterCount(), 0);
}

TEST_F(CinemaCharacters, PartyNamesMapOnlyForAListenerThatWantsThem) {
    services_.party = {{{"pc_role", "hero"}, {"pc_alt", "hero_b"}}, {{"pt_role", "mage"}, {"", ""}}};
    services_.table = {{"E_mage", "pt_role"}};
    struct Case {
        const char* name;
        const char* mapped;
    };
    // Without party names every name stays.
    EXPECT_STREQ(context_->mapPartyName(N("pc_role")).c_str(), "pc_role");
    PartyListener listener;
    context_->listener = &listener;
    for (const Case& c : {Case{"pc_role", "hero"}, Case{"pc_alt", "hero_b"}, Case{"pt_role", "mage"},
                          Case{"nobody", "nobody"},
                          // 'E' names go through the table, then back: "mage" has no way back.
                          Case{"E_mage", "E_mage"}, Case{"E_none", "E_none"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(context_->mapPartyName(N(c.name)).c_str(), c.mapped);
    }
    // A role whose translation returns through the table comes back as the table's name.
    services_.table = {{"E_mage", "pt_role"}, {"E_hero", "mage"}};
    EXPECT_STREQ(context_->mapPartyName(N("E_mage")).c_str(), "E_hero");
    context_->listener = nullptr;
}

}  // namespace
