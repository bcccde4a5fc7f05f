// The effect model's instance placements from writer-built instance files (version 4 in both
// byte orders, and version 2 through the conversion loader): identifier pairs, look-ups, the
// pivot composition checked on transformed points, and the lists.
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/ResourceLoader/ResourceLoaders.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceImage.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Instance/VfxModelInstanceResource.h>

#include <writers/VfxResourceWriter.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace RM = Varn::Kiva::Engine::Vfx::VfxResourceModel;
namespace F = Varn::Kiva::Engine::Vfx::VfxResourceFormat;
namespace L = Varn::Kiva::Engine::Vfx::ResourceLoader;
namespace M = Varn::Kiva::Engine::Vfx::Common::Memory;
namespace Math = Varn::Kiva::Engine::Math;
using fixtures::VfxInstanceDescription;

// The first number is read from characters 0-7 and the second from 8-13, each ending at the first
// non-digit. "12ab000000003x" splits into "12ab0000", giving 12, and "00003x", giving 3. A name
// that ends before character 8 gets 0 as its second number, and text without leading digits gives
// 0.
TEST(VfxModelInstance, IdentifierPairsOfNames) {
    struct Case {
        const char* name;
        std::uint32_t first, second;
    } cases[] = {
        {"Default", 0, 0},
        {"00001234000056", 1234, 56},
        {"12ab000000003x", 12, 3},  // the second number from characters 8-13 alone
        {"12345", 12345, 0},
        {"", 0, 0},
        {"abc", 0, 0},
        {"0000000700099999", 7, 999},  // characters past 13 are not read
        {"Defaults", 0, 0},
    };
    for (const Case& c : cases) {
        // Starts at 9 so that an expected 0 proves the parser wrote it, even for the empty name.
        std::uint32_t pair[2] = {9, 9};
        RM::VfxModelInstanceResource::ParseIdPair(c.name, pair);
        EXPECT_EQ(pair[0], c.first) << c.name;
        EXPECT_EQ(pair[1], c.second) << c.name;
    }
}

// Nodes: "Default" without a pivot (sixth group summing to 0), "00000001000002" with the
// pivot (0, 0, 2), and "00000001000003"; one array list and one index list.
VfxInstanceDescription Sample() {
    VfxInstanceDescription d;
    // A record names itself by its position in one of these lists: transforms use list 0, arrays
    // list 1 and shorts list 4. The value 1 in the shorts below therefore means "00000006".
    d.names[0] = {"Default", "00000001000002", "00000001000003"};
    d.names[1] = {"00000005"};
    d.names[4] = {"00000005", "00000006"};
    // The 21 floats are seven groups of three, in the order given below.
    auto node = [](std::array<float, 21> f, std::uint16_t name) {
        VfxInstanceDescription::Transform t;
        t.floats = f;
        t.value = name;
        return t;
    };
    // g0 scale, g1 rotation, g2 translation, g3 scale, g4 rotation, g5 pivot, g6 seventh group.
    d.transforms = {
        node({1, 1, 1, 0, 0, 0, 5, 0, 0, 2, 2, 2, 0, 0, 0, 1, -1, 0, 1, 0, 0}, 0),
        node({1, 1, 1, 0, 0, 0, 5, 0, 0, 2, 2, 2, 0, 0, 0, 0, 0, 2, 3, 3, 3}, 1),
        node({1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1.5707964f, 0, 0, 0, 0, 0, 0}, 2),
    };
    VfxInstanceDescription::Arrays a;
    a.value = 0;
    // Five integer columns and one float column, two rows each. Item 1 takes the second entry of
    // every column: 0x12345, 3, 5, 7, 9 and 1.5.
    a.integers = {std::vector<std::uint32_t>{1, 0x12345}, {2, 3}, {4, 5}, {6, 7}, {8, 9}};
    a.floats = {0.5f, 1.5f};
    d.arrays[0] = {a};
    VfxInstanceDescription::Shorts s;
    s.value = 1;
    s.values = {10, 20, 30};
    VfxInstanceDescription::Shorts first;
    first.value = 0;
    first.values = {7};
    d.shorts[0] = {first, s};
    return d;
}

Math::Vector Apply(const Math::Matrix44& m, Math::Vector p) {
    Math::Vector out;
    m.transformPoint(out, p);
    return out;
}

