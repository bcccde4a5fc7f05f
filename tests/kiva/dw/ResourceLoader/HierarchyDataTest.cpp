/*
 * Builds skeleton binaries in memory, loads them and checks what the container reads back, or the
 * reason given for refusing them. Sample describes a skeleton, the writer turns it into bytes in
 * either byte order, and LoadSkeletonBinary checks those bytes, converts big-endian ones in place
 * and fills a HierarchyDataContainer. The node getters answer for the container's selected node,
 * so a test selects a node before it reads one. Because loading can rewrite the buffer, tests that
 * compare bytes copy them first, and the damage cases write a new binary each time.
 */
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/ResourceLoader/HierarchyData.h>

#include <cstring>
#include <string>
#include <vector>

#include <writers/SkeletonWriter.h>

namespace RL = Varn::Kiva::Engine::Dw::ResourceLoader;
using skltest::F;
using skltest::I;
using skltest::U;

namespace {

// Three joints with every kind of field set, and operator tables that use both unconverted
// byte quads (the kind-5 flags and the kind-3 curve clamps).
skltest::Skeleton Sample(std::uint32_t version, bool big) {
    // The record sizes built here are relied on further down: one 80-byte input, operators of 80
    // and 48 bytes, drivers of 48 and 64 bytes. The damage cases also poke fields at fixed offsets
    // inside these records, so a change of layout or order here has to be carried over to them.
    skltest::Skeleton s = skltest::Chain(3);
    s.version = version;
    s.bigEndian = big;
    s.nodes[1].second = "j1_b";
    // 0x1B sets bits 0, 1, 3 and 4, which makes the three flag getters and HasNodeQuaternion true
    // for this joint.
    s.nodes[1].flags = 0x1B;
    s.nodes[1].rotation[0] = 0.25f;
    s.nodes[1].rotation[3] = 0.75f;
    s.nodes[2].scale[1] = 3.0f;
    s.nodes[2].value = 0x3FFFF;
    s.nodes[2].jointId = 7;
    s.nodes[2].word80 = 1;
    const float z[4] = {0, 0, 0, 0}, id[4] = {0, 0, 0, 1}, x[4] = {1, 0, 0, 0}, y[4] = {0, 1, 0, 0};
    s.inputs.push_back(skltest::Input(2, -1, 0.0f, 0, z, id, x, y));
    // A blend onto joint 2. Its source count is at byte 36, and its one source fills bytes 48 to
    // 80, with the source joint at byte 64 and then 1.0. Each further source would add 32 bytes.
    skltest::Record blend = skltest::OperatorHeader(5, 5, 2);
    skltest::Vec(blend, 0, 0, 0, 0);
    blend.push_back(skltest::Bytes(1, 0));
    blend.push_back(U(1));
    skltest::PadTo(blend, 48);
    skltest::Vec(blend, 0, 0, 0, 0);
    blend.push_back(I(0));
    blend.push_back(F(1.0f));
    skltest::PadTo(blend, 80);
    s.operators.push_back(blend);
    // A scale of joint 1. The -1 at byte 32 is the reference joint and means none; a joint index
    // there has to be below the node count.
    skltest::Record scale = skltest::OperatorHeader(6, 1, 1);
    skltest::Vec(scale, 1, 2, 3, 1);
    scale.push_back(I(-1));
    skltest::PadTo(scale, 48);
    s.operators.push_back(scale);
    // Curve kind 3 has no key list: a 16-byte header, five floats, two words and one byte quad
    // make exactly 48 bytes, so no padding is needed.
    skltest::Record curve = skltest::Driver(0, 4, 6, 10, 3);
    for (float v : {2.0f, 1.0f, 0.0f, -1.0f, 3.0f}) curve.push_back(F(v));
    curve.push_back(U(0));
    curve.push_back(U(0));
    curve.push_back(skltest::Bytes(0, 1));
    s.drivers.push_back(curve);
    // Curve kind 1 has a key list. The key count of 1 is at byte 20 and the single key takes bytes
    // 32 to 64.
    skltest::Record keys = skltest::Driver(0, 3, 6, 11, 1);
    keys.push_back(U(0));
    keys.push_back(U(1));
    skltest::PadTo(keys, 32);
    keys.push_back(F(0));
    keys.push_back(F(0));
    skltest::PadTo(keys, 64);
    s.drivers.push_back(keys);
    return s;
}

// Every slot of every node, as text, for comparing two containers.
std::string Describe(RL::HierarchyDataContainer& c) {
    std::string out;
    for (int i = 0; i < c.GetNodeCount(); ++i) {
        // Moves the container's selection, which is why the parameter is not const; the last node
        // stays selected afterwards.
        EXPECT_TRUE(c.SelectNodeByIndex(i));
        out += std::string(c.GetNodeName()) + "|" + c.GetNodeSecondName() + "|" + c.GetNodeTypeName() + "|";
        // Arrays are sampled at one element each: element 3 of the rotation, which has no getter
        // of its own here, and element 5 of the matrix and of the block.
        for (float v : {c.GetNodeTranslationX(), c.GetNodeTranslationY(), c.GetNodeTranslationZ(), c.GetNodeRotationX(),
                        c.GetNodeRotationY(), c.GetNodeRotationZ(), c.GetNodeRotation()[3], c.GetNodeScaleX(),
                        c.GetNodeScaleY(), c.GetNodeScaleZ(), c.GetNodeScalar(), c.GetNodeMatrix()[5]})
            out += std::to_string(v) + ",";
        for (std::uint32_t v : {c.GetNodeValue(), std::uint32_t(c.GetNodeParent()), c.GetNodeWord60(), c.GetNodeWord64(),
                                c.GetNodeWord68(), c.GetNodeJointId(), c.GetNodeBlock()[5]})
            out += std::to_string(v) + ",";
        for (bool b : {c.GetNodeFlag0(), c.GetNodeFlag3(), c.GetNodeFlag4(), c.GetNodeFlag4Again(), c.IsNodeRoot(),
                       c.HasNodeQuaternion(), c.IsNodeWord80One()})
            out += b ? "1" : "0";
        out += "\n";
    }
    return out;
}

TEST(HierarchyData, LittleEndian7000LoadsWithoutConversionAndHasNoExtraSection) {
    std::vector<unsigned char> bin = skltest::Write(Sample(7000, false));
    // Taken before the load, so that a conversion of a file already in the right order would show
    // as a difference.
    const std::vector<unsigned char> before = bin;
    RL::HierarchyDataContainer c;
    const char* why = nullptr;
    ASSERT_TRUE(RL::LoadSkeletonBinary(bin.data(), bin.size(), &c, &why)) << why;
    EXPECT_EQ(before, bin);
    // Sample always adds inputs and operators, but a version 7000 file has no section for them, so
    // the pointers are null and the counts below are 0.
    EXPECT_EQ(nullptr, c.GetExtraHeader());
    EXPECT_EQ(nullptr, c.GetOperatorRecords());
    EXPECT_STREQ("RefMemory", c.GetContainerName());
    ASSERT_EQ(3, c.GetNodeCount());
    ASSERT_TRUE(c.SelectNodeByName("j1"));
    EXPECT_STREQ("j1_b", c.GetNodeSecondName());
    EXPECT_STREQ("NullNode", c.GetNodeTypeName());
    EXPECT_EQ(0, c.GetNodeParent());
    EXPECT_TRUE(c.GetNodeFlag0() && c.GetNodeFlag3() && c.GetNodeFlag4() && c.HasNodeQuaternion());
    EXPECT_FLOAT_EQ(0.75f, c.GetNodeRotation()[3]);
    ASSERT_TRUE(c.SelectNodeByIndex(2));
    EXPECT_EQ(0x3FFFFu, c.GetNodeValue());
    EXPECT_EQ(7u, c.GetNodeJointId());
    EXPECT_TRUE(c.IsNodeWord80One());
    EXPECT_FLOAT_EQ(3.0f, c.GetNodeScaleY());
    // 152 plus five words of 4 bytes is 172, the offset of the last word in a 176-byte node
    // record.
    EXPECT_EQ(152u + 20u, c.GetNodeBlock()[5]);
    // The 9s show that the call really writes its zeros and does not leave the outputs alone.
    std::uint32_t nodes = 0, names = 0, inputs = 9, operators = 9;
    EXPECT_TRUE(RL::GetSkeletonCounts(bin.data(), bin.size(), &nodes, &names));
    EXPECT_EQ(3u, nodes);
    // Equal strings are stored once: the empty second name serves j0 and j2, and NullNode serves
    // j1 and j2.
    EXPECT_EQ(7u, names);  // j0 "" JointRootNode j1 j1_b NullNode j2
    EXPECT_TRUE(RL::GetSkeletonExtraCounts(bin.data(), bin.size(), &inputs, &operators));
    EXPECT_EQ(0u, inputs);
    EXPECT_EQ(0u, operators);
}

TEST(HierarchyData, BigEndianTwinConvertsOnceToTheLittleEndianBytes) {
    for (std::uint32_t version : {7000u, 7001u}) {
        SCOPED_TRACE(version);
        std::vector<unsigned char> little = skltest::Write(Sample(version, false));
        std::vector<unsigned char> big = skltest::Write(Sample(version, true));
        ASSERT_NE(little, big);
        std::uint32_t inputs = 0, operators = 0;
        // Asked before the load, while the bytes are still big-endian, so the count function has
        // to honour the file's byte order itself.
        EXPECT_TRUE(RL::GetSkeletonExtraCounts(big.data(), big.size(), &inputs, &operators));
        EXPECT_EQ(version > 7000 ? 1u : 0u, inputs);
        EXPECT_EQ(version > 7000 ? 2u : 0u, operators);
        RL::HierarchyDataContainer a, b;
        ASSERT_TRUE(RL::LoadSkeletonBinary(little.data(), little.size(), &a, nullptr));
        ASSERT_TRUE(RL::LoadSkeletonBinary(big.data(), big.size(), &b, nullptr));
        // The load clears the byte-order mark at byte 12. Without that the second load below would
        // swap the fields back to big-endian.
        EXPECT_EQ(0, big[12]);
        EXPECT_EQ(little, big);  // every field, the byte quads included, lands where the reader wants it
        EXPECT_EQ(Describe(a), Describe(b));
        const std::vector<unsigned char> once = big;
        ASSERT_TRUE(RL::LoadSkeletonBinary(big.data(), big.size(), &b, nullptr));
        EXPECT_EQ(once, big);  // not converted again
        if (version > 7000) {
            ASSERT_NE(nullptr, b.GetExtraHeader());
            // The section is laid out end to end: a 16-byte header, one input of 80 bytes, then
            // the operators of 80 and 48 bytes. A wrong record size would shift every pointer
            // after it.
            EXPECT_EQ(b.GetExtraHeader() + 16, b.GetInputRecords());
            EXPECT_EQ(b.GetInputRecords() + 80, b.GetOperatorRecords());
            EXPECT_EQ(b.GetOperatorRecords() + 80 + 48, b.GetOperatorEnd());
            EXPECT_EQ(80u + 48u, b.GetLayout().operatorBytes);
            EXPECT_EQ(48u + 64u, b.GetLayout().driverBytes);
        }
    }
}

TEST(HierarchyData, SelectionOutsideTheNodesKeepsTheSelection) {
    std::vector<unsigned char> bin = skltest::Write(Sample(7000, false));
    RL::HierarchyDataContainer c;
    ASSERT_TRUE(RL::LoadSkeletonBinary(bin.data(), bin.size(), &c, nullptr));
    ASSERT_TRUE(c.SelectNodeByIndex(1));
    // With three nodes the valid indices are 0 to 2, so 3 and -1 are the nearest ones outside.
    // Each failed call must leave j1 selected, as the last line checks.
    EXPECT_FALSE(c.SelectNodeByIndex(3));
    EXPECT_FALSE(c.SelectNodeByIndex(-1));
    EXPECT_FALSE(c.SelectNodeByName("absent"));
    EXPECT_FALSE(c.SelectNodeByName("j"));  // a prefix is not the name
    EXPECT_FALSE(c.SelectNodeByName(nullptr));
    EXPECT_STREQ("j1", c.GetNodeName());
}

// The limit is tried from both sides: 512 characters load whole, 513 are refused. The name after
// the long one shows that reading resumes right behind its terminator.
TEST(HierarchyData, NamesOfUpTo512CharactersAreReadWhole) {
    skltest::Skeleton s = skltest::Chain(2);
    s.nodes[0].name = std::string(512, 'a');
    std::vector<unsigned char> bin = skltest::Write(s);
    RL::HierarchyDataContainer c;
    ASSERT_TRUE(RL::LoadSkeletonBinary(bin.data(), bin.size(), &c, nullptr));
    ASSERT_TRUE(c.SelectNodeByIndex(0));
    EXPECT_EQ(std::string(512, 'a'), c.GetNodeName());
    EXPECT_STREQ("", c.GetNodeSecondName());  // the name index after it
    ASSERT_TRUE(c.SelectNodeByIndex(1));
    EXPECT_STREQ("j1", c.GetNodeName());
    EXPECT_EQ(512u + 2 + 2 + 2, c.GetNameBytes());

    s.nodes[0].name = std::string(513, 'a');
    bin = skltest::Write(s);
    const char* why = nullptr;
    EXPECT_FALSE(RL::LoadSkeletonBinary(bin.data(), bin.size(), &c, &why));
    EXPECT_STREQ("a name runs past the end or past 512 characters", why);
}

// Hand-made defects, each in both byte orders: refused, named, and the bytes left as they were.
TEST(HierarchyData, DamagedBinariesAreRefusedUntouched) {
    using Damage = void (*)(std::vector<unsigned char>&, const skltest::Offsets&, bool);
    // Each case changes one thing in a good binary and names the exact reason expected, so the
    // order of the loader's checks matters where a defect could break several rules. The lambdas
    // capture nothing, which lets them convert to the plain function pointer. Poke32 writes in the
    // file's own byte order. The name block's offset counts from the first node record, hence 0 to
    // land on the nodes and drivers - nodes to land on the drivers. 0x08000000 blend sources of 32
    // bytes are 2^32 bytes, which would wrap to 0 in 32-bit arithmetic.
    const struct {
        const char* name;
        Damage damage;
        const char* why;
    } cases[] = {
        {"truncated header", [](auto& b, auto&, bool) { b.resize(40); }, "truncated header"},
        {"magic", [](auto& b, auto&, bool) { b[3] = 'X'; }, "wrong magic"},
        {"version", [](auto& b, auto&, bool big) { skltest::Poke32(b, 8, 6999, big); }, "version below 7000"},
        {"E = 0", [](auto& b, auto&, bool big) { skltest::Poke32(b, 48, 0, big); }, "no section entries"},
        {"E huge", [](auto& b, auto&, bool big) { skltest::Poke32(b, 48, 0x10000000, big); }, "section entries past the end"},
        {"node size not 176 n", [](auto& b, auto&, bool big) { skltest::Poke32(b, 72, 175, big); },
         "node size not a multiple of 176"},
        {"node size past the end", [](auto& b, auto&, bool big) { skltest::Poke32(b, 72, 176 * 1000, big); },
         "node records past the end"},
        {"name block past the end", [](auto& b, auto&, bool big) { skltest::Poke32(b, 52, 0x7FFFFFF0, big); },
         "name block past the end"},
        {"name block over the node records", [](auto& b, auto&, bool big) { skltest::Poke32(b, 52, 0, big); },
         "the name block overlaps the records"},
        {"name block over the driver records",
         [](auto& b, auto& at, bool big) { skltest::Poke32(b, 52, at.drivers - at.nodes, big); },
         "the name block overlaps the records"},
        {"name count too large", [](auto& b, auto&, bool big) { skltest::Poke32(b, 56, 5000, big); },
         "a name runs past the end or past 512 characters"},
        {"name index past the count",
         [](auto& b, auto& at, bool big) { skltest::Poke32(b, at.nodes + 176 + 4, 99, big); },
         "a node's name index past the name count"},
        {"parent equal to own index", [](auto& b, auto& at, bool big) { skltest::Poke32(b, at.nodes + 176 + 56, 1, big); },
         "a parent index not below its node"},
        {"parent below -1", [](auto& b, auto& at, bool big) { skltest::Poke32(b, at.nodes + 56, -2, big); },
         "a parent index not below its node"},
        {"operator count too large", [](auto& b, auto& at, bool big) { skltest::Poke32(b, at.extra + 4, 3, big); },
         "an operator kind above 7"},  // the third record is read from the first driver
        {"operator sources past the end",
         [](auto& b, auto& at, bool big) { skltest::Poke32(b, at.operators + 36, 0x08000000, big); },
         "an operator record runs past the end"},
        {"operator kind 8", [](auto& b, auto& at, bool big) { skltest::Poke32(b, at.operators + 80 + 4, 8, big); },
         "an operator kind above 7"},
        {"curve kind 4", [](auto& b, auto& at, bool big) { skltest::Poke32(b, at.drivers + 8, 4, big); },
         "a driver curve kind above 3"},
        {"key count past the end",
         [](auto& b, auto& at, bool big) { skltest::Poke32(b, at.drivers + 48 + 20, 1000, big); },
         "a driver record runs past the end"},
        {"target joint past n", [](auto& b, auto& at, bool big) { skltest::Poke32(b, at.operators + 80 + 8, 3, big); },
         "an operator's target joint is not a joint"},
        {"source joint past n", [](auto& b, auto& at, bool big) { skltest::Poke32(b, at.operators + 64, 3, big); },
         "a blend source joint is not a joint"},
        {"reference joint past n",
         [](auto& b, auto& at, bool big) { skltest::Poke32(b, at.operators + 80 + 32, 9, big); },
         "an operator's joint is not a joint"},
        {"input joint past n", [](auto& b, auto& at, bool big) { skltest::Poke32(b, at.extra + 16 + 12, 3, big); },
         "an operator input's joint is not a joint"},
        {"inputs past the end", [](auto& b, auto& at, bool big) { skltest::Poke32(b, at.extra, 0x01000000, big); },
         "operator inputs past the end"},
        {"driver input past the inputs",
         [](auto& b, auto& at, bool big) {
             // The input index is a 16-bit field at the start of the driver, so its low byte is
             // byte 0 in a little-endian file and byte 1 in a big-endian one. The index becomes 1,
             // and with a single input only 0 is valid.
             b[at.drivers + (big ? 1 : 0)] = 1;
         },
         "a driver's input index is not an input"},
    };
    for (bool big : {false, true}) {
        const skltest::Skeleton s = Sample(7001, big);
        // The offsets belong to the undamaged skeleton and serve all cases of this byte order,
        // since each case starts from a newly written binary.
        const skltest::Offsets at = skltest::Locate(s);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (big ? " big" : " little"));
            std::vector<unsigned char> bin = skltest::Write(s);
            c.damage(bin, at, big);
            // Copied after the damage, so the comparison below sees only what the loader changed.
            const std::vector<unsigned char> before = bin;
            RL::HierarchyDataContainer container;
            const char* why = nullptr;
            EXPECT_FALSE(RL::LoadSkeletonBinary(bin.data(), bin.size(), &container, &why));
            EXPECT_STREQ(c.why, why);
            // For big-endian input this means a refused file is not left partly swapped, even when
            // the defect is in the drivers at the far end.
            EXPECT_EQ(before, bin);
            EXPECT_EQ(0, container.GetNodeCount());
            std::uint32_t nodes = 1, names = 1;
            // The count function refuses the same files, including those whose header and nodes
            // are sound and whose defect is in an operator or driver record.
            EXPECT_FALSE(RL::GetSkeletonCounts(bin.data(), bin.size(), &nodes, &names));
        }
    }
}

