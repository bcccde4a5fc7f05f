/*
 * Checks how ResourceReference turns local resource ids and data pack ids into names, types and
 * nodes, and which collaborator it asks on the way. The fixture writes a small schedule image,
 * opens it in a ScheduleBinary and passes that to the reference together with fakes that record
 * what they are asked. Tests then compare the result, the recorded calls and the captured log
 * lines. Log capture runs through a global callback, so the fixture swaps it in before a test and
 * puts the old one back after it.
 */
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IInquiryPackResource.h>
#include <Kiva/Engine/Common/ISceneObject/IReferenceResource.h>
#include <Kiva/Engine/Cut/Plugins/ICutResourceListener.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace IS = Eng::Common::ISceneObject;
using Node = S::ResourceReference::ResourceNode;

// The callback is a plain function and carries no state of its own, so it finds the running test's
// vector through this pointer. While it is null, Record drops the line.
std::vector<std::pair<std::string, int>>* gLines = nullptr;
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

// Gives distinct pointer values, 0x2000 for n = 2, that the tests only compare. No object lives at
// these addresses, so nothing may dereference them.
Node* FakeNode(int n) { return reinterpret_cast<Node*>(static_cast<std::uintptr_t>(0x1000 * n)); }

// Keeps the calls in order with a prefix for each method. RequestPack answers true and
// IsPackLoaded false, so a test can tell that the reference passes on the service's own answer.
struct Packs : IS::IInquiryPackResource {
    bool RequestPack(const char* path) override {
        calls.push_back(std::string("load ") + path);
        return true;
    }
    void ReleasePack(const char* path) override { calls.push_back(std::string("release ") + path); }
    bool IsPackLoaded(const char* path) override {
        calls.push_back(std::string("loaded? ") + path);
        return false;
    }
    std::vector<std::string> calls;
};

// Only FindResource takes part in the tests. It notes "name/kind" and returns whatever node the
// test put in answer, null by default.
struct References : IS::IReferenceResource {
    std::int32_t GetResourceCount(std::uint32_t) override { return 0; }
    std::int32_t GetReferenceCount() override { return 0; }
    ResourceNode* GetReference(std::int32_t) override { return nullptr; }
    ResourceNode* FindResource(std::uint32_t kind, const ::FixedName& name) override {
        asked.push_back(std::string(name.chars) + "/" + std::to_string(kind));
        return answer;
    }
    std::int32_t GetResources(ResourceNode**, std::int32_t, std::uint32_t, std::int32_t) override { return 0; }
    void AddReference(ResourceNode*, std::int32_t) override {}
    void RemoveReference(ResourceNode*) override {}
    void ClearReferences() override {}
    bool AddListener(IS::IReferenceResourceListener*) override { return false; }
    bool RemoveListener(IS::IReferenceResourceListener*) override { return false; }
    std::vector<std::string> asked;
    ResourceNode* answer = nullptr;
};

// Stands for a listener that may or may not know the resource: a null answer means it does not,
// and the search moves on.
struct Listener : Eng::Cut::Plugins::ICutResourceListener {
    void RequestResource(IClip*, IScheduleActor*, ResourceReference*, const std::uint32_t (&)[4]) override {}
    std::int32_t ReleaseResource(IClip*, IScheduleActor*, ResourceReference*, std::int32_t) override { return 0; }
    Node* FindResource(IClip*, IScheduleActor*, ResourceReference* reference, const ::FixedName&,
                       std::uint32_t) override {
        asker = reference;
        return answer;
    }
    Node* FindResourceAlias(IClip*, IScheduleActor*, ResourceReference*, const ::FixedName&, std::uint32_t) override {
        return nullptr;
    }
    bool IsResourceReady(IClip*, IScheduleActor*, const ::FixedName&, std::uint32_t*, std::uint32_t) override {
        return false;
    }
    Node* answer = nullptr;
    ResourceReference* asker = nullptr;
};

class ResourceReferenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
    }
    // gLines points at a member of this fixture, so it has to be cleared before the fixture is
    // destroyed.
    void TearDown() override {
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
    }
    // Resource ids are positions in resourceIds (0 is model_a, 1 is sound_b), while the pack ids 3
    // and 7 are values stored with each pack and have nothing to do with position.
    void Open(bool withPacks) {
        cuttest::ScheduleSpec spec;
        spec.resourceIds = {{"model_a", 0x6d6f64}, {"sound_b", 0x736e64}};
        spec.withPacks = withPacks;
        spec.packs = {{"packA", 3}, {"packB", 7}};
        image_ = cuttest::WriteSchedule(spec);
        ASSERT_TRUE(binary_.Open(image_.data(), image_.size()));
    }
    bool Logged(const std::string& text, int level) const {
        for (const auto& l : lines_)
            if (l.first == text && l.second == level) return true;
        return false;
    }
    // The opened binary reads from these bytes in place, so they must stay alive and unmoved as
    // long as binary_ is used.
    cuttest::Bytes image_;
    S::ScheduleBinary binary_;
    Packs packs_;
    References references_;
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
};