// The tolerance is needed because the float quarter turn is not exactly half of pi, so its cosine
// comes out near zero but not at it.
void ExpectPoint(const Math::Vector& v, float x, float y, float z, const std::string& what) {
    EXPECT_NEAR(v.x, x, 1e-4f) << what;
    EXPECT_NEAR(v.y, y, 1e-4f) << what;
    EXPECT_NEAR(v.z, z, 1e-4f) << what;
}

// Run on each way of building the same sample, with the form named in the messages. A failed
// ASSERT leaves only this function, and the calling test goes on.
void CheckSample(const RM::VfxModelInstanceResource& r, const std::string& form) {
    ASSERT_EQ(r.GetNodeCount(), 3u) << form;
    const RM::VfxModelInstanceNode* plain = r.FindNode("Default");
    // Compares addresses: the look-up must answer the resource's own record, not an equal copy.
    ASSERT_EQ(plain, r.GetNode(0)) << form;
    EXPECT_EQ(plain->pivotFlag, 0) << form << ": (1, -1, 0) sums to zero";
    // F x H: scale 1, translate (5, 0, 0), then scale 2.
    ExpectPoint(Apply(plain->matrix, {0, 0, 0, 1}), 10, 0, 0, form + " plain origin");
    // (1 + 5) * 2 = 12. The first node's seventh group is not subtracted here, as that belongs to
    // nodes with the pivot flag; with it the result would be 10.
    ExpectPoint(Apply(plain->matrix, {1, 0, 0, 1}), 12, 0, 0, form + " plain x");
    const RM::VfxModelInstanceNode* pivot = r.FindNode("00000001000002");
    ASSERT_EQ(pivot, r.GetNode(1)) << form;
    EXPECT_EQ(pivot->pivotFlag, 1) << form;
    EXPECT_EQ(pivot->identifier[0], 1u);
    EXPECT_EQ(pivot->identifier[1], 2u);
    EXPECT_EQ(pivot->pivot.z, 2.0f);
    EXPECT_EQ(pivot->pivot.w, 1.0f);
    EXPECT_EQ(pivot->group7.x, 3.0f);
    // T(g2 - o) with o the first node's seventh group (1, 0, 0), not this node's (3, 3, 3);
    // then about the pivot (0, 0, 2): scale 2.
    ExpectPoint(Apply(pivot->matrix, {0, 0, 0, 1}), 8, 0, 2, form + " pivot origin");
    // x is (1 + 5 - 1) * 2 = 10 and z is 0 * 2 + 2 = 2, so the pivot is added after the scaling.
    // With the node's own seventh group x would be (1 + 5 - 3) * 2 = 6.
    ExpectPoint(Apply(pivot->matrix, {1, 0, 0, 1}), 10, 0, 2, form + " pivot x");
    // A quarter turn about Z taken as radians: x goes to y.
    const RM::VfxModelInstanceNode* turned = r.FindNode("00000001000003");
    ASSERT_NE(turned, nullptr);
    ExpectPoint(Apply(turned->matrix, {1, 0, 0, 1}), 0, 1, 0, form + " turned");
    EXPECT_EQ(r.FindNode("00000001000004"), nullptr) << "same first number, other pair";
    EXPECT_EQ(r.FindNode("00000009"), nullptr);

    ASSERT_EQ(r.GetListACount(0), 1u);
    const RM::VfxModelInstanceListA* a = r.GetListA(0);
    EXPECT_EQ(a->identifier[0], 5u);
    ASSERT_EQ(a->itemCount, 2u);
    EXPECT_EQ(a->items[1].values[0], 0x2345u) << "cut to 16 bits";
    EXPECT_EQ(a->items[1].values[4], 9u);
    EXPECT_EQ(a->items[1].value, 1.5f);
    const RM::VfxModelInstanceListB* b = r.FindListEntry(0, "00000006");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->valueCount, 3u);
    EXPECT_EQ(b->values[2], 30u);
    // The link goes to the list A records of the same group, not to one with a matching
    // identifier: this entry is 6 while the record it points at is 5.
    EXPECT_EQ(b->aEntries, a);
    EXPECT_EQ(r.FindListEntry(0, "00000005")->values[0], 7u);
    // The sample fills group 0 alone, so a name known there must not be found through another
    // group.
    EXPECT_EQ(r.FindListEntry(1, "00000006"), nullptr);
    EXPECT_EQ(r.FindListEntry(3, "00000006"), nullptr);
}

