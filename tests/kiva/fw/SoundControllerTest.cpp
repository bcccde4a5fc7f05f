// The model's sound controller: one reference per listed resource, indexes, the bank of
// each resource, and playback without a sound driver.
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/SoundController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Sd/Driver/SoundResourceNode.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../memory/LogCapture.h"

namespace {

namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;
namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Sd = ::Varn::Kiva::Engine::Sd;

// A sound resource with a fixed bank number and no sound data, so that bank lookups can be checked
// without loading a sound.
class TestSoundNode final : public Sd::Driver::SoundResourceNode {
public:
    TestSoundNode(const char* name, std::uint32_t bank) : SoundResourceNode(name), bank_(bank) {}
    std::uint32_t GetBankId() const override { return bank_; }
    const void* GetData() const override { return nullptr; }

private:
    std::uint32_t bank_;
};

class SoundControllerTest : public ::testing::Test {
protected:
    // The list mixes two sound nodes with one plain resource node. Each node starts with a single
    // reference, held by nodes_, so a count above 1 in a test comes from a controller's list.
    void SetUp() override {
        const auto tag = ::Varn::Kiva::Engine::Memory::MakeTag("Test.Sound");
        nodes_.emplace_back(new (tag) TestSoundNode("se_step", 41));
        nodes_.emplace_back(new (tag) TestSoundNode("a_very_long_sound_name", 42));
        nodes_.emplace_back(new (tag) R::ResourceNode());  // not a sound node
        // The playback test depends on there being no driver. If an earlier test left one running,
        // this stops the test here instead of letting it fail later for an unrelated reason.
        ASSERT_EQ(Sd::SoundSystem::GetSoundDriver(), nullptr);
    }
    std::vector<SG::ReferencePtr<R::ResourceNode>> nodes_;  // the test's own reference on each
    memtest::LogCapture log_;
};

TEST_F(SoundControllerTest, IndexesFollowTheListAndEachResourceHoldsOneReference) {
    {
        // The inner scope destroys the controller before the last reference check, so that check
        // covers the destructor and not ClearSoundResources.
        SO::Controllers::SoundController sounds(nullptr);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(sounds.AddSoundResource(nodes_[std::size_t(i)].Get()), i);
            // One reference from nodes_ and one from the controller's list.
            EXPECT_EQ(nodes_[std::size_t(i)]->GetRefCount(), 2u) << i;
        }
        EXPECT_EQ(sounds.GetSoundResourceCount(), 3);
        sounds.ClearSoundResources();
        EXPECT_EQ(sounds.GetSoundResourceCount(), 0);
        for (const auto& n : nodes_) EXPECT_EQ(n->GetRefCount(), 1u);
        // Indexes start again at 0 after a clear, so an index kept from before it must not be used
        // afterwards.
        EXPECT_EQ(sounds.AddSoundResource(nodes_[1].Get()), 0);
        EXPECT_EQ(sounds.AddSoundResource(nodes_[1].Get()), 1);  // listed twice, counted twice
        // 1 from nodes_ plus 2 for the two entries of the same node gives 3. The list does not
        // merge duplicates.
        EXPECT_EQ(nodes_[1]->GetRefCount(), 3u);
    }
    // The controller's destruction releases what it held.
    for (const auto& n : nodes_) EXPECT_EQ(n->GetRefCount(), 1u);
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(SoundControllerTest, BanksComeFromSoundNodesOnly) {
    SO::Controllers::SoundController sounds(nullptr);
    for (const auto& n : nodes_) sounds.AddSoundResource(n.Get());
    EXPECT_EQ(sounds.GetSoundBank(0), 41u);
    EXPECT_EQ(sounds.GetSoundBank(1), 42u);
    // Index 2 is in the list, but its node carries no sound. That gives bank 0 without a report,
    // unlike an index outside the list, which is reported.
    EXPECT_EQ(sounds.GetSoundBank(2), 0u);
    EXPECT_TRUE(log_.Lines().empty());
    // The node's kind and its key (the name's last 15 characters).
    EXPECT_EQ(nodes_[1]->GetResourceType(), R::MakeTypeCode("hxqf"));
    // The name has 22 characters, so the first 7, "a_very_", are dropped. Two names with the same
    // last 15 characters would therefore get the same key.
    EXPECT_STREQ(nodes_[1]->GetResourceId().chars, "long_sound_name");
}

TEST_F(SoundControllerTest, IndexesNotInTheListAnswerZeroWithOneReportEach) {
    SO::Controllers::SoundController sounds(nullptr);
    sounds.AddSoundResource(nodes_[0].Get());
    sounds.AddSoundResource(nodes_[1].Get());
    struct Case {
        std::int32_t index;
        // With two resources listed, 0 and 1 are valid and 2 is the first index past the end. The
        // flag picks which of the two calls gets the index.
        bool play;
    } cases[] = {{7, true}, {-1, true}, {2, false}, {-5, false}};
    for (const Case& c : cases) {
        // Cleared for each case, so that the single line expected below belongs to this call
        // alone.
        log_.Clear();
        if (c.play)
            EXPECT_EQ(sounds.PlaySound(3, c.index, 1.0f, 0), 0) << c.index;
        else
            EXPECT_EQ(sounds.GetSoundBank(c.index), 0u) << c.index;
        ASSERT_EQ(log_.Lines().size(), 1u) << c.index;
        EXPECT_EQ(log_.Lines()[0].first, 2);
    }
}

TEST_F(SoundControllerTest, PlayingWithoutADriverAnswersZero) {
    SO::Controllers::SoundController sounds(nullptr);
    sounds.AddSoundResource(nodes_[0].Get());
    // The index is valid here, so a missing driver is a silent 0, while a bad index gives 0 and a
    // report.
    EXPECT_EQ(sounds.PlaySound(3, 0, 0.5f, 1), 0);
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(SoundControllerTest, TheModelMakesOneAndKeepsItThroughDeleteModel) {
    SO::Actor actor("hero", 1, nullptr);
    EXPECT_EQ(actor.GetSoundController(), nullptr);
    SO::Controllers::SoundController* sounds = actor.CreateSoundController();
    ASSERT_NE(sounds, nullptr);
    // A second call answers null and not the existing controller, so callers that may come second
    // have to use GetSoundController.
    EXPECT_EQ(actor.CreateSoundController(), nullptr);  // one exists
    EXPECT_EQ(actor.GetSoundController(), sounds);
    EXPECT_EQ(sounds->GetOwner(), actor.GetModelObject());
    sounds->AddSoundResource(nodes_[0].Get());
    // Deleting the model leaves the controller at the same address with its list intact, so the
    // node keeps both references: the test's and the list's.
    actor.DeleteModel();
    EXPECT_EQ(actor.GetSoundController(), sounds);
    EXPECT_EQ(sounds->GetSoundResourceCount(), 1);
    EXPECT_EQ(nodes_[0]->GetRefCount(), 2u);
}

}  // namespace