TEST_F(ResourceReferenceTest, LocalIdsGiveNamesAndTypesAndInvalidOnesAreReported) {
    Open(false);
    S::ResourceReference reference(&binary_, FakeNode(1), &references_, &packs_);
    EXPECT_STREQ(reinterpret_cast<const char*>(reference.GetResourceName(1)), "sound_b");
    EXPECT_EQ(reference.GetResourceType(0), 0x6d6f64u);
    EXPECT_TRUE(lines_.empty());
    // With two entries, 2 is the first id past the end and -1 lies below the start.
    for (std::int32_t bad : {2, -1}) {
        lines_.clear();
        EXPECT_EQ(reference.GetResourceName(bad), nullptr);
        EXPECT_EQ(reference.GetResourceType(bad), 0u);
        ::FixedName name;
        // Filling the buffer first makes the zero check meaningful: all 16 bytes have to be
        // overwritten, not just the first one.
        std::memset(name.chars, 'x', sizeof name.chars);
        reference.CopyResourceName(name, bad);
        EXPECT_EQ(std::string(name.chars, sizeof name.chars), std::string(16, '\0'));
        // The name and the type lookup each log their own text at level 3.
        EXPECT_TRUE(Logged("[ERROR]読み込み失敗：不正なローカルResourceIDです。id=" + std::to_string(bad), 3));
        EXPECT_TRUE(Logged("[ERROR]読み込み失敗：不正なローカルResourceIDTypeです。id=" + std::to_string(bad), 3));
    }
    EXPECT_EQ(reference.GetResourceNode(), FakeNode(1));
}

TEST_F(ResourceReferenceTest, TheListenerIsAskedBeforeTheReferenceResource) {
    Open(false);
    S::ResourceReference reference(&binary_, nullptr, &references_, &packs_);
    Listener listener;
    listener.answer = FakeNode(2);
    // Both sources have an answer here, so the node returned shows which of them was asked first.
    references_.answer = FakeNode(3);
    EXPECT_EQ(reference.FindResource(&listener, 0), FakeNode(2));
    EXPECT_TRUE(references_.asked.empty());
    listener.answer = nullptr;
    EXPECT_EQ(reference.FindResource(&listener, 1), FakeNode(3));
    EXPECT_EQ(reference.FindResource(nullptr, 0), FakeNode(3));
    // The first lookup is absent because the listener answered it. The second fell through with id
    // 1 and the third had no listener and id 0, hence sound_b before model_a.
    EXPECT_EQ(references_.asked, (std::vector<std::string>{"sound_b/" + std::to_string(0x736e64),
                                                           "model_a/" + std::to_string(0x6d6f64)}));
    references_.answer = nullptr;
    EXPECT_EQ(reference.FindResource(nullptr, 0), nullptr);
    EXPECT_EQ(reference.FindResource(nullptr, 5), nullptr);  // invalid: nobody is asked
    EXPECT_EQ(references_.asked.size(), 3u);
}

TEST_F(ResourceReferenceTest, DataPacksGoThroughThePackServiceByName) {
    Open(true);
    S::ResourceReference reference(&binary_, nullptr, &references_, &packs_);
    EXPECT_TRUE(reference.LoadDataPack(7));
    EXPECT_FALSE(reference.IsDataPackLoaded(3));
    EXPECT_TRUE(reference.UnloadDataPack(7));
    EXPECT_EQ(packs_.calls, (std::vector<std::string>{"load packB", "loaded? packA", "release packB"}));
    // Room for three characters and the terminator, so "packA" is cut to "pac" and the call still
    // reports success.
    char name[4];
    EXPECT_TRUE(reference.GetDataPackName(3, name, sizeof name));
    EXPECT_STREQ(name, "pac");
    EXPECT_TRUE(lines_.empty());
    // 5 lies between the valid ids 3 and 7, which shows that ids are matched exactly and not by
    // range.
    for (std::int32_t missing : {5, -1}) {
        EXPECT_FALSE(reference.LoadDataPack(missing));
        EXPECT_TRUE(Logged("[ERROR]データパックが存在しません。dataPackID=" + std::to_string(missing), 2));
    }
    // Still the three calls from above: a missing id is turned down before the pack service hears
    // of it.
    EXPECT_EQ(packs_.calls.size(), 3u);
}

TEST_F(ResourceReferenceTest, WithoutAPackSectionNothingIsAsked) {
    // Id 3 is listed in the spec, but the section is not written, so the failure comes from the
    // absent container and has its own message.
    Open(false);
    S::ResourceReference reference(&binary_, nullptr, &references_, &packs_);
    EXPECT_FALSE(reference.LoadDataPack(3));
    EXPECT_FALSE(reference.IsDataPackLoaded(3));
    EXPECT_FALSE(reference.UnloadDataPack(3));
    EXPECT_TRUE(packs_.calls.empty());
    EXPECT_TRUE(Logged("[ERROR]データパックコンテナが設定されていません。", 2));
}

}  // namespace