TEST(HierarchyData, OversizedOperatorTablesAreRefused) {
    skltest::Skeleton s = skltest::Chain(2);
    // Operators are written for versions above 7000, so the version has to be raised for the table
    // to exist at all.
    s.version = 7001;
    // 2,048 scale operators of 32 bytes... of 48 bytes reach 98,304 bytes.
    for (int i = 0; i < 1366; ++i) {
        // Each record is 48 bytes, so 1,366 of them take 65,568 bytes, the first count to reach
        // 65,536. Target joint 1 exists in a chain of two and the reference joint is -1, which
        // leaves the table's size as the reason to refuse.
        skltest::Record r = skltest::OperatorHeader(i, 1, 1);
        skltest::PadTo(r, 32);
        r.push_back(I(-1));
        skltest::PadTo(r, 48);
        s.operators.push_back(r);
    }
    std::vector<unsigned char> bin = skltest::Write(s);
    const char* why = nullptr;
    // No container is passed: the loader still runs its checks and reports the result.
    EXPECT_FALSE(RL::LoadSkeletonBinary(bin.data(), bin.size(), nullptr, &why));
    EXPECT_STREQ("operator records of 65,536 bytes or more", why);
    // Dropping a single record gives 1,365 * 48 = 65,520, just below the limit, so the two loads
    // pin the boundary to within one record.
    s.operators.resize(1365);  // 65,520 bytes
    bin = skltest::Write(s);
    EXPECT_TRUE(RL::LoadSkeletonBinary(bin.data(), bin.size(), nullptr, &why)) << why;
}

}  // namespace
