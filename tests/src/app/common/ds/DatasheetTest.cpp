/*
 * Builds table packages in memory from a small text form and checks how they are mapped, converted
 * and read back. Descriptors are first laid out as bit fields; a package is then mapped by
 * DatasheetBody against a schema, and records are read through those layouts, with texts resolved
 * by the body that holds them. Sheets with another version are converted field by field when the
 * schema has descriptors. The last part puts sheets into the shared DatasheetManager, which each
 * test using it creates first and destroys at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include "KvqWriter.h"

using namespace vireo::ds;

namespace {
using Bytes = std::vector<std::uint8_t>;

// Parses the text and writes the package. A failure is recorded with the writer's message but does
// not stop the caller, which goes on with whatever bytes were produced.
Bytes sheetBytes(const std::string& text, bool older = false) {
    vireo::pack::KvqSheet sheet;
    std::string error;
    EXPECT_TRUE(vireo::pack::parseKvqText(text, &sheet, &error)) << error;
    Bytes out;
    EXPECT_TRUE(vireo::pack::buildKvq(sheet, older, &out, &error)) << error;
    return out;
}

// A package copy from new[], as loaders hand them over.
std::uint8_t* owned(const Bytes& b) {
    // Goes with a false caller-owned flag in map() and addSheet(), which hands the array over to
    // them. Tests that pass a vector's own data set the flag to true and keep the vector alive
    // while the body is in use.
    std::uint8_t* p = new std::uint8_t[b.size()];
    std::memcpy(p, b.data(), b.size());
    return p;
}

float asFloat(std::uint32_t bits) {
    float f;
    // Copies the bits, since reading an integer through a float pointer would be undefined
    // behaviour.
    std::memcpy(&f, &bits, 4);
    return f;
}

FieldLayout field(const char* const* descriptors, std::uint32_t count, std::uint32_t index) {
    std::vector<FieldLayout> out(count);
    // The whole list is parsed even for one field, because a field's word and bit depend on the
    // fields before it. The index must be below count.
    parseFieldLayouts(descriptors, count, out.data());
    return out[index];
}

// "second" is written before "first" so that a test can see the rows being sorted by name.
const char kVireo[] =
    "sheet r_vireo\n"
    "title Vireo constants\n"
    "field fVal\nfield iVal1\nfield sResourceName\nfield fPosX\nfield fPosY\nfield fPosZ\n"
    "row second 2.5 -7 \"chr/c002\" 1 2 3\n"
    "row first 0.5 41 chr/c001 4 5 6\n";

void debugLogOn() {
    vireo::initDebugLog();
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
}
}  // namespace

// A field continues in the current 32-bit word if it fits there and otherwise starts the next one.
// Size and MemorySizeLimit use 4 + 24 = 28 bits of word 3; 30 more do not fit, so A opens word 4,
// and B's 5 bits after those 30 open word 5.
TEST(FieldLayouts, FieldsPackIntoWordsByTheLayoutRule) {
    const char* const d[] = {"uAttachVisibleNodeMask0", "fShadowParam0", "fShadowParam1", "u4Size",
                             "i24MemorySizeLimit", "u30A", "u5B", "f16/128HitReactParam", "s2CoatModelListName",
                             "f13AggressiveMarkerOffsetY", "xOdd"};
    std::vector<FieldLayout> f(11);
    // The result is the number of words used, here words 0 to 7.
    EXPECT_EQ(8, parseFieldLayouts(d, 11, f.data()));
    struct Want {
        std::uint8_t kind, word, bit, width;
        std::uint32_t divisor;
        const char* name;
    };
    // A number after the type letter is the width, and one after a slash the divisor; "f13"
    // without a slash gets 16, a whole-word float 0. The unknown letter in "xOdd" is dropped and
    // the field read as a signed word.
    const Want want[] = {
        {kFieldUnsigned, 0, 0, 32, 0, "AttachVisibleNodeMask0"}, {kFieldFloat, 1, 0, 32, 0, "ShadowParam0"},
        {kFieldFloat, 2, 0, 32, 0, "ShadowParam1"},    {kFieldUnsigned, 3, 0, 4, 0, "Size"},
        {kFieldSigned, 3, 4, 24, 0, "MemorySizeLimit"}, {kFieldUnsigned, 4, 0, 30, 0, "A"},
        {kFieldUnsigned, 5, 0, 5, 0, "B"},              {kFieldFloat, 5, 5, 16, 128, "HitReactParam"},
        {kFieldUnsigned, 5, 21, 2, 0, "CoatModelListName"}, {kFieldFloat, 6, 0, 13, 16, "AggressiveMarkerOffsetY"},
        {kFieldSigned, 7, 0, 32, 0, "Odd"},
    };
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(want[i].kind, f[i].kind) << i;
        EXPECT_EQ(want[i].word, f[i].word) << i;
        EXPECT_EQ(want[i].bit, f[i].bit) << i;
        EXPECT_EQ(want[i].width, f[i].width) << i;
        EXPECT_EQ(want[i].divisor, f[i].divisor) << i;
        EXPECT_STREQ(want[i].name, f[i].name) << i;
    }
    // Text fields with a width hold an index into a string array column, and these columns are
    // numbered from 0. Other fields have column -1.
    EXPECT_EQ(0, f[8].column);
    EXPECT_EQ(-1, f[7].column);
}

TEST(FieldLayouts, EveryRegisteredDescriptorListFillsItsRecord) {
    std::uint32_t described = 0;
    for (std::uint32_t slot = 0; slot < kResidentSchemaCount; ++slot) {
        const ResidentSchema* row = residentSchema(slot);
        ASSERT_NE(nullptr, row);
        // Some tables are registered with no descriptors, so there is no layout to check.
        if (!row->descriptors) continue;
        ++described;
        std::vector<FieldLayout> f(row->descriptorCount);
        // The parser counts words and the record size is in bytes, hence the division by 4.
        EXPECT_EQ(std::int32_t(row->recordSize / 4), parseFieldLayouts(row->descriptors, row->descriptorCount, f.data()))
            << row->name;
        EXPECT_EQ(row->listedDescriptorCount, row->descriptorCount) << row->name;
    }
    EXPECT_GE(described, 8u);
    // Slots run from 0 to 157, so 158 is the first one past the end and gives null.
    EXPECT_EQ(nullptr, residentSchema(158));
    EXPECT_STREQ("r_loc_name", residentSchema(154)->name);
    EXPECT_STREQ("r_bt_st_force", residentSchema(157)->name);
    EXPECT_EQ(0x9CA1972Fu, findResidentSchema("r_e3_styles")->version);
    const ResidentSchema* zones = findResidentSchema("r_zonelist");
    FieldLayout sort = field(zones->descriptors, zones->descriptorCount, 31);
    EXPECT_STREQ("SortOrder", sort.name);
    EXPECT_EQ(10, sort.word);
    EXPECT_EQ(0, sort.bit);
}

// A keyed row writes the same record as the positional row that spells out every field.
TEST(KvqText, KeyedRowsEqualPositionalRowsWithZerosAndEmptyTexts) {
    const std::string head = "sheet r_vireo\nfield fVal\nfield iVal1\nfield sResourceName\nfield fPosX\n";
    const Bytes keyed = sheetBytes(head + "keyed a iVal1=-7 sResourceName=\"chr/c 002\"\nkeyed b fPosX=1.5\n");
    // Fields that a keyed row leaves out become 0 or an empty text, and the order is that of the
    // field lines.
    const Bytes positional = sheetBytes(head + "row a 0 -7 \"chr/c 002\" 0\nrow b 0 0 \"\" 1.5\n");
    EXPECT_EQ(keyed, positional);
}

TEST(KvqText, BadKeyedRowsAreRefusedWithTheirLine) {
    struct Case {
        const char* row;
        const char* message;
    };
    const Case cases[] = {
        {"keyed a iDepth=1", "line 4: field iDepth is not declared above"},
        {"keyed a iVal1=1 iVal1=2", "line 4: field iVal1 is given twice"},
        {"keyed a iVal1", "line 4: \"iVal1\" is not field=value"},
        {"keyed a sResourceName=\"open", "line 4: a quote is not closed"},
        {"keyed", "line 4: keyed row without a name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        vireo::pack::KvqSheet sheet;
        std::string error;
        EXPECT_FALSE(vireo::pack::parseKvqText(
            std::string("sheet r_vireo\nfield iVal1\nfield sResourceName\n") + c.row + "\n", &sheet, &error));
        EXPECT_EQ(error, c.message);
    }
    // A keyed value is checked against its field as a positional one is.
    vireo::pack::KvqSheet sheet;
    std::string error;
    // Parsing succeeds although 300 is too large for 8 bits, whose maximum is 255. The range is
    // checked when the package is built, and the error still knows the line.
    ASSERT_TRUE(vireo::pack::parseKvqText("sheet t_range\nversion 1\nfield u8Count\nkeyed a u8Count=300\n", &sheet,
                                          &error));
    Bytes out;
    EXPECT_FALSE(vireo::pack::buildKvq(sheet, false, &out, &error));
    EXPECT_NE(error.find("line 4: row a, field u8Count"), std::string::npos) << error;
}

TEST(FieldLayouts, NumberCodes) {
    // The letter counts groups of nine and the digit runs from 1 to 9 within a group: 20 is 2 * 9
    // + 2, so "c" and 2 + 1 = "3". Number 0 would be "a1" but gives an empty text.
    const std::pair<int, const char*> cases[] = {{0, ""}, {1, "a2"}, {8, "a9"}, {9, "b1"}, {20, "c3"}};
    for (auto [n, want] : cases) {
        // Filled with 'x' so that a missing terminator would show in the comparison.
        char out[3] = {'x', 'x', 'x'};
        makeNumberCode(n, out);
        EXPECT_STREQ(want, out) << n;
    }
}

TEST(DatasheetBody, MapsInPlaceWithNativeWordsAndTexts) {
    // Runs with both forms of the type list; the results must not differ.
    for (const char* typelist : {"", "typelist words\n"}) {
        Bytes b = sheetBytes(std::string(kVireo) + typelist);
        DatasheetBody body;
        const std::uint32_t version = findResidentSchema("r_vireo")->version;
        // Returns 0 on success. The words are converted inside b itself, so b must outlive the
        // body and can no longer serve as an unmapped package.
        ASSERT_EQ(0, body.map("r_vireo", b.data(), std::uint32_t(b.size()), true, findResidentSchema("r_vireo")->schema()));
        EXPECT_EQ(version, findResidentSchema("r_vireo")->version);
        EXPECT_EQ(b.data(), body.package());  // in place
        EXPECT_EQ(2, body.getRowCount());
        EXPECT_STREQ("Vireo constants", body.sheetName());
        const std::uint8_t* first = body.findRow(FixedName::fromText("first"));
        ASSERT_NE(nullptr, first);
        EXPECT_EQ(0, body.findRowIndex(FixedName::fromText("first")));  // rows sort by name
        // The first three fields are each 32 bits wide, so fVal, iVal1 and sResourceName are words
        // 0, 1 and 2.
        EXPECT_EQ(0.5f, asFloat(readRecordWord(first, 0)));
        EXPECT_EQ(41u, readRecordWord(first, 1));
        // A text field holds a reference, not a pointer; the body that owns the record has to
        // resolve it.
        EXPECT_STREQ("chr/c001", body.text(readRecordWord(first, 2)));
        const std::uint8_t* second = body.getRowData(1);
        EXPECT_EQ(std::uint32_t(-7), readRecordWord(second, 1));
        EXPECT_STREQ("chr/c002", body.text(readRecordWord(second, 2)));
        FixedName name;
        // Goes the other way, from a record's address back to its row name.
        EXPECT_EQ(0, body.findRowNameByData(&name, second));
        EXPECT_STREQ("second", name.c_str());
        // Two rows have the indices 0 and 1. Index 2 is an error and also clears the name, so the
        // "second" from the call above does not linger.
        EXPECT_EQ(-2, body.getRowName(&name, 2));
        EXPECT_TRUE(name.isEmpty());
        EXPECT_EQ(nullptr, body.getRowData(-1));
        // A reference outside the text pool gives an empty text, never null, so the result can be
        // used unchecked.
        EXPECT_STREQ("", body.text(0xFFFFFF));
        EXPECT_STREQ("", body.getArrayString(0, 0));  // no string arrays
    }
}

TEST(DatasheetBody, SharedRowBlocksAreConvertedOnce) {
    Bytes b = sheetBytes("sheet shared\nversion 5\nfield uA\nfield sB\nrow one 0x01020304 hello\nrow two 7 x\n");
    // Point row "two" at row "one"'s block.
    auto be32 = [&](std::size_t at) { return std::uint32_t(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]; };
    // In the package the entry count is at byte 4, high byte first; entries start at byte 16, take
    // 32 bytes each and begin with their name.
    std::uint32_t count = be32(4);
    std::size_t one = 0, two = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const char* n = reinterpret_cast<const char*>(&b[16 + 32 * i]);
        if (std::strcmp(n, "one") == 0) one = 16 + 32 * i;
        if (std::strcmp(n, "two") == 0) two = 16 + 32 * i;
    }
    // These 8 bytes of an entry are the offset and size of its data, so both rows now share one
    // block.
    std::memcpy(&b[two + 16], &b[one + 16], 8);
    DatasheetBody body;
    // The schema gives version 5 and records of 8 bytes, two whole words, with no descriptors.
    ASSERT_EQ(0, body.map("shared", b.data(), std::uint32_t(b.size()), true, {5, 8, nullptr, nullptr, 0}));
    const std::uint8_t* r = body.findRow(FixedName::fromText("two"));
    // Had the block been swapped once for each row, the second swap would undo the first and this
    // would read 0x04030201.
    EXPECT_EQ(0x01020304u, readRecordWord(r, 0));
    EXPECT_STREQ("hello", body.text(readRecordWord(r, 1)));
}

TEST(DatasheetBody, StringArrayColumnsGiveTheirTexts) {
    Bytes b = sheetBytes("sheet arrays\nversion 9\nfield u8Id\nfield s3Model\nfield s5Coat\n"
                         "row a 1 head coat_red\nrow b 2 body coat_red\nrow c 3 head \"\"\n");
    DatasheetBody body;
    // The three fields need 8 + 3 + 5 = 16 bits and share one word, hence a record size of 4.
    ASSERT_EQ(0, body.map("arrays", b.data(), std::uint32_t(b.size()), true, {9, 4, nullptr, nullptr, 0}));
    const char* const d[] = {"u8Id", "s3Model", "s5Coat"};
    FieldLayout model = field(d, 3, 1), coat = field(d, 3, 2);
    const std::uint8_t* rb = body.findRow(FixedName::fromText("b"));
    // The record stores a small index; the text comes from the column, where equal texts such as
    // "head" can share an entry.
    EXPECT_STREQ("body", body.getArrayString(model.column, std::int32_t(readFieldRaw(rb, model))));
    EXPECT_STREQ("coat_red", body.getArrayString(coat.column, std::int32_t(readFieldRaw(rb, coat))));
    // An unknown column and an index past the end of a column both give an empty text.
    EXPECT_STREQ("", body.getArrayString(7, 0));
    EXPECT_STREQ("", body.getArrayString(0, 1000));
}

TEST(DatasheetBody, DamagedSheetsAreRefused) {
    struct Case {
        const char* what;
        void (*damage)(Bytes&);
    };
    const Case cases[] = {
        {"row shorter than the record",
         [](Bytes& b) {
             // Byte 7 is the low byte of the entry count, enough for so small a sheet. Names
             // beginning with '!' are reserved, so just the row's entry is changed: its size
             // becomes 4, although the schema asks for 8.
             for (std::uint32_t i = 0; i < b[7]; ++i)
                 if (b[16 + 32 * i] != '!') b[16 + 32 * i + 23] = 4;
         }},
        {"text word outside the pool",
         [](Bytes& b) {
             for (std::uint32_t i = 0; i < b[7]; ++i)
                 if (b[16 + 32 * i] != '!') {
                     // Reads the low half of the row's data offset. The text reference is the
                     // record's second word, 4 bytes in, and 0x7F as its high byte points far
                     // beyond the pool.
                     std::uint32_t at = std::uint32_t(b[16 + 32 * i + 18]) << 8 | b[16 + 32 * i + 19];
                     b[at + 4] = 0x7F;
                 }
         }},
        {"no type list",
         [](Bytes& b) {
             // Changes one letter of the entry's name, so the list is still in the package but
             // cannot be found.
             for (std::uint32_t i = 0; i < b[7]; ++i)
                 if (std::strcmp(reinterpret_cast<const char*>(&b[16 + 32 * i]), "!!strtypelistb") == 0)
                     b[16 + 32 * i + 2] = 'X';
         }},
        {"no magic", [](Bytes& b) { b[1] = 'Q'; }},
        // The version word placed over the row's size: swapping it would rewrite that size.
        {"data inside the entry table",
         [](Bytes& b) {
             std::uint32_t rowEntry = 0;
             for (std::uint32_t i = 0; i < b[7]; ++i)
                 if (b[16 + 32 * i] != '!') rowEntry = 16 + 32 * i;
             for (std::uint32_t i = 0; i < b[7]; ++i)
                 if (std::strcmp(reinterpret_cast<const char*>(&b[16 + 32 * i]), "!!version") == 0) {
                     // Stores the offset of the row entry's size field, 20 bytes into that entry,
                     // as the version's data offset. The high byte is written first, as in the
                     // rest of the package.
                     b[16 + 32 * i + 18] = std::uint8_t((rowEntry + 20) >> 8);
                     b[16 + 32 * i + 19] = std::uint8_t(rowEntry + 20);
                 }
         }},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so one kind of damage does not carry over to the next.
        Bytes b = sheetBytes("sheet bad\nversion 3\nfield iA\nfield sB\nrow r 1 text\n");
        c.damage(b);
        DatasheetBody body;
        EXPECT_EQ(kSheetDamaged, body.map("bad", b.data(), std::uint32_t(b.size()), true, {3, 8, nullptr, nullptr, 0}))
            << c.what;
        // After a refusal the body must be as if nothing had been mapped.
        EXPECT_FALSE(body.isMapped()) << c.what;
    }
}

TEST(DatasheetBody, OlderSchemaConvertsFieldByField) {
    debugLogOn();
    // The data: an older layout of the table with renamed, narrowed and dropped fields.
    Bytes data = sheetBytes(
        "sheet r_conv\nversion 1\n"
        "field sName\nfield i8Small\nfield u12Wide\nfield f15/128Dist\nfield fWhole\nfield iGone\nfield s4Model\n"
        "field u16Big\n"
        "row alpha hello -5 4000 1.5 2.75 9 body 300\n"
        "row beta bye 100 7 -0.25 -3.5 9 head 700\n");
    // Fields are matched by the name behind the type and width, so "i8Small" feeds "i16Small" and
    // "u12Wide" feeds "u8Wide".
    const char* const app[] = {"sName", "i16Small", "u8Wide", "fDist", "i8Whole", "iNew", "sModel", "u8Big", "fFresh"};
    // One default per field, written as text. It is used when the data lacks the field or holds a
    // value that does not fit.
    const char* const defaults[] = {"", "", "77", "", "", "12", "none", "5", "0.5"};
    // The record is declared as 36 bytes, one word more than the 8 words its nine fields fill, and
    // the converted records keep the declared size.
    DatasheetSchema schema{2, 36, app, defaults, 9};
    // Has to exist before map(), which writes the messages about the differing versions.
    plat::os::testing::DebugOutputCapture capture;
    DatasheetBody body;
    std::uint8_t* package = owned(data);
    // A differing version is reported in the log but is no error here, because the descriptors
    // allow a conversion.
    ASSERT_EQ(0, body.map("r_conv", package, std::uint32_t(data.size()), false, schema));
    EXPECT_NE(std::string::npos, capture.Text().find("kvq<r_conv>のバージョンがアプリケーションとデータで異なります"));
    EXPECT_NE(std::string::npos, capture.Text().find("*** kvq<r_conv> different version"));
    EXPECT_EQ(36u, body.recordSize());
    std::vector<FieldLayout> f(9);
    ASSERT_EQ(8, parseFieldLayouts(app, 9, f.data()));
    std::uint32_t size = 0;
    const std::uint8_t* a = body.findRow(FixedName::fromText("alpha"), &size);
    const std::uint8_t* b = body.findRow(FixedName::fromText("beta"));
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(36u, size);
    EXPECT_STREQ("hello", body.text(readRecordWord(a, f[0].word)));
    EXPECT_EQ(-5, readFieldRaw(a, f[1]));
    EXPECT_EQ(100, readFieldRaw(b, f[1]));
    // The default replaces the whole value; the low 8 bits of 4000 are not kept.
    EXPECT_EQ(77, readFieldRaw(a, f[2]));  // 4000 does not fit 8 bits: default
    EXPECT_EQ(7, readFieldRaw(b, f[2]));
    // The data holds 1.5 as 192 with the divisor 128. Both values in this field are exact
    // multiples of 1/128, so they compare equal without a tolerance.
    EXPECT_EQ(1.5f, asFloat(readRecordWord(a, f[3].word)));  // fixed point into a float
    EXPECT_EQ(-0.25f, asFloat(readRecordWord(b, f[3].word)));
    EXPECT_EQ(2, readFieldRaw(a, f[4]));   // float data into an integer field: truncated
    // -3.5 becomes -3, so the cut is towards zero and not down to -4.
    EXPECT_EQ(-3, readFieldRaw(b, f[4]));
    EXPECT_EQ(12, readFieldRaw(a, f[5]));  // new field: its default
    EXPECT_STREQ("body", body.text(readRecordWord(a, f[6].word)));  // string array into a text
    EXPECT_STREQ("head", body.text(readRecordWord(b, f[6].word)));
    // The limit is 255 for an unsigned 8-bit field, so 700 is replaced by the default "5".
    EXPECT_EQ(5, readFieldRaw(b, f[7]));  // 700 into 8 bits: default
    EXPECT_EQ(0.5f, asFloat(readRecordWord(a, f[8].word)));
}

TEST(DatasheetBody, OlderTextFieldsBecomeNewStringArrayColumns) {
    // The data kept the model as a whole-word text; the application reads it as "s4Model".
    struct Case {
        const char* what;
        const char* data;
    } cases[] = {
        {"beside an existing column",
         "sheet r_cols\nversion 1\nfield u8Id\nfield sModel\nfield s3Coat\n"
         "row a 1 head coat_red\nrow b 2 body coat_blue\nrow c 3 head coat_red\n"},
        {"in a sheet without string arrays",
         "sheet r_cols\nversion 1\nfield u8Id\nfield sModel\nfield uCoat\n"
         "row a 1 head 0\nrow b 2 body 0\nrow c 3 head 0\n"},
    };
    const char* const app[] = {"u8Id", "s4Model", "s3Coat"};
    const char* const defaults[] = {"", "", ""};
    std::vector<FieldLayout> f(3);
    // The three fields take 8 + 4 + 3 = 15 bits, so the new record is a single word.
    ASSERT_EQ(1, parseFieldLayouts(app, 3, f.data()));
    for (const Case& c : cases) {
        Bytes data = sheetBytes(c.data);
        DatasheetBody body;
        ASSERT_EQ(0, body.map("r_cols", data.data(), std::uint32_t(data.size()), true, {2, 4, app, defaults, 3}))
            << c.what;
        // The second sheet has Coat as a plain number, which cannot become a text, so its coats
        // are expected to be empty.
        const bool coats = std::strstr(c.data, "s3Coat") != nullptr;
        // The new column lists each different text once, in row order: "head" gets 0 and "body" 1,
        // and row c reuses 0.
        struct Row {
            const char* name;
            std::int64_t id, modelIndex;
            const char *model, *coat;
        } rows[] = {{"a", 1, 0, "head", "coat_red"}, {"b", 2, 1, "body", "coat_blue"}, {"c", 3, 0, "head", "coat_red"}};
        for (const Row& r : rows) {
            const std::uint8_t* record = body.findRow(FixedName::fromText(r.name));
            ASSERT_NE(nullptr, record) << c.what;
            EXPECT_EQ(r.id, readFieldRaw(record, f[0])) << c.what;
            EXPECT_EQ(r.modelIndex, readFieldRaw(record, f[1])) << c.what << " " << r.name;
            EXPECT_STREQ(r.model, body.getArrayString(f[1].column, std::int32_t(readFieldRaw(record, f[1])))) << c.what;
            EXPECT_STREQ(coats ? r.coat : "", body.getArrayString(f[2].column, std::int32_t(readFieldRaw(record, f[2]))))
                << c.what;
        }
        // The column has just the entries 0 and 1, so index 2 is the first one past its end.
        EXPECT_STREQ("", body.getArrayString(f[1].column, 2)) << c.what;
    }
}

TEST(DatasheetBody, SchemaDifferencesWithoutDescriptorsAreReported) {
    Bytes b = sheetBytes("sheet r_movie\nversion 4\nfield uA\nfield uB\nrow m 1 2\n");
    DatasheetBody body;
    // The registered schema differs from this sheet and has no descriptors to convert by, so map()
    // returns its own error code and does not guess.
    EXPECT_EQ(kSheetNoDescriptors,
              body.map("r_movie", b.data(), std::uint32_t(b.size()), true, findResidentSchema("r_movie")->schema()));
    // Built again because the first map() may have changed the bytes in b.
    Bytes same = sheetBytes("sheet r_movie\nversion 4\nfield uA\nfield uB\nrow m 1 2\n");
    // With version 0 in the schema, data of version 4 is accepted as it is; the record size of 8
    // still matches its two fields.
    EXPECT_EQ(0, body.map("r_movie", same.data(), std::uint32_t(same.size()), true, {0, 8, nullptr, nullptr, 0}));
}

TEST(Datasheet, SubSheetIdsAndFlatIndices) {
    DatasheetManager::createInstance();
    DatasheetManager* m = DatasheetManager::instance();
    // Row i is named after the sheet with a letter, "main_a", "main_b" and so on, and holds i, so
    // a lookup can be checked by name and by value.
    auto rows = [](const char* name, int n) {
        std::string t = std::string("sheet ") + name + "\nversion 1\nfield uRow\n";
        for (int i = 0; i < n; ++i) t += std::string("row ") + name + "_" + char('a' + i) + " " + std::to_string(i) + "\n";
        return sheetBytes(t);
    };
    const DatasheetSchema schema{1, 4, nullptr, nullptr, 0};
    Bytes own = rows("main", 7), s1 = rows("subone", 10), s2 = rows("subtwo", 4);
    // An empty second name makes this a sheet of its own; the next two name "main" there and
    // become its sub-sheets 1 and 2, in the order they are added.
    ASSERT_EQ(0, m->addSheet(FixedName::fromText("main"), {}, owned(own), std::uint32_t(own.size()), schema, false));
    ASSERT_EQ(0, m->addSheet(FixedName::fromText("subone"), FixedName::fromText("main"), owned(s1),
                             std::uint32_t(s1.size()), schema, false));
    ASSERT_EQ(0, m->addSheet(FixedName::fromText("subtwo"), FixedName::fromText("main"), owned(s2),
                             std::uint32_t(s2.size()), schema, false));
    Datasheet* main = m->find(FixedName::fromText("main"));
    ASSERT_NE(nullptr, main);
    EXPECT_EQ(7, main->getCount(false));
    // 7 own rows, 10 in the first sub-sheet and 4 in the second.
    EXPECT_EQ(21, main->getCount(true));
    FixedName name;
    // An id carries the sub-sheet number above bit 24 and the row below it: sub-sheet 2, row 3 is
    // the fourth row, "subtwo_d".
    EXPECT_EQ(0, main->getRowNameById(&name, 2 << 24 | 3, true));
    EXPECT_STREQ("subtwo_d", name.c_str());
    EXPECT_EQ(0, main->getRowNameById(&name, 12, true));  // flat: 7 own rows, then sub-sheet 1
    EXPECT_STREQ("subone_f", name.c_str());
    // 19 - 7 - 10 = 2, the third row of the second sub-sheet.
    EXPECT_EQ(0, main->getRowNameById2(19, true, &name));
    EXPECT_STREQ("subtwo_c", name.c_str());
    EXPECT_EQ(5u, readRecordWord(main->getRecordById(12, true), 0));
    // Without sub-sheets the index has to be one of the 7 own rows, so 12 finds nothing.
    EXPECT_EQ(nullptr, main->getRecordById(12, false));
    // A search by name returns the id with the sub-sheet number, not the flat index, which would
    // be 7 + 3 = 10.
    EXPECT_EQ(3 | 1 << 24, main->findIdByName(FixedName::fromText("subone_d"), true));
    EXPECT_EQ(-1, main->findIdByName(FixedName::fromText("subone_d"), false));
    EXPECT_NE(nullptr, main->findRecord(FixedName::fromText("subtwo_b")));
    EXPECT_NE(nullptr, m->findRecordAnywhere(FixedName::fromText("subtwo_b")));
    EXPECT_EQ(-1, main->getRowNameById2(5 << 24 | 1, true, &name));  // no sub-sheet 5, no such own row

    m->removeSheet(FixedName::fromText("subone"));
    // 7 own rows and the 4 of the sub-sheet that is left.
    EXPECT_EQ(11, main->getCount(true));
    Bytes bigger = rows("main", 9);
    // The sheet's data is exchanged but the Datasheet object stays, so the pointer in main remains
    // usable and the sub-sheet is still attached: 9 + 4 = 13.
    ASSERT_EQ(0, m->replaceSheet(FixedName::fromText("main"), owned(bigger), std::uint32_t(bigger.size()), schema, false));
    EXPECT_EQ(9, main->getCount(false));
    EXPECT_EQ(13, main->getCount(true));
    EXPECT_EQ(2, m->count());
    DatasheetManager::destroyInstance();
}

TEST(DatasheetManager, GetStringFindsTheSheetHoldingTheRecord) {
    DatasheetManager::createInstance();
    DatasheetManager* m = DatasheetManager::instance();
    Bytes b = sheetBytes("sheet models\nversion 1\nfield s4Model\nrow a head\nrow b tail\n");
    ASSERT_EQ(0, m->addSheet(FixedName::fromText("models"), {}, owned(b), std::uint32_t(b.size()), {1, 4, nullptr, nullptr, 0},
                             false));
    const std::uint8_t* rec = m->find(FixedName::fromText("models"))->findRecord(FixedName::fromText("b"));
    // The only field is 4 bits wide and starts at bit 0, so masking with 15 gives its index. The
    // record's address alone leads the manager to the right sheet.
    EXPECT_STREQ("tail", m->getString(rec, 0, std::int32_t(readRecordWord(rec, 0) & 15)));
    int dummy = 0;
    // An address that lies in no sheet gives an empty text.
    EXPECT_STREQ("", m->getString(&dummy, 0, 0));
    struct Counter : DatasheetManager::IDatasheetObjectWalker {
        int n = 0;
        void visit(Datasheet*) override { ++n; }
    } counter;
    m->walk(&counter);
    EXPECT_EQ(1, counter.n);
    // A caller-owned package for a loaded name is refused.
    EXPECT_EQ(kSheetCallerOwnedReload,
              m->addSheet(FixedName::fromText("models"), {}, b.data(), std::uint32_t(b.size()), {1, 4, nullptr, nullptr, 0}, true));
    DatasheetManager::destroyInstance();
}

// The reserved "!" entries of a package (version, type lists, strings, sheet name ...) are
// never records: two rows give two records, and "!!version" is found as no row.
TEST(DatasheetBody, ReservedEntriesAreNeverCountedAsRecords) {
    Bytes b = sheetBytes("sheet r_res\nversion 4\nfield uA\nfield sB\nfield s3C\nrow one 1 a x\nrow two 2 b y\n");
    DatasheetBody body;
    // A text, a number and a string array index in a word of its own make three words, 12 bytes.
    ASSERT_EQ(0, body.map("r_res", b.data(), std::uint32_t(b.size()), true, {4, 12, nullptr, nullptr, 0}));
    EXPECT_EQ(2, body.getRowCount());
    // A lower bound, since the set of reserved entries depends on what the sheet contains.
    EXPECT_GE(body.specialCount(), 3);
    for (const char* reserved : {"!!version", "!!typelist", "!!strtypelist", "!!string", "!!sheetname"})
        EXPECT_EQ(nullptr, body.findRow(FixedName::fromText(reserved))) << reserved;
    EXPECT_NE(nullptr, body.findRow(FixedName::fromText("one")));
}
