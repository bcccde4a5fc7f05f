/*
 * Checks the GENP reader, the tree of GpVar values it builds, the heaps that hold such trees and
 * the layout overlay loaded from a document. Most tests write tokens with GenpEncoder, parse the
 * bytes and compare typed values. The Genp fixture installs a counting heap before the test body
 * and demands afterwards that no block is left, so each of its tests also checks ownership. The
 * heap tests bring their own heaps and take down what they install. The overlay is global state: a
 * loaded one has to be released before the next load.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <genplib/GpHeap.h>
#include <genplib/GpLayoutOverlay.h>
#include <genplib/GpReader.h>
#include <genplib/GpUtil.h>
#include <plat/os/Process.h>
#include <zlib.h>

#include "GenpEncoder.h"

namespace {

// Every test parses into a heap over malloc, so the sanitizers see each block on its own.
class Genp : public ::testing::Test {
protected:
    // The scope makes heap_ the current heap for the test body, so values created there take their
    // blocks from it.
    Genp() : heap_(std::malloc, std::free) { scope_.emplace(&heap_); }
    ~Genp() override {
        // By now the test body's handles are gone, so a block still counted was leaked by the
        // values or the reader. The scope ends first, while the heap it refers to still exists.
        scope_.reset();
        EXPECT_EQ(0u, heap_.stats().blocks) << "blocks left in the heap";
    }
    GpVar parse(const GenpEncoder& e) { return gpParse(e.bytes.data(), static_cast<std::ptrdiff_t>(e.bytes.size())); }
    GpVar parse(const std::vector<std::uint8_t>& b) { return gpParse(b.data(), static_cast<std::ptrdiff_t>(b.size())); }
    // The single top-level value of a document.
    GpVar only(const GenpEncoder& e) {
        GpVar doc = parse(e);
        // A failed parse and a document with more or fewer than one value both give an empty
        // handle, so callers notice either through isok() or the typed read.
        if (!doc.isok() || doc.count() != 1) return GpVar();
        // The list goes away with doc when this returns; the value lives on through the returned
        // handle alone.
        return doc.at(0);
    }

    // Declared before scope_, so it is built first and destroyed last.
    GpDefaultHeap heap_;
    std::optional<GpLocalHeap> scope_;
};

// Comparing bits tells 0.0 from -0.0 and lets a NaN equal itself, which == on floats does not.
std::uint32_t floatBits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// A document that uses every kind of token once.
GenpEncoder richFixture() {
    GenpEncoder e;
    e.header();
    // The four pairs are "layers", the number 77, "blob" and "flags".
    e.dict(4).key("layers").list(2);
    // Both layers hold containers down to a dictionary inside a list, so cuts and mutations also
    // strike inside nested values.
    for (int i = 0; i < 2; ++i) e.dict(3).key("id").integer(i).key("scale").f32(1.5f).key("rows").list(1).dict(1).key("startId").u16(300);
    e.keyId(77).text("seventy-seven").key("blob").blob("\x01\x02\x03").key("flags").blob16("xy", true);
    // The ten values of the list run from the half to the 20-byte blob. The repeat counts as one
    // of them, a second true at index 3, while the pad byte counts as none.
    e.i16(-2).list(10).half(0x3C00).unorm8(255);
    e.pad().boolean(true).repeat().nil().u32(0xFFFFFFFFu).i32(-100000).u8(200).integer(-5).blob32(std::string(20, 'z'), 2, 5);
    e.end().integer(99);  // after the end byte: never read
    return e;
}

}  // namespace

TEST_F(Genp, ScalarTokensDecodeToTheirTypesAndValues) {
    // Each row is a whole document of one token without a header, high byte first: FF FE 79 60 is
    // 0xFFFE7960, which is -100000 as a signed number. Half floats follow the usual layout: 7B FF
    // has exponent 30 and mantissa 1023, so (1 + 1023/1024) x 2^15 = 65504.
    struct Case {
        std::vector<std::uint8_t> bytes;
        GpType type;
        std::int64_t integer;  // int, uint and bool
        float real;
    } cases[] = {
        {{0x00}, GP_INT, 0, 0},       {{0x7F}, GP_INT, 127, 0},          {{0xE0}, GP_INT, -32, 0},
        {{0xFF}, GP_INT, -1, 0},      {{0x88, 0x80}, GP_INT, -128, 0},   {{0x89, 0xFF}, GP_UINT, 255, 0},
        {{0x8A, 0xFF, 0xFE}, GP_INT, -2, 0},  // sign-extended like the one-byte form
        {{0x8A, 0x7F, 0xFF}, GP_INT, 32767, 0},
        {{0x8B, 0xFF, 0xFE}, GP_UINT, 65534, 0},
        {{0x8C, 0xFF, 0xFE, 0x79, 0x60}, GP_INT, -100000, 0},
        {{0x8D, 0xFF, 0xFF, 0xFF, 0xFF}, GP_UINT, 0xFFFFFFFFll, 0},
        {{0x80}, GP_NIL, 0, 0},       {{0x81}, GP_BOOL, 1, 0},           {{0x82}, GP_BOOL, 0, 0},
        {{0x8E, 0xFF}, GP_FLOAT, 0, 1.0f},    {{0x8E, 0x00}, GP_FLOAT, 0, 0.0f},
        {{0x8F, 0x3C, 0x00}, GP_FLOAT, 0, 1.0f},  {{0x8F, 0xC0, 0x00}, GP_FLOAT, 0, -2.0f},
        {{0x8F, 0x00, 0x01}, GP_FLOAT, 0, std::ldexp(1.0f, -24)},  // smallest subnormal
        {{0x8F, 0x03, 0xFF}, GP_FLOAT, 0, std::ldexp(1023.0f, -24)},
        {{0x8F, 0x7B, 0xFF}, GP_FLOAT, 0, 65504.0f},
        {{0x8F, 0x7C, 0x00}, GP_FLOAT, 0, INFINITY},
        {{0x90, 0x40, 0x60, 0x00, 0x00}, GP_FLOAT, 0, 3.5f},
    };
    for (const Case& c : cases) {
        GpVar doc = parse(c.bytes);
        ASSERT_TRUE(doc.isok()) << int(c.bytes[0]);
        ASSERT_EQ(1u, doc.count());
        GpVar v = doc.at(0);
        ASSERT_EQ(c.type, v.type()) << int(c.bytes[0]);
        // Only the column that belongs to the type is compared, so the other one is a filler 0.
        switch (c.type) {
        case GP_INT: EXPECT_EQ(c.integer, v.asInt()); break;
        case GP_UINT: EXPECT_EQ(c.integer, v.asUint()); break;
        case GP_BOOL: EXPECT_EQ(c.integer != 0, v.asBool()); break;
        case GP_FLOAT: EXPECT_EQ(floatBits(c.real), floatBits(v.asFloat())) << int(c.bytes[0]); break;
        default: break;
        }
    }
}

TEST_F(Genp, HalfPrecisionKeepsSignedZeroAndNaNMantissa) {
    GpVar negZero = only(GenpEncoder().half(0x8000));
    // 0x8000 has nothing but the sign bit set, and that bit has to move to the top of the 32-bit
    // pattern.
    EXPECT_EQ(0x80000000u, floatBits(negZero.asFloat()));
    GpVar nan = only(GenpEncoder().half(0x7E01));
    // The mantissa 0x201 moves up by 23 - 10 = 13 bits under an exponent of all ones, which gives
    // 0x7FC02000.
    EXPECT_EQ(0x7F800000u | (0x201u << 13), floatBits(nan.asFloat()));
}

TEST_F(Genp, HeaderIsOptionalAndMustBeVersionOne) {
    GpVar plain = parse(GenpEncoder().integer(5).integer(6));
    GpVar headed = parse(GenpEncoder().header().integer(5).integer(6));
    ASSERT_TRUE(plain.isok());
    ASSERT_TRUE(headed.isok());
    // The letters G, E, N and P are bytes below 0x80 and would read as four integers, so a count
    // of 2 shows that the header was taken off first.
    EXPECT_EQ(2u, headed.count());
    EXPECT_EQ(6, headed.at(1).asInt());

    plat::os::testing::DebugOutputCapture capture;
    EXPECT_FALSE(parse(GenpEncoder().header(2).integer(5)).isok());
    EXPECT_NE(std::string::npos, capture.Text().find("filever"));
    // A bare "GENP" is refused as a cut header and does not fall back to four small integers.
    EXPECT_FALSE(parse(GenpEncoder().raw("GENP", 4)).isok());  // no version byte

    // Four letters and the version byte are the least that counts as a header, so the same letters
    // with length 4 give false.
    EXPECT_TRUE(isGenp(GenpEncoder().header().bytes.data(), 5));
    EXPECT_FALSE(isGenp(GenpEncoder().header(2).bytes.data(), 5));
    EXPECT_FALSE(isGenp("GENP", 4));
    EXPECT_FALSE(isGenp(nullptr, 0));
}

TEST_F(Genp, EmptyDocumentsGiveAnEmptyList) {
    // The first document has no bytes at all, so its data pointer may be null. The last one ends
    // at once, and the 1 behind the end byte does not count.
    for (const GenpEncoder& e : {GenpEncoder(), GenpEncoder().header(), GenpEncoder().end().integer(1)}) {
        GpVar doc = parse(e);
        ASSERT_TRUE(doc.isok());
        EXPECT_TRUE(doc.isList());
        EXPECT_EQ(0u, doc.count());
    }
}

TEST_F(Genp, PaddingIsSkippedButMayNotEndTheData) {
    GpVar doc = parse(GenpEncoder().pad().pad().integer(3));
    ASSERT_TRUE(doc.isok());
    EXPECT_EQ(3, doc.at(0).asInt());
    // A pad byte calls for another token after it, even when a complete value came before.
    EXPECT_FALSE(parse(GenpEncoder().pad()).isok());
    EXPECT_FALSE(parse(GenpEncoder().integer(1).pad()).isok());
}

TEST_F(Genp, RepeatCopiesThePreviousScalarOnly) {
    // The last repeat follows another repeat, so a repeated value can itself be repeated.
    GpVar doc = parse(GenpEncoder().integer(42).repeat().text("ab").repeat().repeat());
    ASSERT_TRUE(doc.isok());
    ASSERT_EQ(5u, doc.count());
    EXPECT_EQ(42, doc.at(1).asInt());
    EXPECT_STREQ("ab", doc.at(4).asString());
    EXPECT_NE(doc.at(3).obj(), doc.at(4).obj());  // a copy, not a shared object
    // An empty container is already complete here, yet it still may not be repeated.
    EXPECT_FALSE(parse(GenpEncoder().list(0).repeat()).isok());
    EXPECT_FALSE(parse(GenpEncoder().dict(0).repeat()).isok());
    // With no value before it, repeat gives nil and is not an error.
    EXPECT_TRUE(only(GenpEncoder().repeat()).isNil());
}

TEST_F(Genp, TextsAndBlobsAreCopiedWithTheirLengthsAndFlags) {
    GpVar doc = parse(GenpEncoder().text("hello").text("").blob("abc").blob16("xy", true).blob32("12345", 3, 0x2A).blob(
        std::string(40, 'q')));
    ASSERT_TRUE(doc.isok());
    EXPECT_STREQ("hello", doc.at(0).asString());
    EXPECT_STREQ("", doc.at(1).asString());
    GpVar abc = doc.at(2);
    EXPECT_EQ(3u, abc.blobSize());
    EXPECT_EQ(0u, abc.blobFlags());
    EXPECT_EQ(0, std::memcmp("abc", abc.blobData(), 4));  // one zero byte after the bytes
    EXPECT_EQ(2u, doc.at(3).blobSize());
    EXPECT_EQ(1u, doc.at(3).blobFlags());
    // The 0x2A sits between size and flags in the same 32-bit word and must show up in neither.
    EXPECT_EQ(5u, doc.at(4).blobSize());
    EXPECT_EQ(3u, doc.at(4).blobFlags());
    EXPECT_EQ(40u, doc.at(5).blobSize());
}

TEST_F(Genp, NestedListsAndDictionariesKeyedByNameAndNumber) {
    GenpEncoder e = richFixture();
    GpVar doc = parse(e);
    ASSERT_TRUE(doc.isok());
    // The dictionary, the -2 and the list; the 99 behind the end byte is not among them.
    ASSERT_EQ(3u, doc.count());
    GpVar root = doc.at(0);
    ASSERT_TRUE(root.isDict());
    EXPECT_EQ(4u, root.count());
    GpVar layers = root.get("layers");
    ASSERT_EQ(2u, layers.count());
    EXPECT_EQ(1, layers.at(1).get("id").asInt());
    EXPECT_EQ(1.5f, layers.at(0).get("scale").asFloat());
    EXPECT_EQ(300u, layers.at(1).get("rows").at(0).get("startId").asUint());
    EXPECT_STREQ("seventy-seven", root.get(77u).asString());
    EXPECT_TRUE(root.get(GpUtil::hashName("blob")).isBlob());  // a named key is its CRC-32
    // A missing key or an index past the end gives an empty handle, so callers can probe with
    // isok(). A typed read on such a handle would stop the program.
    EXPECT_FALSE(root.get("missing").isok());
    EXPECT_FALSE(root.get(78u).isok());
    EXPECT_FALSE(layers.at(2).isok());
    EXPECT_EQ(-2, doc.at(1).asInt());
    GpVar tail = doc.at(2);
    EXPECT_EQ(10u, tail.count());
    // An unorm8 is scaled by 255, so the byte 255 reads as exactly 1.
    EXPECT_EQ(1.0f, tail.at(1).asFloat());
    EXPECT_TRUE(tail.at(3).asBool());
    EXPECT_EQ(0xFFFFFFFFu, tail.at(5).asUint());
    EXPECT_EQ(2u, tail.at(9).blobFlags());
}

TEST_F(Genp, NamesWithEqualCrcShareOneEntryAndTheLaterPairWins) {
    // These two words have the same CRC-32. Entries are found by that hash alone, so the
    // dictionary cannot tell the names apart.
    ASSERT_EQ(GpUtil::hashName("plumless"), GpUtil::hashName("buckeroo"));
    // The well-known check value of CRC-32, which pins polynomial, start value and final inversion
    // at once.
    EXPECT_EQ(0xCBF43926u, GpUtil::hashNameConst("123456789"));
    GpVar d = only(GenpEncoder().dict(2).key("plumless").integer(1).key("buckeroo").integer(2));
    ASSERT_TRUE(d.isok());
    // count() gives the entries kept, not the two pairs announced in the header.
    EXPECT_EQ(1u, d.count());
    EXPECT_EQ(2, d.get("plumless").asInt());
}

TEST_F(Genp, MalformedDataGivesAnEmptyHandleAndOneReport) {
    // The rows end inside a token, announce more than the data holds, or put a token where the
    // format wants another kind.
    const std::vector<std::pair<const char*, GenpEncoder>> cases = {
        {"unassigned tag", GenpEncoder().byte(0x91)},
        {"last unassigned tag", GenpEncoder().byte(0xA5)},
        {"truncated int16", GenpEncoder().byte(0x8A).byte(1)},
        {"truncated int32", GenpEncoder().byte(0x8C).byte(1).byte(2).byte(3)},
        {"truncated float", GenpEncoder().byte(0x90)},
        {"truncated half", GenpEncoder().byte(0x8F).byte(0)},
        {"truncated key id", GenpEncoder().dict(1).byte(0x87).byte(0)},
        {"text without terminator", GenpEncoder().byte(0xA6).raw("abc", 3)},
        {"key without terminator", GenpEncoder().dict(1).byte(0x84).raw("abc", 3)},
        {"short blob past the end", GenpEncoder().byte(0xB5).raw("ab", 2)},
        {"blob8 past the end", GenpEncoder().byte(0xAA).byte(200).raw("ab", 2)},
        {"blob32 past the end", GenpEncoder().byte(0xAC).be32(0x00FFFFFF).raw("ab", 2)},
        {"list count past the data", GenpEncoder().byte(0xA9).be32(0x00FFFFFF).integer(1)},
        {"dict count past the data", GenpEncoder().byte(0xAF).be32(0x00FFFFFF).keyId(1).integer(1)},
        {"list ends early", GenpEncoder().list(3).integer(1).integer(2)},
        {"list cut by end byte", GenpEncoder().list(2).integer(1).end().integer(2)},
        {"dict value where key belongs", GenpEncoder().dict(1).integer(1).integer(2)},
        {"dict key without value", GenpEncoder().dict(1).key("a")},
        {"dict key as value", GenpEncoder().dict(1).key("a").key("b").integer(1)},
        {"key at top level", GenpEncoder().key("a").integer(1)},
        {"key in a list", GenpEncoder().list(1).keyId(3)},
        {"repeat after list header", GenpEncoder().list(1).repeat()},
        {"wrong version", GenpEncoder().header(0).integer(1)},
    };
    for (const auto& [what, e] : cases) {
        // A new capture for each row, so the report found below belongs to this document and not
        // to an earlier one.
        plat::os::testing::DebugOutputCapture capture;
        EXPECT_FALSE(parse(e).isok()) << what;
        EXPECT_NE(std::string::npos, capture.Text().find("[genp]")) << what;
    }
}

TEST_F(Genp, NestingDeeperThanTheLimitIsRefused) {
    GenpEncoder ok;
    // These kMaxDepth - 1 lists and the top-level list around them make kMaxDepth levels, the
    // deepest nesting accepted.
    for (int i = 1; i < GpReader::kMaxDepth; ++i) ok.list(1);
    ok.integer(7);
    GpVar v = parse(ok);
    ASSERT_TRUE(v.isok());
    // One step leaves the top-level list and the other kMaxDepth - 1 pass through the written
    // lists, which ends at the 7.
    for (int i = 0; i < GpReader::kMaxDepth; ++i) v = v.at(0);
    EXPECT_EQ(7, v.asInt());

    GenpEncoder deep;
    // A reader that went one call deeper per list without a limit could exhaust the stack here; it
    // has to give up at the limit instead.
    for (int i = 0; i < 100000; ++i) deep.list(1);
    deep.integer(7);
    EXPECT_FALSE(parse(deep).isok());
}

TEST_F(Genp, EveryTruncationOfAValidDocumentIsSafe) {
    const GenpEncoder e = richFixture();
    for (std::size_t n = 0; n < e.bytes.size(); ++n) {
        // The copy holds exactly n bytes, so a sanitizer can see a read past the cut. A shorter
        // length over the full buffer would hide it.
        std::vector<std::uint8_t> cut(e.bytes.begin(), e.bytes.begin() + static_cast<std::ptrdiff_t>(n));
        GpVar doc = parse(cut);
        // Success is allowed, because a cut between two top-level values leaves a shorter document
        // that is still valid; n = 0 gives an empty list.
        if (doc.isok()) {
            EXPECT_TRUE(doc.isList());
        }
    }
    EXPECT_TRUE(parse(e).isok());
}

TEST_F(Genp, SeededRandomMutationsParseOrFailCleanly) {
    const GenpEncoder base = richFixture();
    // mt19937 yields the same numbers on every platform, so a fixed seed makes a failing round
    // repeatable.
    std::mt19937 rng(20240611);
    int parsed = 0;
    for (int round = 0; round < 4000; ++round) {
        std::vector<std::uint8_t> b = base.bytes;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < edits; ++k) {
            // at may equal the size, which insert and resize accept. The edits that touch an
            // existing byte test for it, and that also covers data already cut to nothing by an
            // earlier resize; the + 1 keeps the divisor above zero.
            const std::size_t at = rng() % (b.size() + 1);
            switch (rng() % 5) {
            case 0: if (at < b.size()) b[at] = static_cast<std::uint8_t>(rng()); break;
            case 1: if (at < b.size()) b[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8)); break;
            case 2: b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(rng())); break;
            case 3: if (at < b.size()) b.erase(b.begin() + static_cast<std::ptrdiff_t>(at)); break;
            case 4: b.resize(at); break;
            }
        }
        GpVar doc = parse(b);
        if (doc.isok()) ++parsed;
        // A mutated document may still be a valid overlay. It must be released at once, because
        // the next successful round would load over it and stop the program.
        if (GpLayoutOverlay::load(b.data(), b.size())) GpLayoutOverlay::release();
    }
    // Without one success the rounds would have exercised nothing but the failure path.
    EXPECT_GT(parsed, 0);
}

TEST_F(Genp, ValuesSharedBetweenContainersGoThroughReferences) {
    GpVar shared = GpVar::makeString("shared");
    GpVar a = GpVar::makeList();
    GpVar b = GpVar::makeList();
    GpVar d = GpVar::makeDict();
    ASSERT_TRUE(a.append(shared));
    ASSERT_TRUE(b.append(shared));
    ASSERT_TRUE(d.set("s", shared));
    ASSERT_TRUE(a.append(GpVar::makeInt(1)));
    // shared already belongs to a, so b stores a reference node in its place.
    EXPECT_EQ(GP_REF, b.obj()->_v.child->type());
    EXPECT_STREQ("shared", b.at(0).asString());
    EXPECT_STREQ("shared", d.get("s").asString());
    // at() follows the reference and hands out the shared object itself, not the node that points
    // to it.
    EXPECT_EQ(shared.obj(), b.at(0).obj());
    // Whichever container goes first, the others keep the value.
    a = GpVar();
    // From here on the containers alone keep the string alive, with no handle of the test's own.
    shared = GpVar();
    EXPECT_STREQ("shared", b.at(0).asString());
    d = GpVar();
    EXPECT_STREQ("shared", b.at(0).asString());
}

TEST_F(Genp, AValueHeldAfterItsListIsFreedCanJoinAnotherList) {
    GpVar list = GpVar::makeList();
    for (int i = 0; i < 3; ++i) list.append(GpVar::makeInt(i));
    GpVar first = list.at(0);
    list = GpVar();  // first lives on and lets go of the rest of the old chain
    GpVar other = GpVar::makeList();
    // first used to be followed by the values 1 and 2. A link left over from the old list would
    // bring them along into the new one.
    ASSERT_TRUE(other.append(first));
    EXPECT_EQ(1u, other.count());
    EXPECT_FALSE(other.at(1).isok());
}

TEST_F(Genp, ReplacingADictionaryValueKeepsTheSmallerKeys) {
    GpVar d = GpVar::makeDict();
    // In a plain search tree this order puts 10 and 40 below 30, so replacing 30 has entries on
    // both sides to carry over.
    for (std::uint32_t k : {50u, 30u, 80u, 10u, 40u, 90u}) ASSERT_TRUE(d.set(k, GpVar::makeUint(k)));
    ASSERT_TRUE(d.set(30u, GpVar::makeString("thirty")));
    EXPECT_EQ(6u, d.count());
    EXPECT_STREQ("thirty", d.get(30u).asString());
    for (std::uint32_t k : {50u, 80u, 10u, 40u, 90u}) EXPECT_EQ(k, d.get(k).asUint());
}

TEST_F(Genp, LongChainsAndDegenerateTreesAreFreedWithoutRecursion) {
    GenpEncoder e;
    // Above 65535, so the header takes the 32-bit count.
    e.list(1000000);
    for (int i = 0; i < 1000000; ++i) e.integer(i & 0x7F);
    GpVar list = parse(e);
    ASSERT_TRUE(list.isok());
    EXPECT_EQ(1000000u, list.at(0).count());
    // Freeing a million chained values by nested calls would exhaust the stack; the release has to
    // walk the chain in a loop.
    list = GpVar();
    GpVar tree = GpVar::makeDict();
    // Rising keys make an unbalanced tree grow to one side, into a chain of 3000 nodes.
    for (std::uint32_t k = 0; k < 3000; ++k) ASSERT_TRUE(tree.set(k, GpVar::makeNil()));  // every key greater
    tree = GpVar();
}

TEST_F(Genp, ScalarSettersAndFloatFlags) {
    // The second argument sets flags that are kept beside the number. setFloat replaces both, so 5
    // becomes 2 and is not merged with it.
    GpVar f = GpVar::makeFloat(1.0f, 5);
    EXPECT_EQ(5u, f.floatFlags());
    f.setFloat(2.0f, 2);
    EXPECT_EQ(2.0f, f.asFloat());
    EXPECT_EQ(2u, f.floatFlags());
    GpVar i = GpVar::makeInt(1);
    i.setInt(-9);
    EXPECT_EQ(-9, i.asInt());
}

TEST_F(Genp, ReadingAValueAsTheWrongTypeStopsTheProgram) {
    // A typed read on the wrong type ends the process with the failed check in its message; it
    // does not return a default. Each statement runs in a child process, so the test itself goes
    // on.
    EXPECT_DEATH(GpVar::makeInt(1).asString(), "\\[genp\\]assert: .*GP_STRING");
    EXPECT_DEATH(GpVar().asInt(), "\\[genp\\]assert: isok\\(\\)");
}

TEST(GpHeaps, LinearHeapAlignsBumpsRefusesWhenFullAndResetsWhenEmpty) {
    // The block is aligned to 16 only, so the 128 asked for below has to come from padding worked
    // out from the real address and not from the offset in the block.
    alignas(16) static unsigned char block[8192];
    GpLinearHeap heap(block, sizeof block);
    void* a = heap.alloc(3, GpHeap::kAlign4);
    void* b = heap.alloc(10, GpHeap::kAlign128);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(b) % 128);
    EXPECT_EQ(nullptr, heap.alloc(8192, GpHeap::kAlign4));
    // Alignment is given as a selector from 0 to 3, so 4 is refused although 8 bytes would fit.
    EXPECT_EQ(nullptr, heap.alloc(8, 4));
    EXPECT_EQ(2u, heap.blocks());
    heap.free(a);
    // Freeing one block gives no space back while another is out. The heap starts over from zero
    // when the last one is returned.
    EXPECT_NE(0u, heap.used());
    heap.free(b);
    EXPECT_EQ(0u, heap.used());
}

TEST(GpHeaps, DefaultHeapAlignsEverySelectorAndCountsBlocks) {
    GpDefaultHeap heap(std::malloc, std::free);
    std::vector<void*> blocks;
    for (std::uint32_t align = 0; align < 4; ++align) {
        void* p = heap.alloc(100, align);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(p) % GpHeap::s_alignlen[align]);
        // Writes the full size asked for, so a block that is too short shows up under a sanitizer.
        std::memset(p, 0xCD, 100);
        blocks.push_back(p);
    }
    EXPECT_EQ(4u, heap.stats().blocks);
    // Four times the 100 bytes requested; padding for alignment is not counted.
    EXPECT_EQ(400u, heap.stats().bytes);
    for (void* p : blocks) heap.free(p);
    EXPECT_EQ(0u, heap.stats().blocks);
    // Peak and total are history and stay at 4 after every block has been freed.
    EXPECT_EQ(4u, heap.stats().peakBlocks);
    EXPECT_EQ(4u, heap.stats().allocations);
    // A space that has no memory to give: the heap has to pass the null on.
    GpDefaultHeap broke([](std::size_t) -> void* { return nullptr; }, std::free);
    EXPECT_EQ(nullptr, broke.alloc(8, 0));
}

TEST(GpHeaps, LocalHeapScopesNestAndRestore) {
    GpDefaultHeap outer(std::malloc, std::free);
    GpDefaultHeap inner(std::malloc, std::free);
    // Also shows that no earlier test left a scope open.
    EXPECT_EQ(nullptr, gpGetLocalHeap());
    {
        GpLocalHeap a(&outer);
        EXPECT_EQ(&outer, gpCurrentHeap());
        {
            GpLocalHeap b(&inner);
            EXPECT_EQ(&inner, gpCurrentHeap());
        }
        EXPECT_EQ(&outer, gpCurrentHeap());
    }
    EXPECT_EQ(nullptr, gpGetLocalHeap());
    // The global heap is what gpCurrentHeap() falls back to when no scope is open.
    gpSetGlobalHeap(&outer);
    EXPECT_EQ(&outer, gpCurrentHeap());
    // outer is a local of this test, so the global pointer must be cleared before it goes away.
    gpSetGlobalHeap(nullptr);
}

TEST(GpHeaps, AScopeEndedOverAnotherHeapReportsOnceAndRestores) {
    GpDefaultHeap outer(std::malloc, std::free);
    GpDefaultHeap inner(std::malloc, std::free);
    plat::os::testing::DebugOutputCapture capture;
    {
        GpLocalHeap a(&outer);
        // An inner scope that never ends leaves its heap installed under a.
        alignas(GpLocalHeap) unsigned char leaked[sizeof(GpLocalHeap)];
        // Placement new without a destructor call keeps this scope open past the end of the block.
        new (leaked) GpLocalHeap(&inner);
        EXPECT_EQ(&inner, gpGetLocalHeap());
    }
    // a restores the heap it found when it began, which was none, whatever is installed on top of
    // it by then.
    EXPECT_EQ(nullptr, gpGetLocalHeap()) << "the previous heap, all the same";
    const std::string text = capture.Text();
    const std::string check = "getLocalHeap() == _heap";
    ASSERT_NE(std::string::npos, text.find(check)) << text;
    // The search resumes one character behind the first hit, so any further hit would be a second
    // report.
    EXPECT_EQ(std::string::npos, text.find(check, text.find(check) + 1)) << "one line: " << text;
    EXPECT_NE(std::string::npos, text.find("GpHeap.cpp(")) << "with the source position: " << text;
    {
        // A capture of its own, so the report from above is not in the text searched.
        plat::os::testing::DebugOutputCapture quiet;
        { GpLocalHeap ordered(&outer); }
        EXPECT_EQ(std::string::npos, quiet.Text().find(check)) << "scopes in order say nothing";
    }
}

TEST(GpSmallBlocks, TakesTheLowestFreeBlockAndRefusesWhenFull) {
    auto pool = std::make_unique<GpSmallBlockPool>();
    std::vector<unsigned char*> blocks;
    for (std::uint32_t i = 0; i < GpSmallBlockPool::kBlocks; ++i) {
        auto* p = static_cast<unsigned char*>(pool->alloc());
        ASSERT_NE(nullptr, p) << i;
        if (i > 0) {
            // Blocks of 12 bytes are given in address order without gaps, so all 272 form one run
            // of 3264 bytes.
            EXPECT_EQ(blocks.back() + 12, p) << "block " << i << " follows block " << i - 1;
        }
        blocks.push_back(p);
    }
    std::memset(blocks.front(), 0xEE, 12 * GpSmallBlockPool::kBlocks);  // every byte is the pool's
    EXPECT_EQ(272u, pool->used());
    // The pool's bit map runs to 288 bits but only 272 blocks stand behind it, so the last 16 bits
    // must not be taken for free ones.
    EXPECT_EQ(nullptr, pool->alloc()) << "bits 272-287 are never given";
    EXPECT_EQ(272u, pool->used());
    // 31 and 32 lie on either side of a multiple of 32, and 271 is the very last block.
    for (std::uint32_t n : {5u, 31u, 32u, 271u}) {
        EXPECT_TRUE(pool->free(blocks[n]));
        EXPECT_EQ(271u, pool->used());
        // With a single block free, the pool has to find exactly that one again.
        EXPECT_EQ(blocks[n], pool->alloc()) << "block " << n << " is the next one given";
        EXPECT_EQ(nullptr, pool->alloc());
    }
    EXPECT_TRUE(pool->free(blocks[200]));
    EXPECT_TRUE(pool->free(blocks[7]));
    EXPECT_EQ(blocks[7], pool->alloc()) << "the lowest of the free blocks first";
    EXPECT_EQ(blocks[200], pool->alloc());
    int outside = 0;
    // False means that the pointer is not the pool's and that nothing changed, which tells the
    // caller to free it elsewhere.
    EXPECT_FALSE(pool->free(&outside)) << "left to the general heap";
    EXPECT_FALSE(pool->free(blocks.back() + 12));
    EXPECT_FALSE(pool->owns(blocks.front() - 1));
    EXPECT_EQ(272u, pool->used());
}

TEST(GpSmallBlocks, TheHeapTakesSmallBlocksFromItsPoolAndTheRestFromItsSpace) {
    auto pool = std::make_unique<GpSmallBlockPool>();
    GpDefaultHeap heap(std::malloc, std::free, pool.get());
    // The pool serves at most 12 bytes at 4-byte alignment. The second request is aligned too
    // strictly and the third is one byte too large.
    void* small = heap.alloc(12, GpHeap::kAlign4);
    void* aligned = heap.alloc(12, GpHeap::kAlign16);
    void* large = heap.alloc(13, GpHeap::kAlign4);
    EXPECT_TRUE(pool->owns(small));
    EXPECT_FALSE(pool->owns(aligned));
    EXPECT_FALSE(pool->owns(large));
    // stats() leaves out blocks served by the pool, so small is not counted.
    EXPECT_EQ(2u, heap.stats().blocks);
    std::vector<void*> rest;
    // Starts at 1 because small already holds a block; 271 more fill the pool. Requests of 4 bytes
    // take a whole block too.
    for (std::uint32_t i = 1; i < GpSmallBlockPool::kBlocks; ++i) rest.push_back(heap.alloc(4, GpHeap::kAlign4));
    void* overflow = heap.alloc(4, GpHeap::kAlign4);
    ASSERT_NE(nullptr, overflow);
    EXPECT_FALSE(pool->owns(overflow)) << "a full pool sends requests on to the space";
    // The blocks come back mixed, so the heap has to sort out by address which belong to the pool.
    for (void* p : {small, aligned, large, overflow}) heap.free(p);
    for (void* p : rest) heap.free(p);
    EXPECT_EQ(0u, pool->used());
    EXPECT_EQ(0u, heap.stats().blocks);
}

TEST(GpHeaps, ParseIntoAFullHeapFailsAndGivesEveryBlockBack) {
    // 100 texts of 24 characters need at least 2400 bytes, so the 512 here run out partway through
    // the list.
    alignas(16) static unsigned char block[512];
    GpLinearHeap heap(block, sizeof block);
    GpLocalHeap scope(&heap);
    GenpEncoder e;
    e.list(100);
    for (int i = 0; i < 100; ++i) e.text("a fairly long text value");
    EXPECT_FALSE(gpParse(e.bytes.data(), static_cast<std::ptrdiff_t>(e.bytes.size())).isok());
    // What was built before the failure has to be released as well, or its blocks would still be
    // counted.
    EXPECT_EQ(0u, heap.blocks());
}

// ---- layout overlay ----

namespace {

// The flag changes one thing, the type of "id", so a refused load can be put down to that key.
GenpEncoder layoutDocument(bool idAsText) {
    GenpEncoder e;
    // The root dictionary sits inside two lists of one, which the load has to look through to find
    // it.
    e.header().list(1).list(1).dict(2).key("accuracy").f32(0.25f).key("layers").list(2);
    for (int i = 0; i < 2; ++i) {
        e.dict(5).key("id");
        if (idAsText)
            e.text("seven");
        else
            e.integer(7 + i);
        // "scale" is written as an integer and "offset" as an unsigned number; the typed readers
        // have to accept both forms.
        e.key("offset").u16(1024).key("scale").integer(2).key("inherited").boolean(i == 1);
        e.key("rows").list(1).dict(1).key("startId").integer(100);
    }
    return e;
}

}  // namespace

TEST(GpLayoutOverlayTest, LoadsADictionaryRootAndReadsTypedValues) {
    const GenpEncoder e = layoutDocument(false);
    ASSERT_TRUE(GpLayoutOverlay::load(e.bytes.data(), e.bytes.size()));
    ASSERT_TRUE(GpLayoutOverlay::loaded());
    {
        // The inner block ends the life of layers and the other handles before release() gives the
        // overlay up.
        const GpVar& root = GpLayoutOverlay::root();
        float accuracy = 0;
        EXPECT_TRUE(GpLayoutOverlay::readFloat(root, GpLayoutKey::kAccuracy, &accuracy));
        EXPECT_EQ(0.25f, accuracy);
        GpVar layers = root.get(GpLayoutKey::kLayers);
        ASSERT_EQ(2u, layers.count());
        std::int32_t id = 0, offset = 0, start = 0;
        float scale = 0;
        bool inherited = false;
        EXPECT_TRUE(GpLayoutOverlay::readInt(layers.at(1), GpLayoutKey::kId, &id));
        EXPECT_TRUE(GpLayoutOverlay::readInt(layers.at(1), GpLayoutKey::kOffset, &offset));
        EXPECT_TRUE(GpLayoutOverlay::readFloat(layers.at(1), GpLayoutKey::kScale, &scale));
        EXPECT_TRUE(GpLayoutOverlay::readBool(layers.at(1), GpLayoutKey::kInherited, &inherited));
        EXPECT_TRUE(GpLayoutOverlay::readInt(layers.at(1).get(GpLayoutKey::kRows).at(0), GpLayoutKey::kStartId, &start));
        // The second layer has id 7 + 1.
        EXPECT_EQ(8, id);
        EXPECT_EQ(1024, offset);
        EXPECT_EQ(2.0f, scale);
        EXPECT_TRUE(inherited);
        EXPECT_EQ(100, start);
        // No layer has a "format" key, and the reader reports that by returning false.
        EXPECT_FALSE(GpLayoutOverlay::readInt(layers.at(0), GpLayoutKey::kFormat, &id));
    }
    GpLayoutOverlay::release();
    EXPECT_FALSE(GpLayoutOverlay::loaded());
}

TEST(GpLayoutOverlayTest, WrongTypesOrShapesLeaveNoOverlay) {
    plat::os::testing::DebugOutputCapture capture;
    const GenpEncoder wrongType = layoutDocument(true);
    EXPECT_FALSE(GpLayoutOverlay::load(wrongType.bytes.data(), wrongType.bytes.size()));
    // The report names the offending key in quotes.
    EXPECT_NE(std::string::npos, capture.Text().find("\"id\""));
    const GenpEncoder cases[] = {
        GenpEncoder().dict(1).key("layers").integer(3),                  // layers not a list
        GenpEncoder().dict(1).key("layers").list(1).integer(3),          // a layer that is no dict
        GenpEncoder().dict(1).key("other").integer(1),                   // no layers at all
        GenpEncoder().dict(1).key("layers").list(0).dict(0),             // two top-level values
        GenpEncoder().list(1).integer(1),                                // no dictionary root
        GenpEncoder().dict(2).key("layers").list(0).key("accuracy").text("high"),
        GenpEncoder().byte(0x91),                                        // malformed
    };
    // Each document breaks the expected shape in its own way. A refused load must leave nothing
    // loaded, so no release is needed between the rows.
    for (const GenpEncoder& e : cases) {
        EXPECT_FALSE(GpLayoutOverlay::load(e.bytes.data(), e.bytes.size()));
        EXPECT_FALSE(GpLayoutOverlay::loaded());
    }
    // An empty "layers" list is enough, and "accuracy" may be left out.
    const GenpEncoder ok = GenpEncoder().dict(1).key("layers").list(0);
    EXPECT_TRUE(GpLayoutOverlay::load(ok.bytes.data(), ok.bytes.size()));
    GpLayoutOverlay::release();
}

TEST(GpLayoutOverlayDeathTest, LoadingOverALoadedOverlayStopsTheProgram) {
    const GenpEncoder e = layoutDocument(false);
    // Both loads happen in the child process, so the parent holds no overlay and has none to
    // release.
    EXPECT_DEATH(
        {
            GpLayoutOverlay::load(e.bytes.data(), e.bytes.size());
            GpLayoutOverlay::load(e.bytes.data(), e.bytes.size());
        },
        "\\[genp\\]assert");
}

// The map layer's eleven key hashes are the CRC-32 of their names: the reader's own CRC (one
// body for the constants and the run-time hash) against zlib's.
TEST(GenpLayoutKeys, EachKeyIsTheCrc32OfItsName) {
    struct Case {
        std::uint32_t key;
        const char* name;
    } cases[] = {
        {GpLayoutKey::kAccuracy, "accuracy"}, {GpLayoutKey::kLayers, "layers"},   {GpLayoutKey::kId, "id"},
        {GpLayoutKey::kOffset, "offset"},     {GpLayoutKey::kSize, "size"},       {GpLayoutKey::kScale, "scale"},
        {GpLayoutKey::kFormat, "format"},     {GpLayoutKey::kInherited, "inherited"},
        {GpLayoutKey::kRows, "rows"},         {GpLayoutKey::kColumns, "columns"}, {GpLayoutKey::kStartId, "startId"},
    };
    // A literal pins one key on its own, whatever the two hash functions below agree on.
    EXPECT_EQ(0xBF396750u, GpLayoutKey::kId);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The length leaves out the closing zero, since a key's hash covers the letters of the
        // name alone.
        const auto oracle = static_cast<std::uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(c.name), static_cast<uInt>(std::strlen(c.name))));
        EXPECT_EQ(oracle, c.key);
        // Names in a document are hashed at run time, so a key constant finds its entry only if
        // both ways give the same number.
        EXPECT_EQ(GpUtil::hashName(c.name), c.key);
    }
}
