/*
 * Checks where the renderer's objects get their memory: from a replaceable renderer space, or from
 * a fixed arena the caller lends for a while. The arena is described by a single record that must
 * be created before a block can be opened on it; closing empties the record but keeps it.
 * Allocation steps through the block by advancing a counter that the caller owns, and a request
 * that does not fit returns null and logs one line. Fixed objects use the arena while it is open
 * and the renderer space otherwise, while plain renderer objects use the space in both cases. The
 * space and the record are global state, so the fixture resets both around every test.
 */
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cstdint>
#include <limits>
#include <string>

#include "../../memory/LogCapture.h"

namespace R = Varn::Kiva::Engine::Dw::Renderer;
namespace Mem = Varn::Kiva::Engine::Memory;

namespace {

// The alignment is a precondition: opening the arena is refused for a block that is not on a
// 16-byte boundary.
struct alignas(16) Arena {
    unsigned char bytes[64];
};

// Every test starts with the renderer on the global space and no arena record, and leaves it so.
class RendererMemory : public ::testing::Test {
protected:
    void SetUp() override {
        R::MemorySpace(Mem::GetGlobalSpace());
        R::DestroyFixedMemoryContext();
    }
    void TearDown() override {
        // The record may live in the test's own space, so it goes first; the renderer then returns
        // to the global space, and only after that is the own space destroyed.
        R::DestroyFixedMemoryContext();
        R::MemorySpace(Mem::GetGlobalSpace());
        if (space_) Mem::DestroySpace(space_);
    }
    // A complex-link space of its own, so that what an object takes and gives back shows.
    Mem::Space* OwnSpace() {
        // The space is built inside memory_, a fixture member, which therefore outlasts it.
        space_ = Mem::CreateSpace(Mem::kComplexLink, memory_.size, memory_.Get(), "RendererTestSpace");
        return space_;
    }

