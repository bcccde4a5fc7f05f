// The game's cutscene pack listener over a recording pack loader: loads, load checks and
// unloads of packs, the pack's resources (named by the services for the folder, the playing
// cinema's for the short forms) leaving the clip's scheduler before the unload, and the stop
// of a short form whose schedule has no cinema.
#include <app/common/cinema/CinemaContext.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CinemaServices.h>
#include <app/common/cinema/CutPackListener.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Common/ISceneObject/IReferenceResource.h>
#include <Kiva/Engine/Common/ISceneObject/IInquiryPackResource.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerParameter.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace S = ::Varn::Kiva::Engine::Cut::Scheduler;
namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
using vireo::cinema::CutPackListener;
using Scheduler = S::Scheduler;

FixedName N(const char* text) { return FixedName::fromText(text); }

// Answers the listener's question about a pack's resources with a list the test sets beforehand.
// The same log also takes the loader's entries, so one vector shows the order of calls across both
// doubles.
struct Services : vireo::cinema::CinemaServices {
    std::vector<std::string> log;
    std::vector<FixedName> resources;
    // Pack and folder go only into the log; the answer is the same list for any pair. It replaces
    // whatever the caller had in names, and the return value is its length.
    std::int32_t cutPackResourceNames(const FixedName& pack, const FixedName& folder,
                                      std::vector<FixedName>* names) override {
        *names = resources;
        log.push_back(std::string("resources ") + pack.c_str() + " " + folder.c_str());
        return std::int32_t(resources.size());
    }
};

// The pack loader as the schedule's pack inquiry sees it.
struct Loader : ::Varn::Kiva::Engine::Common::ISceneObject::IInquiryPackResource {
    // Null until SetUp points it at the services' log. RequestPack and ReleasePack write through
    // it unchecked, so a loader used outside the fixture needs it set first.
    std::vector<std::string>* log = nullptr;
    // Filled by the test alone. Requests and releases leave it as it is, so whether a request is
    // taken and whether a pack counts as loaded can be set independently.
    std::vector<std::string> loaded;
    bool takes = true;
    bool RequestPack(const char* path) override {
        log->push_back(std::string("load ") + path);
        return takes;
    }
    void ReleasePack(const char* path) override { log->push_back(std::string("unload ") + path); }
    bool IsPackLoaded(const char* path) override {
        // Compares a std::string with the C string, so packs match by text and not by pointer.
        return std::find(loaded.begin(), loaded.end(), path) != loaded.end();
    }
};

// The scheduler's references, in order.
class References : public ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource {
public:
    // Pointers only: the tests put nodes from their own stack here, and nothing in this class
    // deletes them.
    std::vector<ResourceNode*> nodes;
    std::int32_t GetResourceCount(std::uint32_t) override { return 0; }
    std::int32_t GetReferenceCount() override { return std::int32_t(nodes.size()); }
    ResourceNode* GetReference(std::int32_t i) override {
        // An index outside the list gives null, so reading one past the end after a removal is
        // harmless here.
        return i >= 0 && i < std::int32_t(nodes.size()) ? nodes[std::size_t(i)] : nullptr;
    }
    ResourceNode* FindResource(std::uint32_t, const ::FixedName&) override { return nullptr; }
    std::int32_t GetResources(ResourceNode**, std::int32_t, std::uint32_t, std::int32_t) override { return 0; }
    void AddReference(ResourceNode* node, std::int32_t) override { nodes.push_back(node); }
    void RemoveReference(ResourceNode* node) override {
        // Drops every entry equal to the node and keeps the others in order; a node that is not
        // listed changes nothing. Later entries move down: with {first, keep, second}, removing
        // first puts keep at index 0.
        nodes.erase(std::remove(nodes.begin(), nodes.end(), node), nodes.end());
    }
    void ClearReferences() override { nodes.clear(); }
    bool AddListener(::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResourceListener*) override {
        return false;
    }
    bool RemoveListener(::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResourceListener*) override {
        return false;
    }
};