TEST(VfxModelInstance, BuiltFromImagesInBothByteOrders) {
    for (bool big : {false, true}) {
        // Written anew for each byte order. The view is given a pointer into these bytes, so they
        // stay alive until the resource has been built and checked.
        fixtures::Bytes image = fixtures::WriteVfxInstance(Sample(), 4, big);
        F::InstanceImage view;
        ASSERT_TRUE(view.Fix(image.data(), std::uint32_t(image.size())));
        RM::VfxModelInstanceResource r(M::kCategoryVfxResourceModel);
        ASSERT_TRUE(r.BuildFromImage(view));
        CheckSample(r, big ? "big-endian" : "little-endian");
    }
}

TEST(VfxModelInstance, BuiltFromAnOldFileThroughTheLoader) {
    fixtures::Bytes image = fixtures::WriteVfxInstance(Sample(), 2, true);
    L::Instance::LoadedInstanceImage* loaded =
        L::Instance::InstanceLoader::LoadFromMemory(image.data(), std::uint32_t(image.size()), 0);
    ASSERT_NE(loaded, nullptr);
    {
        RM::VfxModelInstanceResource r(M::kCategoryVfxResourceModel);
        ASSERT_TRUE(r.BuildFromLoadedImage(*loaded));
        CheckSample(r, "version 2");
    }
    M::Free(loaded);
}

// Zero records count as a successful build, and every look-up must then answer null, including the
// node at index 0.
TEST(VfxModelInstance, AFileWithoutRecordsBuildsAnEmptyResourceThatCanBeSearched) {
    fixtures::Bytes image = fixtures::WriteVfxInstance(VfxInstanceDescription{}, 4, false);
    F::InstanceImage view;
    ASSERT_TRUE(view.Fix(image.data(), std::uint32_t(image.size())));
    RM::VfxModelInstanceResource r(M::kCategoryVfxResourceModel);
    ASSERT_TRUE(r.BuildFromImage(view));
    EXPECT_EQ(r.GetNodeCount(), 0u);
    EXPECT_EQ(r.FindNode("Default"), nullptr);
    EXPECT_EQ(r.FindListEntry(0, "Default"), nullptr);
    EXPECT_EQ(r.GetNode(0), nullptr);
}

// At namespace scope because the allocator callback is a plain function pointer and cannot capture
// a local.
int gFail = 0;
// Rounds the size up to a multiple of 16, as aligned_alloc wants: 20 becomes (20 + 15) & ~15 = 32.
// Memory from here can be released with std::free, which is installed as the matching callback.
void* FailingAllocate(std::size_t size, std::uint32_t, std::uint32_t, const char*, const char*, std::int32_t) {
    return gFail ? nullptr : std::aligned_alloc(16, (size + 15) & ~std::size_t(15));
}

TEST(VfxModelInstance, AFailedAllocationClearsTheResource) {
    fixtures::Bytes image = fixtures::WriteVfxInstance(Sample(), 4, false);
    F::InstanceImage view;
    ASSERT_TRUE(view.Fix(image.data(), std::uint32_t(image.size())));
    RM::VfxModelInstanceResource r(M::kCategoryVfxResourceModel);
    // Installed before the first build, so that what the resource allocates and what it later
    // frees go through the same pair.
    M::SetCallbacks(&FailingAllocate, &std::free, nullptr, nullptr);
    // This build has to succeed, so that the failing one below finds three nodes and their lists
    // to clear. Without it the zero counts would prove nothing.
    ASSERT_TRUE(r.BuildFromImage(view));
    gFail = 1;
    EXPECT_FALSE(r.BuildFromImage(view));
    gFail = 0;
    EXPECT_EQ(r.GetNodeCount(), 0u);
    EXPECT_EQ(r.FindNode("Default"), nullptr);
    EXPECT_EQ(r.GetListACount(0), 0u);
    // Clearing an already empty resource must do no harm. It also comes before the callbacks are
    // reset, so that nothing from the test's allocator is left for the destructor to free.
    r.Clear();
    M::ResetCallbacks();
}

TEST(VfxModelTextureReplacement, KeepsItsWord) {
    RM::VfxModelTextureReplacementInfo info(0x1234);
    EXPECT_EQ(info.word, 0x1234u);
}

}  // namespace
