/*
 * Checks the pool that finds unit instances by their control lists, and the function that combines
 * two transforms. A list becomes eight 32-bit keys, each made from a control's index in the
 * context's module table and its id. Items hang in a chain under a root key and are found by
 * comparing keys or the stored data pointer, with 0 meaning none. The fixture registers three
 * modules first, because keys cannot be built without the table.
 */
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/Kax/Pool/UnitInstancePool.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

namespace Kax = Varn::Kiva::Engine::Vfx::Kax;
namespace Control = Varn::Kiva::Engine::Vfx::Kax::Control;
namespace Math = Varn::Kiva::Engine::Math;
using Kax::Pool::ControlListEntry;
using Kax::Pool::UnitInstancePool;

class UnitInstancePoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = std::make_unique<Kax::Manager>(&settings);
        manager->CreateDefaultContext();
        context = manager->GetDefaultContext();
        // The position in this table becomes the upper half of a key, so the order of the names
        // matters to the expected values.
        for (int i = 0; i < 3; ++i) modules[i].name = names[i];
        context->SetControlModuleTable({modules, 3, nullptr, 0});
        block.resize(4096 / 16);
        // The pool is built inside the test's own 4096-byte block, made of 256 chunks that give it
        // 16-byte alignment.
        pool = new (block.data()) UnitInstancePool(4096);
    }
    // Placement new calls for a destructor call by hand. The memory itself belongs to the vector,
    // which frees it later.
    void TearDown() override { pool->~UnitInstancePool(); }
    struct alignas(16) Chunk {
        unsigned char bytes[16];
    };
    const char* names[3] = {"test/Zero", "test/One", "test/Two"};
    Control::ControlModule modules[3];
    // Declared before manager and so destroyed after it, since the manager was given its address.
    Kax::ManagerSettings settings;
    std::unique_ptr<Kax::Manager> manager;
    Kax::Context* context = nullptr;
    std::vector<Chunk> block;
    UnitInstancePool* pool = nullptr;
};

TEST_F(UnitInstancePoolTest, KeysAreModuleIndexAndUnsignedIdPaddedWithTheUnusedKey) {
    // A key is the module index shifted up by 16, joined with the low 16 bits of the id.
    // "test/Two" with 5 gives 0x00020005, and -3 becomes 0xFFFD.
    const struct {
        std::vector<ControlListEntry> list;
        std::uint32_t first;
    } cases[] = {
        {{{"test/Two", 5}}, 0x00020005u},
        {{{"test/Zero", -1}}, 0x0000FFFFu},
        {{{"test/One", -3}}, 0x0001FFFDu},
    };
    for (const auto& c : cases) {
        std::uint32_t keys[8] = {};
        ASSERT_TRUE(UnitInstancePool::BuildKeys(context, c.list.data(), 1, keys));
        EXPECT_EQ(keys[0], c.first);
        for (int i = 1; i < 8; ++i) EXPECT_EQ(keys[i], 0xFFFF8000u);
    }
}

