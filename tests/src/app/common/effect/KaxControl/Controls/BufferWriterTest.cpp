// The vertex and index buffer writers over renderer buffers kept in memory: capacity,
// refusal past the end for Write and WriteAt, one lock a frame, and the fatal setups.
#include <gtest/gtest.h>

#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>
#include <app/common/effect/KaxControl/Controls/BufferWriter.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>
#include <vector>

namespace {

namespace VRI = Varn::Kiva::Engine::Vfx::RenderInterface;
using vireo::effect::KaxControl::Controls::IndexBufferWriter;
using vireo::effect::KaxControl::Controls::VertexBufferWriter;

// A device buffer: its bytes, how often it is locked now and in all.
struct Memory {
    // The bytes start at 0 and the tests write nonzero tags, so a byte that still reads 0 was not
    // touched.
    explicit Memory(std::size_t size) : bytes(size, 0) {}
    std::vector<std::uint8_t> bytes;
    int locked = 0;
    int locks = 0;
    // Makes Lock return null before either counter moves, so a refused lock doesn't count as one
    // to be released.
    bool failLock = false;
};

// Holds the overrides that the vertex and index interfaces have in common; the two derived fakes
// add what is specific to each.
template <class Base>
struct FakeBuffers : Base {
    // The handle is the address of the Memory itself, so a test passes &m wherever a writer
    // expects a renderer buffer.
    static Memory& of(VRI::EngineObject b) { return *static_cast<Memory*>(b); }
    void* GetNativeBuffer(VRI::EngineObject b) override { return b; }
    void Destroy(VRI::EngineObject) override {}
    bool IsLost(VRI::EngineObject) override { return false; }
    std::uint32_t GetSize(VRI::EngineObject b) override { return static_cast<std::uint32_t>(of(b).bytes.size()); }
    // The writers have to lock with offset 0 and size 0; other values fail the running test from
    // in here.
    void* Lock(VRI::EngineObject b, std::uint32_t offset, std::uint32_t size) override {
        Memory& m = of(b);
        EXPECT_EQ(offset, 0u);
        EXPECT_EQ(size, 0u);
        if (m.failLock) return nullptr;
        ++m.locked;
        ++m.locks;
        return m.bytes.data();
    }
    void Unlock(VRI::EngineObject b) override { --of(b).locked; }
    // Reports failure and stores nothing, so data can reach the bytes through a locked address
    // alone.
    bool Write(VRI::EngineObject, std::uint32_t, std::uint32_t, const void*) override { return false; }
};
struct FakeVertexBuffers : FakeBuffers<VRI::IVertexBuffer> {
    void GetDesc(VRI::EngineObject, VRI::VertexBufferDesc*) override {}
};
struct FakeIndexBuffers : FakeBuffers<VRI::IIndexBuffer> {
    void GetDesc(VRI::EngineObject, VRI::IndexBufferDesc*) override {}
    void GetFormat(VRI::EngineObject, std::uint32_t* out) override { *out = 0; }
    // Two bytes per index give the index writer its stride of 2 and, by the integer division
    // below, drop an odd last byte.
    std::uint32_t GetBytesPerIndex(VRI::EngineObject) override { return 2; }
    std::uint32_t GetIndexCount(VRI::EngineObject b) override { return GetSize(b) / 2; }
};

// Elements of 24 bytes written as their first byte repeated.
struct Element {
    std::uint8_t tag;
};
// Fills the whole stride, so element i covers bytes 24 * i to 24 * i + 23 and both ends of a slot
// can be checked.
void fill24(void* destination, const void* element) {
    std::memset(destination, static_cast<const Element*>(element)->tag, 24);
}
void copy16(void* destination, const void* element) { std::memcpy(destination, element, 2); }

class BufferWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::initDebugLog();
        saved_ = VRI::GetInterfaces();
        // Starts from the current table and swaps two entries, leaving the other interfaces as
        // they were. TearDown publishes the kept table again, which also undoes the null vertex
        // interface one test installs.
        VRI::Interfaces with = saved_;
        with.vertexBuffer = &vertices_;
        with.indexBuffer = &indices_;
        VRI::PublishInterfaces(&with);
    }
    void TearDown() override { VRI::PublishInterfaces(&saved_); }
    VRI::Interfaces saved_{};
    FakeVertexBuffers vertices_;
    FakeIndexBuffers indices_;
};

TEST_F(BufferWriterTest, OneHundredBytesOfStrideTwentyFourHoldFourAndTheFifthIsIgnored) {
    Memory m(100);
    VertexBufferWriter w;
    // 100 / 24 is 4 with 4 bytes left over; that tail has to stay 0 after the fifth write.
    EXPECT_EQ(w.SetupVertex(&m, 24), 4u);
    w.SetWriteFunction(fill24);
    ASSERT_TRUE(w.Begin());
    EXPECT_EQ(m.locked, 1);
    for (std::uint8_t t = 1; t <= 5; ++t) {
        Element e{t};
        w.Write(&e);
    }
    EXPECT_EQ(w.ElementsWritten(), 4);
    EXPECT_EQ(w.BytesWritten(), 96u);
    EXPECT_EQ(m.bytes[0], 1);
    // The last byte of the fourth element: 4 * 24 - 1 = 95.
    EXPECT_EQ(m.bytes[95], 4);
    for (std::size_t i = 96; i < 100; ++i) EXPECT_EQ(m.bytes[i], 0) << i;
    w.End();
    EXPECT_EQ(m.locked, 0);
    EXPECT_EQ(w.LockedAddress(), nullptr);

    // The next frame starts at the beginning again, with one more lock.
    ASSERT_TRUE(w.Begin());
    EXPECT_EQ(w.ElementsWritten(), 0);
    Element e{9};
    w.Write(&e);
    EXPECT_EQ(m.bytes[0], 9);
    // Begin resets the count but not the memory: the second element still holds the 2 from the
    // previous frame.
    EXPECT_EQ(m.bytes[24], 2);
    w.End();
    EXPECT_EQ(m.locks, 2);
}