// A clip that only knows its scheduler.
class ScheduleClip : public S::IClip {
public:
    explicit ScheduleClip(Scheduler* scheduler) : scheduler_(scheduler) {}
    // The one real answer of this clip, and the way from a clip to the scheduler whose references
    // and user data the tests set up.
    Scheduler* GetScheduler() const override { return scheduler_; }
    void OnEnter(S::ClipParameter&) override {}
    void OnUpdate(S::ClipParameter&) override {}
    void OnExit(S::ClipParameter&) override {}
    void OnRelease(S::ClipParameter&) override {}
    // Here and below, the empty braces value-initialise the return type: zero for numbers, false
    // for flags and null for pointers.
    std::uint8_t GetTypeIndex() const override { return {}; }
    std::uint8_t GetActorIndex() const override { return {}; }
    std::int32_t GetStartTime() const override { return {}; }
    std::int32_t GetEndTime() const override { return {}; }
    std::int64_t GetElapsed() const override { return {}; }
    void SetState(std::uint8_t) override {}
    std::uint8_t GetState() const override { return {}; }
    void SetWaiting(std::uint8_t) override {}
    std::uint8_t GetWaiting() const override { return {}; }
    void SetValue(std::uint16_t) override {}
    std::int32_t GetValue() const override { return {}; }
    const char* GetText() const override { return {}; }
    void SetText(const char*) override {}
    void SetForceEnd(bool) override {}
    bool IsForceEnd() const override { return {}; }
    std::int16_t GetClipIndex() const override { return {}; }
    std::int16_t GetTrackIndex() const override { return {}; }
    std::uint8_t GetRecordByte10() const override { return {}; }
    bool IsScheduleClip() const override { return {}; }
    bool IsPersistent() const override { return {}; }
    bool SkipsOnStop() const override { return {}; }
    bool SkipsWithoutStop() const override { return {}; }
    bool GetFlag1() const override { return {}; }
    bool IsHourRestricted() const override { return {}; }
    const std::uint8_t* GetDataTail() const override { return {}; }
    bool AcceptsFilter(std::uint16_t) const override { return {}; }
    bool NeedsPlayback() const override { return {}; }
    bool EndsFor(const void*, S::ClipParameter&) override { return {}; }
    void Restore() override {}
    void Suspend() override {}
    std::int64_t GetDelta() const override { return {}; }
    Scheduler* GetNestedScheduler() const override { return {}; }
    void PassValue(std::int32_t) override {}
    void Pause() override {}
    void Resume() override {}

private:
    Scheduler* scheduler_;
};

// The smallest context that can be instantiated. It inherits the base constructors, so the fixture
// can build it from a controller, and its overrides do nothing but return fixed values.
class Cinema : public vireo::cinema::CinemaContext {
public:
    using CinemaContext::CinemaContext;
    std::int32_t getKind() const override { return 1; }
    const char* getKindName() const override { return "test"; }
    void prepare() override {}
    void end() override {}
    bool play() override { return true; }
    void quit() override {}
    void setPause(bool) override {}
};

class PackListener : public ::testing::Test {
protected:
    // Runs before each test, so every test starts with its own log, loader, references and cinema.
    // The cinema is built here but not yet tied to the scheduler; PlayInCinema does that.
    void SetUp() override {
        vireo::initDebugLog();
        // The task ids belong to the program and not to the fixture, so they outlive a test. The
        // check keeps the second and later tests from initialising them again.
        if (!vireo::main::scriptTaskIdsInitialised()) vireo::main::initScriptTaskIds(1);
        controller_ = std::make_unique<vireo::cinema::CinemaController>(&services_);
        // The context takes the controller's raw pointer, so the controller has to exist by now.
        context_ = std::make_unique<Cinema>(controller_.get());
        loader_.log = &services_.log;
        // Completes the way to the loader: the reference leads to the parameter, which was built
        // with the loader's address.
        reference_.SetSchedulerParameter(&parameter_);
        // Handed to the scheduler on the next line and never deleted by the fixture, which keeps
        // the raw pointer only to set and read the nodes.
        references_ = new References();
        scheduler_.AdoptReferenceResource(references_);
        // The short forms are given no folder. This name is what they should use instead, and it
        // turns up as the folder in the log of the short unload.
        context_->name = N("ev_0100");
    }
    void TearDown() override {
        // The context was built on the controller's pointer, so it goes first.
        context_.reset();
        controller_.reset();
    }
    // Kept out of SetUp so that a test can leave the scheduler without a cinema, as the death test
    // does.
    void PlayInCinema() { scheduler_.SetUserData(context_.get()); }

    Services services_;
    Loader loader_;
    S::SchedulerParameter parameter_{nullptr, &loader_};
    S::ResourceReference reference_{nullptr, nullptr, nullptr, nullptr};
    CutPackListener listener_{&services_};
    std::unique_ptr<vireo::cinema::CinemaController> controller_;
    std::unique_ptr<Cinema> context_;
    Scheduler scheduler_{nullptr, S::kFullSchedule, nullptr, nullptr};
    References* references_ = nullptr;
    // Holds the address of scheduler_ and is declared after it; members are destroyed in reverse
    // order, so the scheduler outlives the clip.
    ScheduleClip clip_{&scheduler_};
};