TEST_F(UnitInstancePoolTest, ChainsFindByKeysAndByDataAndLongListsAreNeverPooled) {
    const std::uint32_t root = pool->CreateRootKey();
    int a = 0, b = 0;
    // Both lists start with the same entry and differ only in the second id, so a search that
    // compared just the first key could return the wrong item.
    const ControlListEntry first[] = {{"test/One", 1}, {"test/Two", 2}};
    const ControlListEntry second[] = {{"test/One", 1}, {"test/Two", 3}};
    const std::uint32_t itemA = pool->CreateInstance(root, context, first, 2, &a);
    const std::uint32_t itemB = pool->CreateInstance(root, context, second, 2, &b);
    ASSERT_NE(itemA, 0u);
    ASSERT_NE(itemB, 0u);
    EXPECT_EQ(pool->FindInstance(root, context, second, 2), itemB);
    EXPECT_EQ(pool->FindInstance(root, context, first, 2), itemA);
    // A shorter list is no prefix match: its second key is the unused key, where the stored item
    // has the one for "test/Two".
    EXPECT_EQ(pool->FindInstance(root, context, first, 1), 0u);
    EXPECT_EQ(pool->FindInstanceByData(root, &b), itemB);
    EXPECT_EQ(pool->FindInstanceByData(root, nullptr), 0u);
    EXPECT_EQ(pool->GetUnitInstanceData(itemA), &a);
    EXPECT_EQ(pool->CreateInstance(0, context, first, 2, &a), 0u);
    // Nine entries would not fit the eight keys of an item.
    std::vector<ControlListEntry> nine(9, ControlListEntry{"test/One", 1});
    // Filled with known values, so that the 8 still in the last place shows the refused list did
    // not write there.
    std::uint32_t keys[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(UnitInstancePool::BuildKeys(context, nine.data(), 9, keys));
    EXPECT_EQ(keys[7], 8u);
    EXPECT_EQ(pool->CreateInstance(root, context, nine.data(), 9, &a), 0u);
    EXPECT_EQ(pool->FindInstance(root, context, nine.data(), 9), 0u);
    int chained = 0;
    // Walks the whole chain. Two items mean that the refused creations left nothing behind.
    for (std::uint32_t item = pool->GetLinkKeyHead(root); item; item = pool->GetNextLinkKey(item)) ++chained;
    EXPECT_EQ(chained, 2);
    // The items go first, while the root key that leads to them still exists.
    pool->FreeLinkKeys(root);
    pool->FreeRootKey(root);
}

TEST_F(UnitInstancePoolTest, AnUnknownControlNameStops) {
    const ControlListEntry list[] = {{"test/Nobody", 1}};
    std::uint32_t keys[8];
    EXPECT_DEATH(UnitInstancePool::BuildKeys(context, list, 1, keys), "unknown control");
}

TEST(CombineTransformsTest, TheSecondRotationActsFirstAndTranslationsAddUnrotated) {
    const float half = 1.5707964f;
    Math::Vector scale, rotation, translation;
    // Scales multiply by component (2 * 0.5, 3 * 2, 4 * 1) and translations add (1 + 10 = 11). The
    // second offset is not turned by the first rotation.
    Control::CombineTransforms({2, 3, 4, 1}, {0, 0, half, 0}, {1, 2, 3, 0}, {0.5f, 2, 1, 1}, {half, 0, 0, 0},
                               {10, 20, 30, 0}, scale, rotation, translation);
    EXPECT_FLOAT_EQ(scale.x, 1);
    EXPECT_FLOAT_EQ(scale.y, 6);
    EXPECT_FLOAT_EQ(scale.z, 4);
    EXPECT_FLOAT_EQ(translation.x, 11);
    EXPECT_FLOAT_EQ(translation.y, 22);
    EXPECT_FLOAT_EQ(translation.z, 33);
    // A point along +Y: the second rotation (about X) first, then the first (about Z).
    Math::Matrix44 combined, rx, rz;
    // The angles are compared by what they do to a point, because different Euler triples can
    // describe the same rotation.
    combined.makeRotationEuler(rotation.x, rotation.y, rotation.z);
    rx.makeRotationX(half);
    rz.makeRotationZ(half);
    Math::Vector viaCombined, step, viaSteps;
    combined.transformDirection(viaCombined, Math::Vector(0, 1, 0, 0));
    rx.transformDirection(step, Math::Vector(0, 1, 0, 0));
    rz.transformDirection(viaSteps, step);
    EXPECT_NEAR(viaCombined.x, viaSteps.x, 1e-5);
    EXPECT_NEAR(viaCombined.y, viaSteps.y, 1e-5);
    EXPECT_NEAR(viaCombined.z, viaSteps.z, 1e-5);
    // The other order would differ for this point.
    Math::Vector wrongOrder;
    rz.transformDirection(step, Math::Vector(0, 1, 0, 0));
    rx.transformDirection(wrongOrder, step);
    // A quarter turn about X puts +Y on the Z axis, where the turn about Z leaves it. In the other
    // order it ends on the X axis, so the two differ by about 1 in both x and z.
    EXPECT_GT(std::fabs(wrongOrder.z - viaSteps.z) + std::fabs(wrongOrder.x - viaSteps.x), 0.5f);
}

}  // namespace