    struct Memory {
        static constexpr std::size_t size = 64 * 1024;
        memtest::AlignedMemory aligned{size};
        void* Get() { return aligned.Get(); }
    } memory_;
    Mem::Space* space_ = nullptr;
};

// The live count shows whether constructors and destructors ran, which matters in the arena, where
// ending an object and giving back its memory are separate things.
class Counted : public R::DwRendererFixedMemoryObject {
public:
    Counted() { ++lives; }
    ~Counted() override { --lives; }
    static inline int lives = 0;
    std::uint8_t payload[40] = {};
};

class Plain : public R::DwRendererMemoryObject {
public:
    std::uint32_t value = 7;
};

TEST_F(RendererMemory, SpaceIsGlobalUntilReplacedAndNullKeepsIt) {
    // Passing null only asks for the current space; passing a space sets it and returns it.
    EXPECT_EQ(Mem::GetGlobalSpace(), R::MemorySpace(nullptr));
    Mem::Space* own = OwnSpace();
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(own, R::MemorySpace(own));
    EXPECT_EQ(own, R::MemorySpace(nullptr));
    EXPECT_EQ(own, R::MemorySpace());
}

TEST_F(RendererMemory, ArenaIsOpenOnlyWithRecordBlockAndNotDisabled) {
    Arena arena;
    std::uint32_t used = 0;
    EXPECT_EQ(nullptr, R::GetFixedMemoryContext());
    EXPECT_FALSE(R::OpenFixedMemory(arena.bytes, &used, sizeof arena.bytes));  // no record yet
    EXPECT_FALSE(R::IsFixedMemoryActive());
    EXPECT_EQ(nullptr, R::AllocateFromFixedMemory(16, 16));

    ASSERT_TRUE(R::CreateFixedMemoryContext());
    R::FixedMemoryContext* record = R::GetFixedMemoryContext();
    ASSERT_NE(nullptr, record);
    // A new record has no block, so the arena is still closed until OpenFixedMemory succeeds.
    EXPECT_EQ(nullptr, record->block);
    EXPECT_EQ(nullptr, record->used);
    EXPECT_EQ(0u, record->capacity);
    EXPECT_EQ(0u, record->disabled);
    EXPECT_STREQ("Kiva.Dw.Renderer", Mem::OwnerOf(record)->GetBlockLabel(record));
    ASSERT_TRUE(R::CreateFixedMemoryContext());
    EXPECT_EQ(record, R::GetFixedMemoryContext());  // one record
    EXPECT_FALSE(R::IsFixedMemoryActive());

    EXPECT_FALSE(R::OpenFixedMemory(nullptr, &used, 64));
    EXPECT_FALSE(R::OpenFixedMemory(arena.bytes, nullptr, 64));
    EXPECT_FALSE(R::OpenFixedMemory(arena.bytes + 4, &used, 32));  // not 16-byte aligned
    EXPECT_FALSE(R::IsFixedMemoryActive());

    ASSERT_TRUE(R::OpenFixedMemory(arena.bytes, &used, sizeof arena.bytes));
    EXPECT_TRUE(R::IsFixedMemoryActive());
    // Disabling suspends the arena without closing it: the block and the counter stay, and
    // clearing the flag makes it usable again.
    record->disabled = 1;
    EXPECT_FALSE(R::IsFixedMemoryActive());
    EXPECT_EQ(nullptr, R::AllocateFromFixedMemory(16, 16));
    EXPECT_EQ(0u, used);
    record->disabled = 0;
    EXPECT_TRUE(R::IsFixedMemoryActive());

    R::CloseFixedMemory();
    EXPECT_FALSE(R::IsFixedMemoryActive());
    // The record outlives the close, so its fields can still be read here.
    EXPECT_EQ(nullptr, record->block);
    EXPECT_EQ(nullptr, record->used);
    EXPECT_EQ(0u, record->capacity);
}

TEST_F(RendererMemory, ArenaTakesRoundedStepsAndRefusesWhatDoesNotFit) {
    struct Step {
        std::size_t size;
        std::uint32_t alignment;
        long offset;  // -1: refused
        std::uint32_t usedAfter;
    };
    // Each size is rounded up to its alignment and added to the count: 1 becomes 16, while 4 at
    // alignment 4 stays 4. A refused step leaves the count alone, so the 28 bytes after the
    // refused 33 still start at offset 36. In the last step, adding 15 to the largest size would
    // wrap to 14 and round down to 0, which would seem to fit.
    const Step steps[] = {
        {1, 16, 0, 16},
        {16, 16, 16, 32},
        {4, 4, 32, 36},
        {33, 16, -1, 36},  // 48 bytes wanted, 28 left
        {28, 4, 36, 64},   // fills the arena exactly
        {1, 16, -1, 64},
        {std::numeric_limits<std::size_t>::max(), 16, -1, 64},  // rounding must not wrap
    };
    Arena arena;
    std::uint32_t used = 0;
    ASSERT_TRUE(R::CreateFixedMemoryContext());
    ASSERT_TRUE(R::OpenFixedMemory(arena.bytes, &used, sizeof arena.bytes));
    for (const Step& s : steps) {
        SCOPED_TRACE(s.size);
        // A fresh capture for each step, so a refusal must log exactly one line and a grant none.
        memtest::LogCapture log;
        void* p = R::AllocateFromFixedMemory(s.size, s.alignment);
        if (s.offset < 0) {
            EXPECT_EQ(nullptr, p);
            ASSERT_EQ(1u, log.Lines().size());
            EXPECT_EQ(2, log.Lines()[0].first);
            // The message prints the size as an int, so the largest size appears as -1.
            EXPECT_EQ("Error Fixed Memory " + std::to_string(static_cast<int>(s.size)) + "\n", log.Lines()[0].second);
        } else {
            EXPECT_EQ(arena.bytes + s.offset, p);
            EXPECT_TRUE(log.Lines().empty());
        }
        EXPECT_EQ(s.usedAfter, used);
    }
    R::CloseFixedMemory();
}

TEST_F(RendererMemory, FortyBytesTakeFortyEightAndTheNextThirtyTwoAreRefused) {
    Arena arena;
    std::uint32_t used = 0;
    ASSERT_TRUE(R::CreateFixedMemoryContext());
    ASSERT_TRUE(R::OpenFixedMemory(arena.bytes, &used, sizeof arena.bytes));
    memtest::LogCapture log;
    EXPECT_EQ(arena.bytes, R::AllocateFromFixedMemory(40, 16));
    EXPECT_EQ(48u, used);
    // After 48 bytes only 16 of the 64 remain.
    EXPECT_EQ(nullptr, R::AllocateFromFixedMemory(32, 16));
    EXPECT_EQ(48u, used);
    ASSERT_EQ(1u, log.Lines().size());
    EXPECT_EQ("Error Fixed Memory 32\n", log.Lines()[0].second);
    R::CloseFixedMemory();
}

TEST_F(RendererMemory, FixedObjectsComeFromTheOpenArenaElseTheRendererSpace) {
    Mem::Space* own = OwnSpace();
    ASSERT_NE(nullptr, own);
    R::MemorySpace(own);
    const std::uint32_t freeAtStart = own->GetFreeBytes();
    ASSERT_TRUE(R::CreateFixedMemoryContext());
    // Two marks are kept, because the record itself takes memory from the own space: one from
    // before it exists and one with it in place.
    const std::uint32_t freeWithRecord = own->GetFreeBytes();

    alignas(16) unsigned char block[256];
    std::uint32_t used = 0;
    ASSERT_TRUE(R::OpenFixedMemory(block, &used, sizeof block));
    Counted* placed = new (Mem::MakeTag("Test.Renderer")) Counted();
    ASSERT_NE(nullptr, placed);
    EXPECT_EQ(static_cast<void*>(block), static_cast<void*>(placed));
    // The arena charges the size rounded up to 16, so the next object starts at that offset; an
    // object of 50 bytes would take 64.
    EXPECT_EQ((sizeof(Counted) + 15) / 16 * 16, used);
    void* raw = R::AllocateFixedObject(5, Mem::MakeTag("Test.Renderer"));
    EXPECT_EQ(block + (sizeof(Counted) + 15) / 16 * 16, raw);
    // Renderer-space objects ignore the arena.
    Plain* plain = new (Mem::MakeTag("Test.Renderer.Plain")) Plain();
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(own, Mem::OwnerOf(plain));
    EXPECT_STREQ("Test.Renderer.Plain", own->GetBlockLabel(plain));
    delete plain;
    EXPECT_EQ(1, Counted::lives);
    placed->~Counted();  // arena objects end with their destructor; the block stays the owner's
    EXPECT_EQ(0, Counted::lives);
    R::CloseFixedMemory();

    // The same kind of new expression as before now lands in the renderer space, because the arena
    // is closed; such an object is ended with delete.
    Counted* spaced = new (Mem::MakeTag("Test.Renderer.Fixed")) Counted();
    ASSERT_NE(nullptr, spaced);
    EXPECT_EQ(own, Mem::OwnerOf(spaced));
    EXPECT_STREQ("Test.Renderer.Fixed", own->GetBlockLabel(spaced));
    EXPECT_LT(own->GetFreeBytes(), freeWithRecord);
    delete spaced;
    EXPECT_EQ(0, Counted::lives);
    // Back at the mark with the record, so the object left nothing behind; destroying the record
    // must then restore the first mark.
    EXPECT_EQ(freeWithRecord, own->GetFreeBytes());
    R::DestroyFixedMemoryContext();
    EXPECT_EQ(freeAtStart, own->GetFreeBytes());
}

}  // namespace