TEST_F(PackListener, PacksLoadAndAreCheckedThroughTheLoader) {
    PlayInCinema();
    // Only this pack counts as loaded. The third row asks for ev_0100pk2: the request is taken and
    // gives 1, while the load check gives 0.
    loader_.loaded = {"ev_0100pk1"};
    struct Case {
        // Picks the form that names its folder; false picks the short one, which relies on the
        // cinema.
        bool direct;
        bool takes;
        const char* pack;
        std::int32_t asked;
        std::int32_t loaded;
    } cases[] = {{true, true, "ev_0100pk1", 1, 1},
                 {false, true, "ev_0100pk1", 1, 1},
                 {false, true, "ev_0100pk2", 1, 0},
                 {true, false, "bad", 0, 0}};
    for (const Case& c : cases) {
        services_.log.clear();
        // A refused request has to come back as 0, as in the last row, yet it still reaches the
        // loader and is logged.
        loader_.takes = c.takes;
        const std::int32_t asked =
            c.direct ? listener_.QueryPack0(&clip_, nullptr, &reference_, "ev_0100", c.pack, nullptr)
                     : listener_.QueryPack0Short(&clip_, nullptr, &reference_, c.pack, nullptr);
        EXPECT_EQ(asked, c.asked) << c.pack;
        // The whole log is compared, so a load must make exactly one request and must not ask the
        // services for resource names.
        EXPECT_EQ(services_.log, std::vector<std::string>{"load " + std::string(c.pack)});
        const std::int32_t loaded =
            c.direct ? listener_.QueryPack2(&clip_, nullptr, &reference_, "ev_0100", c.pack, nullptr)
                     : listener_.QueryPack2Short(&clip_, nullptr, &reference_, c.pack, nullptr);
        EXPECT_EQ(loaded, c.loaded) << c.pack << " " << c.direct;
    }
}

TEST_F(PackListener, AnUnloadTakesThePacksResourcesFromTheSchedulerFirst) {
    PlayInCinema();
    Res::ResourceNode keep, first, second;
    keep.SetName("chr_keep");
    first.SetName("mot_a");
    second.SetName("eff_b");
    // Both of the pack's resources go, wherever they stand, and nothing else.
    references_->nodes = {&first, &keep, &second};
    // The last name matches no node in the list; the unload has to pass over it and still remove
    // the others.
    services_.resources = {N("mot_a"), N("eff_b"), N("not_there")};
    EXPECT_EQ(listener_.QueryPack1Short(&clip_, nullptr, &reference_, "ev_0100pk1", nullptr), 0);
    EXPECT_EQ(references_->nodes, std::vector<Res::ResourceNode*>{&keep});
    // The names are asked for before the pack is released. The extra parentheses keep the macro
    // from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(services_.log, (std::vector<std::string>{"resources ev_0100pk1 ev_0100", "unload ev_0100pk1"}));

    // The direct form names its folder.
    services_.log.clear();
    references_->nodes = {&keep, &first};
    // The cinema is still playing as ev_0100, so fld_02 in the log can only come from the
    // argument.
    EXPECT_EQ(listener_.QueryPack1(&clip_, nullptr, &reference_, "fld_02", "fld_02pk3", nullptr), 0);
    EXPECT_EQ(references_->nodes, std::vector<Res::ResourceNode*>{&keep});
    EXPECT_EQ(services_.log, (std::vector<std::string>{"resources fld_02pk3 fld_02", "unload fld_02pk3"}));

    // Without a loader the resources still leave; nothing else happens.
    services_.log.clear();
    references_->nodes = {&first};
    // The null reference leaves no way to a loader, so the log ends with the name lookup and the
    // result is still 0.
    EXPECT_EQ(listener_.QueryPack1(&clip_, nullptr, nullptr, "fld_02", "fld_02pk3", nullptr), 0);
    EXPECT_TRUE(references_->nodes.empty());
    EXPECT_EQ(services_.log, std::vector<std::string>{"resources fld_02pk3 fld_02"});
}

using PackListenerDeathTest = PackListener;

// GoogleTest runs suites whose names end in DeathTest before the others, which is the reason for
// the alias. PlayInCinema is not called, so the scheduler has no user data.
TEST_F(PackListenerDeathTest, AShortFormWithoutCinemaStops) {
    // In this style the child process starts the test program afresh and runs this test from
    // SetUp, instead of carrying on from a fork of the current state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(listener_.QueryPack0Short(&clip_, nullptr, &reference_, "pk_town", nullptr), "without cinema");
    // Without a reference there is no loader either, and the missing cinema must still stop the
    // call. The text is matched against what the child writes to its error output.
    EXPECT_DEATH(listener_.QueryPack2Short(&clip_, nullptr, nullptr, "pk_town", nullptr), "without cinema");
    EXPECT_DEATH(listener_.QueryPack1Short(&clip_, nullptr, nullptr, "pk_town", nullptr), "without cinema");
}

}  // namespace
