/*
 * Checks the play log's parameters: a table that finds or adds a node by the hash of its name, the
 * typed value a node holds, and the functions that append such a value to a text buffer. A node's
 * type follows from the setter last used, or from the first count on an unused node, and it
 * decides how the value is printed and how counting changes it. The append functions continue at
 * the end of the text already in the buffer, so the buffer must hold a terminated string
 * beforehand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <util/lib_gf/NameHash.h>
#include <util/lib_gf/PlayLog.h>

using Gf::PlayLogParamHashNode;

TEST(PlayLogTable, FindOrAddReturnsOneNodePerNameHash) {
    PlayLogParamTable table;
    PlayLogParamHashNode& styleChange = table.findOrAdd("battle.styleChange");
    styleChange.setInt(3);
    EXPECT_EQ(&styleChange, &table.findOrAdd("battle.styleChange"));
    EXPECT_NE(&styleChange, &table.findOrAdd("fld.enc.attack"));
    EXPECT_EQ(2u, table.count());
    EXPECT_EQ(Gf::hashString("battle.styleChange"), styleChange.getHash());
    EXPECT_EQ(nullptr, table.find("never.counted"));
    // Adding many more names must not lose the first node or its value, which is read back by name
    // below.
    for (int i = 0; i < 500; ++i) table.findOrAdd(("n" + std::to_string(i)).c_str());
    EXPECT_EQ(3, table.find("battle.styleChange")->getInt());
    table.clear();
    EXPECT_EQ(0u, table.count());
}

TEST(PlayLogTable, NamesWithEqualHashesShareOneParameter) {
    // "ab" and "c`" hash the same: the table keys only the hash.
    ASSERT_EQ(Gf::hashString("ab"), Gf::hashString("c`"));
    PlayLogParamTable table;
    table.findOrAdd("ab").setInt(11);
    EXPECT_EQ(11, table.findOrAdd("c`").getInt());
    EXPECT_EQ(1u, table.count());
}

TEST(PlayLogNode, NewNodeIsUntypedZeroAndNamelessNodeHashesTheEmptyText) {
    const PlayLogParamHashNode node(nullptr);
    EXPECT_EQ(0u, node.type());
    EXPECT_EQ(0, node.getInt());
    EXPECT_EQ(Gf::HashTable[0], node.getHash());
    EXPECT_FALSE(node.isEqual(nullptr));
}

TEST(PlayLogValueText, FormatsByType) {
    PlayLogParamHashNode node("x");
    // The lambdas capture nothing, so they convert to plain function pointers and the table can
    // hold the setter calls themselves.
    struct Case {
        void (*set)(PlayLogParamHashNode&);
        const char* expected;
    } cases[] = {
        {[](PlayLogParamHashNode& n) { n.setInt(-17); }, "-17"},
        {[](PlayLogParamHashNode& n) { n.setInt(5, PlayLogParamHashNode::kTypeInt2); }, "5"},
        {[](PlayLogParamHashNode& n) { n.setFloat(0.5f); }, "0.500000"},
        {[](PlayLogParamHashNode& n) { n.setUint64(5000000000ull); }, "5000000000"},
        {[](PlayLogParamHashNode& n) { n.setUint64(18446744073709551615ull); }, "18446744073709551615"},
        {[](PlayLogParamHashNode& n) {
             // The four numbers are joined without a separator, six decimals each: 1.000000,
             // -2.000000, 0.250000, 0.000000. The only dash in the result is the minus sign of the
             // second.
             const float v[4] = {1.0f, -2.0f, 0.25f, 0.0f};
             n.setFloat4(v);
         },
         "1.000000-2.0000000.2500000.000000"},
    };
    for (const Case& c : cases) {
        // One node serves all cases, so each setter must replace both the type and the value left
        // by the case before.
        c.set(node);
        char text[64] = "";
        EXPECT_GT(Gf::appendPlayLogValueText(text, sizeof text, &node), 0);
        EXPECT_STREQ(c.expected, text);
    }
    // A null node is written as a zero.
    char text[16] = "";
    Gf::appendPlayLogValueText(text, sizeof text, nullptr);
    EXPECT_STREQ("0", text);
}

TEST(PlayLogValueText, AppendsPrefixAndNumberWithinTheBuffer) {
    char text[16] = "hp=";
    // The result is the number of characters added, prefix included: "n:42" makes 4, not the new
    // total of 7.
    EXPECT_EQ(4, Gf::appendIntText(text, sizeof text, "n:", 42));
    EXPECT_STREQ("hp=n:42", text);
    EXPECT_EQ(3, Gf::appendUint64Text(text, sizeof text, nullptr, 123));
    EXPECT_STREQ("hp=n:42123", text);
    // Five bytes are left: the float does not fit, what fits stays and the text stays terminated.
    EXPECT_EQ(-1, Gf::appendFloatText(text, sizeof text, "/", 1.5f));
    EXPECT_STREQ("hp=n:42123/1.50", text);
    // The text now has 15 characters plus its terminator, so not even one digit fits.
    EXPECT_EQ(-1, Gf::appendIntText(text, sizeof text, nullptr, 1));
}

TEST(PlayLogNode, CountingStartsAnUnusedNodeAsAZeroIntegerAndGrowsEachTypeInItsOwnWay) {
    PlayLogParamHashNode fresh("battle.count");
    // add returns the node, so calls can be chained: 0 + 5 - 2 = 3.
    fresh.add(5).add(-2);
    EXPECT_EQ(PlayLogParamHashNode::kTypeInt, fresh.type());
    EXPECT_EQ(3, fresh.getInt());
    PlayLogParamHashNode once("battle.once");
    once.addOne().addOne();
    EXPECT_EQ(PlayLogParamHashNode::kTypeInt, once.type());
    EXPECT_EQ(2, once.getInt());

    PlayLogParamHashNode asFloat("f"), asWide("w"), asPair("p"), asFour("v");
    asFloat.setFloat(1.5f);
    asWide.setUint64(0xffffffffull);
    asPair.setInt(7, PlayLogParamHashNode::kTypeInt2);
    const float four[4] = {1, 2, 3, 4};
    asFour.setFloat4(four);
    asFloat.addOne();
    asWide.addOne();
    asPair.addOne();
    asFour.addOne();
    EXPECT_FLOAT_EQ(2.5f, asFloat.getFloat());
    EXPECT_EQ(0x100000000ull, asWide.getUint64());  // no 32-bit wrap
    EXPECT_EQ(8, asPair.getInt());
    // Counting keeps the second integer type instead of turning it into the plain one.
    EXPECT_EQ(PlayLogParamHashNode::kTypeInt2, asPair.type());
    // Counting leaves a four-float value alone: the first and last components are still 1 and 4.
    EXPECT_FLOAT_EQ(1.0f, asFour.getFloat(0));
    EXPECT_FLOAT_EQ(4.0f, asFour.getFloat(3));
}
