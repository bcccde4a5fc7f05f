/*
 * Checks the reference-counted node that carries a sound's name, data id and data pointer, and the
 * envelope that wraps such a node for the engine. The envelope answers with the same values and
 * holds a reference to the node, so the node lives until both its owner and its envelope let go. A
 * counting subclass makes the moment of deletion visible.
 */
#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <app/common/sound/SoundResourceNode.h>

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace vireo::sound;
using Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr;

namespace {

// Shared by the tests here, each of which destroys counted nodes, so a test that compares it sets
// it to 0 first.
int gGone = 0;

// The game's node, telling when it goes.
class CountedNode final : public SoundResourceNode {
public:
    using SoundResourceNode::SoundResourceNode;
    ~CountedNode() override { ++gGone; }
};

// Allocates with the engine's tagged new. The caller should put the result into a ReferencePtr at
// once, since the last reference is what deletes it.
CountedNode* makeNode(const FixedName& name, std::uint32_t dataId, void* data) {
    return new (Varn::Kiva::Engine::Memory::MakeTag(kSoundResourceNodeLabel)) CountedNode(name, dataId, data);
}

TEST(SoundResourceNodeTest, TheNodeCarriesItsNameDataIdAndData) {
    int data = 0;
    ReferencePtr<SoundResourceNode> node = makeNode(FixedName::fromText("se_hit"), 77, &data);
    EXPECT_STREQ(node->GetName(), "se_hit");
    EXPECT_EQ(node->GetBankId(), 77u);
    EXPECT_EQ(node->getSoundData(), &data);
    EXPECT_EQ(node->GetMemorySize(), 0);
    // The engine sees its own sound node type.
    EXPECT_EQ(node->GetResourceType(), Varn::Kiva::Engine::Sd::Driver::kSoundResourceType);
    EXPECT_EQ(node->GetTypeInfo(), &Varn::Kiva::Engine::Sd::Driver::SoundResourceNode::typeInfo);
}

// The field has 16 bytes and may be full without a terminator. The node keeps 15 characters and
// ends them itself, so "se_sixteen_chars" loses its last letter while "se_fifteen_char" fits
// whole.
TEST(SoundResourceNodeTest, NamesAreCutTo15Characters) {
    struct Case {
        const char* bytes;  // 16 bytes, not always terminated
        const char* name;
    };
    const Case cases[] = {{"se_fifteen_char\0", "se_fifteen_char"},
                          {"se_sixteen_chars", "se_sixteen_char"},
                          {"a\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", "a"}};
    for (const Case& c : cases) {
        FixedName name{};
        // Copies all 16 bytes as they are, which lets the unterminated case reach the node
        // unchanged.
        std::memcpy(name.chars, c.bytes, 16);
        ReferencePtr<SoundResourceNode> node = makeNode(name, 1, nullptr);
        EXPECT_STREQ(node->GetName(), c.name);
        ReferencePtr<SoundResourceNode> envelope = createSoundResourceNodeEnvelope(node.Get());
        EXPECT_STREQ(envelope->GetName(), c.name);
        EXPECT_EQ(std::strlen(envelope->GetName()), std::strlen(c.name));
    }
}

TEST(SoundResourceNodeTest, AnEnvelopeKeepsTheGameNodeUntilItGoes) {
    gGone = 0;
    int data = 0;
    // The raw pointer stays in use after owner is reset, which is valid only while the envelope
    // still holds the node.
    CountedNode* game = makeNode(FixedName::fromText("se_fifteen_char"), 9, &data);
    ReferencePtr<SoundResourceNode> owner = game;
    ReferencePtr<SoundResourceNode> envelope = createSoundResourceNodeEnvelope(game);
    // One reference from owner and one from the envelope; making the node adds none of its own.
    EXPECT_EQ(game->GetRefCount(), 2u);
    EXPECT_STREQ(envelope->GetName(), "se_fifteen_char");
    EXPECT_EQ(envelope->GetBankId(), 9u);
    EXPECT_EQ(envelope->getSoundData(), &data);
    EXPECT_EQ(static_cast<SoundResourceNodeEnvelope*>(envelope.Get())->wrapped(), game);
    EXPECT_EQ(envelope->GetTypeInfo(), &Varn::Kiva::Engine::Sd::Driver::SoundResourceNode::typeInfo);

    owner.Reset();
    EXPECT_EQ(gGone, 0) << "the envelope still holds it";
    EXPECT_EQ(game->GetRefCount(), 1u);
    // Drops the last reference, so the node is deleted here, exactly once.
    envelope.Reset();
    EXPECT_EQ(gGone, 1);
}

TEST(SoundResourceNodeDeathTest, MisuseStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(createSoundResourceNodeEnvelope(nullptr), "no node");
    ReferencePtr<SoundResourceNode> node = makeNode(FixedName::fromText("se_x"), 1, nullptr);
    // The engine's generic accessor is refused on this node; the data pointer is read through
    // getSoundData.
    EXPECT_DEATH(node->GetData(), "GetData");
}

}  // namespace
