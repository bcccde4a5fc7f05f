/*
 * Checks how shader handles are grouped by identity and how long handles, drivers and samplers
 * live. The fixture creates a fresh factory for each of its tests. Most of those build handles
 * with Make and register them in the factory's vertex shader table, where a bucket is a linked
 * list of sets and a set holds handles of one identity. Handles from Make are kept in made_ and
 * destroyed before the factory. The driver and arena tests allocate handles of their own and must
 * destroy them themselves, and the device test builds its own factory.
 */
#include <gtest/gtest.h>
#include <Kiva/Engine/Common/Math/NameHash.h>
#include <Kiva/Engine/Dw/RenderInterface/BuiltinShaderCode.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/ShaderFactory.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <plat/gpu/Testing.h>

#include <cstdint>
#include <vector>

namespace R = Varn::Kiva::Engine::Dw::Renderer;
namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace Mem = Varn::Kiva::Engine::Memory;

namespace {

class ShaderFactoryTest : public ::testing::Test {
protected:
    void SetUp() override { factory_ = new (Mem::MakeTag("Test")) R::ShaderFactory(); }
    // Handles go first, while the factory whose table links their sets still exists. Deleting a
    // null factory_ does nothing, which the publishing test relies on.
    void TearDown() override {
        for (R::VertexShader* h : made_) R::DestroyShader(h);
        delete factory_;
    }
    // The capability fields are part of the identity, so they are filled in here before a test can
    // register the handle. made_ takes ownership: a test that destroys such a handle itself must
    // first take it out of made_.
    R::VertexShader* Make(std::uint32_t w0, std::uint32_t w1 = 0, std::uint32_t mask = 0, std::uint32_t tag = 0) {
        const std::uint32_t key[4] = {w0, w1, 0, 0};
        auto* h = new (R::MemorySpace(), Mem::MakeTag("Test")) R::VertexShader(key, nullptr, 0, false);
        h->identity.capabilityMask = mask;
        h->identity.capabilityTag = tag;
        made_.push_back(h);
        return h;
    }
    // The bucket is a circular list around its head, so the walk ends when it returns to the head
    // and an empty bucket gives 0.
    std::uint32_t SetsIn(std::uint32_t bucket) const {
        std::uint32_t n = 0;
        const R::LinkTag& head = factory_->vertexShaders.Bucket(bucket);
        for (const R::LinkTag* l = head.next; l != &head; l = l->next) ++n;
        return n;
    }
    R::ShaderFactory* factory_ = nullptr;
    std::vector<R::VertexShader*> made_;
};

TEST_F(ShaderFactoryTest, FactoryIsPublishedWhileItLives) {
    EXPECT_EQ(factory_, R::GetShaderFactory());
    delete factory_;
    // Without this, TearDown would delete the factory a second time.
    factory_ = nullptr;
    EXPECT_EQ(nullptr, R::GetShaderFactory());
}

TEST_F(ShaderFactoryTest, IdentityDecidesBucketAndSet) {
    // 0x405 and 0x805 differ only above bit 9: one bucket, two sets.
    auto* a = Make(0x405);
    auto* b = Make(0x805);
    auto* setA = factory_->vertexShaders.Register(a);
    auto* setB = factory_->vertexShaders.Register(b);
    ASSERT_NE(nullptr, setA);
    ASSERT_NE(nullptr, setB);
    EXPECT_NE(setA, setB);
    // Dropping bits 10 and 11 leaves 5 from both 0x405 and 0x805, so both sets are counted in
    // bucket 5.
    EXPECT_EQ(2u, SetsIn(5));

    // Equal ids, different further words: two sets in one bucket.
    auto* c = Make(7, 1, 0, 0);
    auto* d = Make(7, 1, 0x10, 0);
    auto* e = Make(7, 1, 0, 0x200);
    auto* setC = factory_->vertexShaders.Register(c);
    auto* setD = factory_->vertexShaders.Register(d);
    auto* setE = factory_->vertexShaders.Register(e);
    EXPECT_NE(setC, setD);
    EXPECT_NE(setC, setE);
    EXPECT_NE(setD, setE);
    EXPECT_EQ(3u, SetsIn(7));
}

TEST_F(ShaderFactoryTest, IdenticalHandleJoinsTheSetAndBecomesItsRepresentative) {
    auto* first = Make(0x1234, 9, 3, 4);
    // Only the second key word differs, 8 against 9, so third has to be matched past this set in
    // the same bucket.
    auto* other = Make(0x1234, 8, 3, 4);
    auto* third = Make(0x1234, 9, 3, 4);
    auto* set = factory_->vertexShaders.Register(first);
    auto* otherSet = factory_->vertexShaders.Register(other);
    EXPECT_EQ(set, factory_->vertexShaders.Register(third));
    EXPECT_NE(set, otherSet);
    EXPECT_EQ(2u, set->Count());
    // A joining handle goes to the front of its set, ahead of first.
    EXPECT_EQ(third, set->Front());
    EXPECT_EQ(set, third->set);
}

TEST_F(ShaderFactoryTest, RegistrationComparesTheNewestMember) {
    // The newest member's identity is what later handles are matched against.
    auto* first = Make(3);
    auto* set = factory_->vertexShaders.Register(first);
    auto* second = Make(3);
    ASSERT_EQ(set, factory_->vertexShaders.Register(second));
    second->identity.capabilityMask = 0x40;  // written after registration, as loaders do
    // first still has mask 0 and would match, but the front member now has 0x40, so a plain handle
    // opens a new set and the next one, with 0x40, joins the old set.
    EXPECT_NE(set, factory_->vertexShaders.Register(Make(3)));
    EXPECT_EQ(set, factory_->vertexShaders.Register(Make(3, 0, 0x40)));
}

TEST_F(ShaderFactoryTest, LastMemberTakesItsSetAlong) {
    auto* a = Make(11);
    auto* b = Make(11);
    auto* set = factory_->vertexShaders.Register(a);
    factory_->vertexShaders.Register(b);
    // The two handles are destroyed by hand below, so made_ must forget them or TearDown would
    // destroy them again.
    made_.erase(made_.begin(), made_.end());
    R::DestroyShader(b);
    ASSERT_EQ(1u, SetsIn(11));
    EXPECT_EQ(a, set->Front());
    // This removes the last member, so the set pointer must not be read from here on.
    R::DestroyShader(a);
    EXPECT_EQ(0u, SetsIn(11));
    // A later identical handle starts a fresh set and never sees the old one.
    auto* c = Make(11);
    auto* fresh = factory_->vertexShaders.Register(c);
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(c, fresh->Front());
    EXPECT_EQ(1u, SetsIn(11));
}

// Logs each event as a number: 100 + id for attaching, id for applying and -id for destruction.
// The log is borrowed and must outlive the driver, because the destructor writes to it too.
struct CountingDriver : R::shaderDriver::IShaderDriver<RI::VertexShader> {
    explicit CountingDriver(std::vector<int>* log, int id) : log_(log), id_(id) {}
    ~CountingDriver() override { log_->push_back(-id_); }
    void Attach(RI::VertexShader*) override { log_->push_back(100 + id_); }
    void Apply() override { log_->push_back(id_); }
    std::vector<int>* log_;
    int id_;
};

TEST_F(ShaderFactoryTest, DriversAttachOnceApplyInOrderAndGoWithTheHandle) {
    std::vector<int> log;
    auto* h = new (R::MemorySpace(), Mem::MakeTag("Test")) R::VertexShader(nullptr, nullptr, 2, false);
    h->AddDriver(new CountingDriver(&log, 1));
    h->AddDriver(new CountingDriver(&log, 2));
    h->ApplyDrivers();
    h->ApplyDrivers();
    R::DestroyShader(h);
    // Attaching is logged once per driver although ApplyDrivers runs twice, and destroying the
    // handle deletes the drivers in the order they were added.
    EXPECT_EQ((std::vector<int>{101, 102, 1, 2, 1, 2, -1, -2}), log);
}

TEST_F(ShaderFactoryTest, DriverBeyondCapacityStops) {
    std::vector<int> log;
    auto* h = new (R::MemorySpace(), Mem::MakeTag("Test")) R::VertexShader(nullptr, nullptr, 1, false);
    h->AddDriver(new CountingDriver(&log, 1));
    // A stack object is enough: the death test makes the call in a child process, so the handle in
    // this process never takes hold of it.
    CountingDriver extra(&log, 2);
    EXPECT_DEATH(h->AddDriver(&extra), "room for 1");
    R::DestroyShader(h);  // while the log its driver writes to lives
}

TEST_F(ShaderFactoryTest, ArenaHandleKeepsItsTableInTheArena) {
    ASSERT_TRUE(R::CreateFixedMemoryContext());
    alignas(16) static unsigned char block[512];
    std::uint32_t used = 0;
    // The arena has to be open before the handle is built, since the driver table comes out of
    // this block. It is closed only after the handle has been destroyed.
    ASSERT_TRUE(R::OpenFixedMemory(block, &used, sizeof block));
    auto* h = new (Mem::MakeTag("Test")) R::VertexShader(nullptr, nullptr, 3, true);
    ASSERT_NE(nullptr, h);
    const auto* base = block;
    EXPECT_GE(reinterpret_cast<const unsigned char*>(h->drivers), base);
    EXPECT_LT(reinterpret_cast<const unsigned char*>(h->drivers), base + sizeof block);
    EXPECT_EQ(3u, h->driverCapacity);
    R::DestroyShader(h);  // ends it in place
    R::CloseFixedMemory();
    R::DestroyFixedMemoryContext();
}

TEST(ShaderFactoryDevice, WrappedProgramsHaveNoIdentityAndMapSamplers) {
    plat::gpu::testing::reset();
    RI::Initialize();
    RI::CreateDevice(0, 0);
    {
        // The inner scope ends the factory and the program owners before Finalize shuts the render
        // interface down.
        R::ShaderFactory factory;
        RI::OwnedPtr<RI::PixelShader> program;
        RI::HandleSource source(RI::BuiltinCode::ChannelsPS());
        ASSERT_NE(nullptr, RI::CreatePixelShader(program, source));
        R::PixelShader* handle = factory.CreatePixelShader(program);
        ASSERT_NE(nullptr, handle);
        // The handle has taken the program over, leaving the caller's owner empty.
        EXPECT_EQ(nullptr, program.get());
        EXPECT_EQ(R::ShaderIdentity{}, handle->identity);
        EXPECT_EQ(1u, handle->driverCapacity);
        EXPECT_EQ(0, handle->inArena);

        // One name the program has, one null entry and one name it lacks. Unresolved names do not
        // make binding fail: they keep their place in the table with stage -1 and hash 0, so
        // indices still follow the names array.
        const char* names[3] = {"s_previewSampler", nullptr, "noSuchSampler"};
        ASSERT_TRUE(handle->BindSamplers(names, 3));
        ASSERT_EQ(3, handle->samplerCount);
        EXPECT_EQ(0, handle->samplers[0].stage);
        EXPECT_EQ(Varn::Kiva::Engine::Common::Math::NameHash("s_previewSampler"), handle->samplers[0].hash);
        for (int i : {1, 2}) {
            EXPECT_EQ(-1, handle->samplers[i].stage);
            EXPECT_EQ(0u, handle->samplers[i].hash);
        }
        RI::OwnedPtr<RI::PixelShader> empty;
        EXPECT_EQ(nullptr, factory.CreatePixelShader(empty));
        R::DestroyShader(handle);
    }
    RI::Finalize();
    plat::gpu::testing::reset();
}

}  // namespace