TEST_F(BufferWriterTest, WriteAtStoresInsideTheBufferAndRefusesAnIndexAtOrPastTheCapacity) {
    // Exactly 4 elements, so an element at index 4 would land past the allocation.
    Memory m(96);
    VertexBufferWriter w;
    ASSERT_EQ(w.SetupVertex(&m, 24), 4u);
    w.SetWriteFunction(fill24);
    ASSERT_TRUE(w.Begin());
    Element e{7};
    // Index 2 starts at 2 * 24 = 48 and ends at 71. The count then goes up by one, not to the
    // index.
    w.WriteAt(&e, 2);
    EXPECT_EQ(m.bytes[48], 7);
    EXPECT_EQ(m.bytes[71], 7);
    EXPECT_EQ(m.bytes[47], 0);
    EXPECT_EQ(w.ElementsWritten(), 1);
    // 4 is the first index outside. The largest value catches a check written as index + 1 >
    // capacity, since that sum wraps to 0.
    for (std::uint32_t index : {4u, 5u, 0xFFFFFFFFu}) w.WriteAt(&e, index);
    EXPECT_EQ(w.ElementsWritten(), 1);
    EXPECT_EQ(w.BytesWritten(), 24u);
    w.End();
}

TEST_F(BufferWriterTest, AFailedLockOrAMissingRendererWritesNothing) {
    Memory m(48);
    m.failLock = true;
    VertexBufferWriter w;
    ASSERT_EQ(w.SetupVertex(&m, 24), 2u);
    w.SetWriteFunction(fill24);
    // Setup succeeds because it needs just the size (48 / 24 = 2); the failure shows at Begin.
    // Write, WriteAt and End must still be callable afterwards without an address.
    EXPECT_FALSE(w.Begin());
    Element e{3};
    w.Write(&e);
    w.WriteAt(&e, 0);
    EXPECT_EQ(w.ElementsWritten(), 0);
    w.End();

    VRI::Interfaces none = VRI::GetInterfaces();
    none.vertexBuffer = nullptr;
    VRI::PublishInterfaces(&none);
    VertexBufferWriter absent;
    EXPECT_EQ(absent.SetupVertex(&m, 24), 0u);
    EXPECT_EQ(absent.Capacity(), 0u);
}

TEST_F(BufferWriterTest, TheIndexWriterTakesSixteenBitIndicesFromTheIndexBuffer) {
    Memory m(7);
    IndexBufferWriter w;
    // 7 / 2 gives 3 whole indices; the seventh byte belongs to none and stays 0.
    EXPECT_EQ(w.SetupIndex(&m), 3u);
    EXPECT_EQ(w.Stride(), 2);
    w.SetWriteFunction(copy16);
    ASSERT_TRUE(w.Begin());
    for (std::uint16_t i : {0x0102, 0x0304, 0x0506, 0x0708}) w.Write(&i);
    EXPECT_EQ(w.ElementsWritten(), 3);
    std::uint16_t third = 0;
    // The third index sits at byte 2 * 2 = 4. Copying it out avoids an aligned read and keeps the
    // byte order in which copy16 stored it.
    std::memcpy(&third, m.bytes.data() + 4, 2);
    EXPECT_EQ(third, 0x0506);
    EXPECT_EQ(m.bytes[6], 0);
    w.End();
    EXPECT_EQ(m.locked, 0);
}

TEST_F(BufferWriterTest, SetupsWithoutBufferStrideOrSizeAndZeroStrideWritesStop) {
    // This style runs the test binary again for each death check instead of just forking, which
    // matters when other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Memory m(48);
    // The second argument is matched against the error output of the dying process, so the wording
    // of these messages is part of what is tested.
    EXPECT_DEATH(VertexBufferWriter().Setup(nullptr, 24, 48), "NULL");
    EXPECT_DEATH(VertexBufferWriter().Setup(&m, 0, 48), "ストライド");
    EXPECT_DEATH(VertexBufferWriter().Setup(&m, 24, 0), "ワークサイズ");
    EXPECT_DEATH(VertexBufferWriter().Begin(), "頂点バッファ");
    EXPECT_DEATH(IndexBufferWriter().End(), "インデックスバッファ");
    Element e{1};
    // The stride is still zero because no setup ran; the write has to stop there rather than be
    // ignored like an index past the end.
    EXPECT_DEATH(VertexBufferWriter().WriteAt(&e, 0), "stride is zero!");
}

}  // namespace
