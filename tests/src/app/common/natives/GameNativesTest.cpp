// The Game natives, called as the machine calls them (arguments pushed in declared order,
// the answer read from the top), and compiled scripts that call them through the machine:
// strings, quests, configuration, waits on tasks, signals and the clock, and a child script.
#include "../gui/GuiScreenFixture.h"
#include "../gui/TextTableWriter.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/natives/NativeSupport.h>
#include <app/common/natives/JavaNativeInterfaceVireo.h>
#include <app/common/lang/java/vm/ClassTable.h>
#include <app/common/lang/java/vm/JavaVm.h>
#include <app/common/lang/java/vm/VmContext.h>
#include <app/common/lang/java/vm/VmRegion.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/main/ScriptStaticCall.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <util/lib_sys/DelegateQueue.h>
#include <app/common/ds/Datasheet.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ScreenMessages.h>

#include "../lang/java/JavaTestSupport.h"
#include "KvqWriter.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vireo::lang::java::natives {
namespace {

// Joins the three row tables by value, in a fixed order and without a closing null row;
// GameScriptTest adds that row itself before it hands the list to the machine.
std::vector<NativeRow> gameRows() {
    std::vector<NativeRow> rows(gameScriptRows(), gameScriptRows() + gameScriptRowCount());
    rows.insert(rows.end(), gameStateRows(), gameStateRows() + gameStateRowCount());
    rows.insert(rows.end(), gameRequestRows(), gameRequestRows() + gameRequestRowCount());
    return rows;
}

// Walks a freshly joined list and answers the first row with the name, so a duplicate name would
// hide the later row. The function pointer stays good after the temporary list is gone. An unknown
// name gives null, which the callers check or compare.
NativeFunction rowOf(const char* method) {
    for (const NativeRow& row : gameRows())
        if (std::strcmp(row.methodName, method) == 0) return row.function;
    return nullptr;
}

// A manual scene clock for the millisecond wait.
std::uint32_t gClock = 0;
// The initialisers go by position and only the first, the clock, is filled. The lambda captures
// nothing so that it can become a plain function pointer, which is why the time it hands out lives
// in the global gClock.
const GameApplication kClockOnly{[](std::uint32_t* ms) {
                                      *ms = gClock;
                                      return true;
                                  },
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// Direct calls on a hand-made context, over a started GUI with English text tables.
class GameNativesTest : public gui::test::GuiScreenTest {
protected:
    // The VM region has to exist before a context is taken from it. The region settings are put
    // back to their defaults first, then given the language, and marked ready last, so that no
    // setting from an earlier test shows through.
    void SetUp() override {
        GuiScreenTest::SetUp();
        ASSERT_TRUE(initVmRegion());
        context = JavaVm::acquireContext(kPoolNorm);
        // The wait tests need a context that may pause: canSuspend answers 1 with this flag and 0
        // without it. TearDown clears the flag again because the context goes back to a shared
        // pool.
        context->flags |= kFlagMayPause;
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
    }
    // Undoes the global state the tests touch, whether or not a given test touched it: debug
    // words, application, menu database and screen messages. The text resource is unloaded while
    // the table member still holds its bytes, and the context is released before the base class
    // takes the rest down.
    void TearDown() override {
        gui::api::unloadTextResource(FixedName::fromText("texts"));
        main::testing::resetRegionSettings();
        for (void* block : blocks) vmFree(block);
        for (std::uint32_t& word : DebugOptionFlags) word = 0;
        for (std::int32_t& value : DebugOptionValues) value = 0;
        setGameApplication(nullptr);
        db::DatabaseMenu::destroyInstance();
        vireo::testing::clearScreenMessages();
        context->flags &= ~kFlagMayPause;
        JavaVm::releaseContext(context);
        GuiScreenTest::TearDown();
    }
    // The bytes are kept in the table member so that the pointer given to the loader stays valid
    // until TearDown unloads the resource. Call it once per test, since a second call would
    // replace the bytes while the first resource is still loaded.
    void loadTexts(const std::vector<std::pair<std::string, std::string>>& entries) {
        table = gui::test::plainTable(entries);
        ASSERT_EQ(gui::api::loadTextResource(FixedName::fromText("texts"), table.data(), table.size()), 0);
    }
    // A slot holds an offset into the VM region and not a host pointer, so the text is first
    // copied into VM memory. The slot's aux is the length without the closing zero: "abcd" takes a
    // block of 5 bytes and gets aux 4. A null text becomes an object slot of value 0, which is
    // different from an empty text. TearDown frees the blocks.
    void pushText(const char* text) {
        if (!text) {
            pushSlot(context, VmSlot{kSlotObject, 0, 0});
            return;
        }
        const std::size_t length = std::strlen(text);
        auto* block = static_cast<char*>(vmAllocate(length + 1));
        std::memcpy(block, text, length + 1);
        blocks.push_back(block);
        pushSlot(context, VmSlot{kSlotCharArray, std::uint16_t(length), vmOffset(block)});
    }
    // Pushes from left to right, so the values are listed in the native's declared order and the
    // last one ends on top of the stack.
    void pushInts(std::initializer_list<std::int32_t> values) {
        for (std::int32_t v : values) pushInt(context, v);
    }
    // Elements are four bytes each, and aux carries the size in bytes, not the element count: two
    // ints give aux 8 in a block of 12. The spare word keeps the allocation above zero for an
    // empty array.
    void pushArray(std::int16_t type, const void* elements, std::size_t count) {
        auto* block = static_cast<std::uint32_t*>(vmAllocate(4 * count + 4));
        std::memcpy(block, elements, 4 * count);
        blocks.push_back(block);
        pushSlot(context, VmSlot{type, std::uint16_t(4 * count), vmOffset(block)});
    }
    // Arguments must already be on the stack, and an answer is left there for popResult or
    // popString. The assertion returns from this helper only, so after an unknown name the test
    // itself runs on with its arguments still pushed.
    void call(const char* method) {
        NativeFunction f = rowOf(method);
        ASSERT_NE(f, nullptr) << method;
        f(context);
    }
    // The stack grows towards lower addresses, so the number of slots held is the empty position
    // minus the top. Tests end by expecting 0, which catches a native that takes too few arguments
    // or leaves something extra.
    std::int32_t depth() const { return std::int32_t(context->emptyStack() - context->stackTop); }
    // Reads the slot's 32 bits as signed and does not look at its type, so a wrong type goes
    // unnoticed here; the byte 0xe9 read by charAt comes back as -23.
    std::int32_t popResult() { return std::int32_t(popSlot(context).value); }
    // A string result: its text, or "<null>" for the all-zero slot.
    std::string popString() {
        // Keeps three answers apart: a null is value 0 with type 0, value 0 with another type is
        // reported as "<bad>", and an empty text is a real character slot with a nonzero offset.
        // The length in aux must agree with the text's own closing zero.
        const VmSlot s = popSlot(context);
        if (s.value == 0) return s.type == 0 ? "<null>" : "<bad>";
        EXPECT_EQ(s.type, kSlotCharArray);
        EXPECT_EQ(s.aux, std::strlen(vmText(s.value)));
        return vmText(s.value);
    }
    VmContext* context = nullptr;
    std::vector<void*> blocks;
    std::vector<std::uint8_t> table;
};

TEST_F(GameNativesTest, EveryRowIsAGameRowWithABodyAndAUniqueName) {
    const std::vector<NativeRow> rows = gameRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_STREQ(rows[i].className, "Game");
        EXPECT_NE(rows[i].function, nullptr) << rows[i].methodName;
        // Each pair is compared once. Names must be unique because rowOf stops at the first match
        // and would never reach the second row.
        for (std::size_t j = 0; j < i; ++j) EXPECT_STRNE(rows[i].methodName, rows[j].methodName);
    }
}

TEST_F(GameNativesTest, GuiTextsTakeTheirParametersAndTheMaskDropsTaggedParts) {
    // The length 9 is given because the text has zero bytes inside it, where a plain C string
    // would end. The literal is split before the letter a because a hex escape takes every hex
    // digit that follows, and "\x04a" would become a single byte.
    const std::string sword("sword\0\x04" "a\0", 9);
    loadTexts({{"$tk_sz_info0302", "Take \xf4\x40."}, {"$tk_other", "Take \xf4\x40."}, {"$itm_sword", sword},
               {"$plain", "Hello"}, {"$two", "\xf4\x40+\xf7\x41"}});
    struct Case {
        const char* id;
        const char* parameter;
        const char* want;
    };
    // The first two ids hold the same template, so the id alone decides between "a sword" and
    // "sword". A null parameter leaves its place empty, giving "Take .", while a null id makes the
    // whole answer null.
    const Case cases[] = {
        {"$tk_other", "$itm_sword", "Take a sword."},
        {"$tk_sz_info0302", "$itm_sword", "Take sword."},  // parameter 0 in its main form
        {"$tk_other", nullptr, "Take ."},
        {nullptr, "$itm_sword", "<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id ? c.id : "null") + " " + (c.parameter ? c.parameter : "null"));
        pushText(c.id);
        pushText(c.parameter);
        pushInt(context, 1);
        call("formatText1");
        EXPECT_EQ(depth(), 1);
        EXPECT_EQ(popString(), c.want);
    }
    // The array form uses as many parameters as the longer array; missing texts are empty.
    pushText("$two");
    // The names array has one entry, a null, and the counts array has two, 0 and 7, so the call
    // works with two parameters. The first has no text and adds nothing, the second gives 7, and
    // the result is "+7".
    const VmAddr names[] = {0};
    pushArray(kSlotRefArray, names, 1);
    const std::int32_t counts[] = {0, 7};
    pushArray(kSlotIntArray, counts, 2);
    call("formatTextArray");
    EXPECT_EQ(popString(), "+7");
    pushText("$plain");
    call("getText");
    EXPECT_EQ(popString(), "Hello");
    // An id that is not in the table reads as an empty text, while the null id below reads as
    // null; scripts can tell the two apart.
    pushText("$missing");
    call("getText");
    EXPECT_EQ(popString(), "");
    pushText(nullptr);
    call("getText");
    EXPECT_EQ(popString(), "<null>");
    EXPECT_EQ(depth(), 0);
}

TEST_F(GameNativesTest, FormatsTakeOnlyTheValuesTheirRowPasses) {
    struct Case {
        const char* method;
        const char* format;
        std::int32_t values[2];
        const char* want;
    };
    const float half = 0.5f;
    std::uint32_t halfBits;
    // Slots carry 32 raw bits, so a float argument travels as its bit pattern, copied with memcpy
    // to keep the conversion well defined. For 0.5f that is 0x3F000000, and "%f" prints it as
    // "0.5" without the trailing zeros printf would add.
    std::memcpy(&halfBits, &half, 4);
    // A format may use fewer values than its row passes, as "100%%" does, but not more and not of
    // another kind. "%d %d" on formatInt asks for a second value that was never pushed, and "%d"
    // on formatFloat asks for the wrong kind, so both answer null.
    const Case cases[] = {
        {"formatInt", "n=%d", {42, 0}, "n=42"},
        {"formatInt", "%04x", {255, 0}, "00ff"},
        {"formatInt", "%s", {42, 0}, "<null>"},  // would read a pointer: refused
        {"formatInt", "%d %d", {1, 0}, "<null>"},
        {"formatInt", "100%%", {1, 0}, "100%"},
        {"formatInt", nullptr, {1, 0}, "<null>"},
        {"formatInt2", "%d/%d", {3, 4}, "3/4"},
        {"formatFloat", "%f", {std::int32_t(halfBits), 0}, "0.5"},
        {"formatFloat", "%d", {std::int32_t(halfBits), 0}, "<null>"},
        {"formatShort", "%04d", {7, 0}, "0007"},
        {"formatShort", "%02d%02d%02d%02d", {7, 0}, "<null>"},  // 16 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + (c.format ? c.format : "null"));
        pushText(c.format);
        pushInt(context, c.values[0]);
        // Only formatInt2 takes a second value. Pushing it for the other rows would leave a slot
        // behind and break the depth check below.
        if (std::strcmp(c.method, "formatInt2") == 0) pushInt(context, c.values[1]);
        call(c.method);
        EXPECT_EQ(depth(), 1);
        EXPECT_EQ(popString(), c.want);
    }
}

TEST_F(GameNativesTest, StringRowsCompareCountAndParse) {
    struct Case {
        const char* method;
        const char* a;
        const char* b;
        std::int32_t want;
    };
    // The sign is the reverse of strcmp: the answer is the second text's character minus the
    // first's at the first difference. "abc" against "abd" gives 1, and "ab" against "abc" gives
    // 'c' minus the closing zero. compareNames looks at 16 characters: a difference in the 16th
    // counts, one from the 17th on does not.
    const Case cases[] = {
        {"compareStrings", "abc", "abd", 1},
        {"compareStrings", "abd", "abc", -1},
        {"compareStrings", "abc", "abc", 0},
        {"compareStrings", "ab", "abc", 'c'},
        {"compareStrings", nullptr, "a", 'a'},  // null reads as the empty text
        {"compareNames", "abcdefghijklmnopXXXX", "abcdefghijklmnopYYYY", 0},
        {"compareNames", "abcdefghijklmnoX", "abcdefghijklmnoY", 1},
        {"containsSortedChars", "abcdef", "bdf", 1},
        {"containsSortedChars", "abcdef", "bdg", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + (c.a ? c.a : "null") + " " + c.b);
        pushText(c.a);
        pushText(c.b);
        call(c.method);
        EXPECT_EQ(popResult(), c.want);
    }
    struct One {
        const char* method;
        const char* text;
        std::int32_t index;
        std::int32_t want;
    };
    // The index -99 means that the row takes no index and none is pushed; -1 could not serve, as
    // it is a tested value. parseInt picks the digits out of "x-12y" and gives 12 without the
    // sign. charAt answers 0 for an index before the start or at the end.
    const One ones[] = {
        {"parseInt", "x-12y", -99, 12}, {"parseInt", nullptr, -99, 0}, {"parseInt", "none", -99, 0},
        {"stringLength", "abcd", -99, 4}, {"stringLength", nullptr, -99, 0},
        {"charAt", "abc", 1, 'b'},      {"charAt", "abc", 3, 0},        {"charAt", "abc", -1, 0},
        {"charAt", "\xe9", 0, -23},     {"charAt", nullptr, 0, 0},
    };
    for (const One& o : ones) {
        SCOPED_TRACE(std::string(o.method) + " " + (o.text ? o.text : "null"));
        pushText(o.text);
        if (o.index != -99) pushInt(context, o.index);
        call(o.method);
        EXPECT_EQ(popResult(), o.want);
        EXPECT_EQ(depth(), 0);
    }
    pushText("ab");
    // A null in the middle counts as an empty text and neither stops the joining nor makes the
    // answer null: "ab", nothing, "c" and "de" give "abcde".
    pushText(nullptr);
    pushText("c");
    pushText("de");
    call("concat4");
    EXPECT_EQ(popString(), "abcde");
}

TEST_F(GameNativesTest, NameKeysCompareTheBigEndianWordsInTheirOrder) {
    const char* name = "ABCDEFGHIJKLMNO";
    // The 15 letters and the closing zero fill 16 bytes, read as four words with the first letter
    // in the highest byte: "ABCD" is 0x41424344, and the last word ends in 00.
    const std::int32_t w0 = 0x41424344, w1 = 0x45464748, w2 = 0x494A4B4C, w3 = 0x4D4E4F00;
    struct Case {
        std::int32_t k[4];
        std::int32_t want;
    };
    // The row wants the words swapped within each pair: second, first, fourth, third. The natural
    // order fails, and so does a key that is wrong in its last argument alone, which shows that a
    // match on the first three is not enough.
    const Case cases[] = {{{w1, w0, w3, w2}, 1}, {{w0, w1, w2, w3}, 0}, {{w1, w0, w3, 0}, 0}};
    for (const Case& c : cases) {
        pushText(name);
        pushInts({c.k[0], c.k[1], c.k[2], c.k[3]});
        call("nameMatchesKey");
        EXPECT_EQ(popResult(), c.want);
        EXPECT_EQ(depth(), 0);
    }
}

TEST_F(GameNativesTest, DebugOptionRowsStayInsideTheirWordsAndTable) {
    pushInt(context, 1);
    call("setDebugOptionBit12");
    EXPECT_EQ(DebugOptionFlags[0], 1u << 12);
    pushInt(context, 1);
    call("setDebugOptionBit0");
    pushInt(context, 0);
    call("setDebugOptionBit12");
    EXPECT_EQ(DebugOptionFlags[0], 1u);
    // A flag number is the word times 32 plus the bit: 3 * 32 + 19 is 115, which lands on bit 19
    // of word 3.
    pushInt(context, 3 * 32 + 19);
    call("setDebugOptionFlag");
    EXPECT_EQ(DebugOptionFlags[3], 1u << 19);
    pushInt(context, 3 * 32 + 19);
    call("isDebugOptionFlagSet");
    EXPECT_EQ(popResult(), 1);
    pushInt(context, 3 * 32 + 19);
    call("clearDebugOptionFlag");
    EXPECT_EQ(DebugOptionFlags[3], 0u);
    // Bits and indexes past the words and the table change nothing and read clear.
    std::uint32_t saved[kDebugOptionWordCount] = {};
    for (int i = 0; i < kDebugOptionWordCount; ++i) saved[i] = DebugOptionFlags[i];
    // The first value is the lowest number past the last word, the next is negative and the last
    // is far outside. The words saved above are compared afterwards, so a stray write into another
    // word would show as well.
    for (std::int32_t bit : {32 * kDebugOptionWordCount, -1, 100000}) {
        pushInt(context, bit);
        call("setDebugOptionFlag");
        pushInt(context, bit);
        call("isDebugOptionFlagSet");
        EXPECT_EQ(popResult(), 0);
    }
    for (int i = 0; i < kDebugOptionWordCount; ++i) EXPECT_EQ(DebugOptionFlags[i], saved[i]);
    pushInts({16, 77});
    call("setDebugOptionValue");
    EXPECT_EQ(DebugOptionValues[16], 77);
    pushInt(context, 16);
    call("getDebugOptionValue");
    EXPECT_EQ(popResult(), 77);
    // Index 16 kept its 77, but 17 reads 0 after being given 5, so the end of the table lies
    // between the two.
    pushInts({17, 5});
    call("setDebugOptionValue");
    pushInt(context, 17);
    call("getDebugOptionValue");
    EXPECT_EQ(popResult(), 0);
    EXPECT_EQ(depth(), 0);
}

// A waiting row leaves its argument on the stack while it waits and takes it when done.
TEST_F(GameNativesTest, TheMillisecondWaitEndsOnceTheClockHasPassedItsDeadline) {
    setGameApplication(&kClockOnly);
    gClock = 0xFFFFFF00u;  // the deadline wraps past zero
    pushInt(context, 0x80);
    call("waitMilliseconds");
    EXPECT_EQ(context->suspendCode, 1u);
    EXPECT_EQ(depth(), 1);
    // The start 0xFFFFFF00 plus 0x80 puts the deadline at 0xFFFFFF80, where the clock now stands.
    // Being equal is not enough: only the next step, to 0xFFFFFF81, ends the wait and takes the
    // argument off the stack.
    gClock += 0x80;  // at the deadline, not past it
    call("waitMilliseconds");
    EXPECT_EQ(context->suspendCode, 1u);
    gClock += 1;
    call("waitMilliseconds");
    EXPECT_EQ(context->suspendCode, 0u);
    EXPECT_EQ(depth(), 0);
    // A skipped cinema's wait ends at the first resume, whatever the clock says.
    pushInt(context, 100000);
    call("waitMilliseconds");
    // Bit 6 is the flag that isCinemaSkipping reads. It is set between the two calls, so the first
    // one has already suspended with 100000 ms to go. It is cleared again below so that the part
    // without a clock is tested by itself.
    context->flags |= 1u << 6;
    call("waitMilliseconds");
    EXPECT_EQ(context->suspendCode, 0u);
    EXPECT_EQ(depth(), 0);
    // Without a clock the wait ends at the first resume.
    context->flags &= ~(1u << 6);
    setGameApplication(nullptr);
    pushInt(context, 100000);
    call("waitMilliseconds");
    EXPECT_EQ(context->suspendCode, 1u);
    call("waitMilliseconds");
    EXPECT_EQ(context->suspendCode, 0u);
    EXPECT_EQ(depth(), 0);
}

// The first call suspends and the second one finishes, so the row has to remember on the context
// that it has already yielded.
TEST_F(GameNativesTest, YieldOnceAndTheContextFlagQueries) {
    call("yieldOnce");
    EXPECT_EQ(context->suspendCode, 1u);
    call("yieldOnce");
    EXPECT_EQ(context->suspendCode, 0u);
    struct Case {
        std::uint32_t flags;
        std::int32_t skipping, flag3, suspend;
    };
    const Case cases[] = {{kFlagMayPause, 0, 0, 1}, {kFlagMayPause | 1u << 6 | 1u << 3, 1, 1, 1}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        // Replaces just the three bits under test and keeps the others the context carries. The
        // last case leaves all three clear, including the one that SetUp set.
        context->flags = (context->flags & ~(kFlagMayPause | 1u << 6 | 1u << 3)) | c.flags;
        call("isCinemaSkipping");
        call("getContextFlag3");
        call("canSuspend");
        // The three answers were left on the stack together, so they come off in the reverse order
        // of the calls.
        EXPECT_EQ(popResult(), c.suspend);
        EXPECT_EQ(popResult(), c.flag3);
        EXPECT_EQ(popResult(), c.skipping);
    }
    EXPECT_EQ(depth(), 0);
}

TEST_F(GameNativesTest, FixedRowsDropTheirArgumentsAndAnswerTheirValues) {
    struct Case {
        const char* method;
        int pops;
        int pushes;
        std::int32_t answer;
    };
    // Each row is given as arguments taken, answers left and the answer's value. The save data
    // rows answer -1 and 1 here because no application is set; the application test below repeats
    // those two values in its absent column.
    const Case cases[] = {
        {"reserved40", 2, 0, 0},  {"reserved82", 0, 0, 0},   {"reserved100", 1, 0, 0},  {"reserved106", 0, 1, 0},
        {"reserved62", 0, 1, 0},  {"reserved127", 1, 1, 0},  {"reserved144", 2, 1, 1},  {"getConstant136", 0, 1, 136},
        {"returnsTrue", 0, 1, 1}, {"returnsTrueForName", 1, 1, 1}, {"discardNameAndValue", 2, 0, 0},
        {"zoneQueryZero", 1, 1, 0}, {"getZoneStoredValue", 0, 1, -1}, {"returnsTrueC", 0, 1, 1},
        {"isFileControllerBusy", 0, 1, 0}, {"runSaveDataCreator", 0, 1, -1}, {"isSaveDataCreatorIdle", 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        for (int i = 0; i < c.pops; ++i) pushInt(context, 9);
        call(c.method);
        // The depth must be exact before anything is popped, so this is an assertion that stops
        // the test; a row that took too much or too little would otherwise spoil the cases after
        // it.
        ASSERT_EQ(depth(), c.pushes);
        if (c.pushes) {
            EXPECT_EQ(popResult(), c.answer);
        }
    }
    const VmSlot* before = context->stackTop;
    call("reserved106");
    const VmSlot slot = popSlot(context);
    // The answer is a slot with type 0 as well as value 0, the form popString reads as null, where
    // popResult alone would see only a zero.
    EXPECT_EQ(slot.type, 0);
    EXPECT_EQ(slot.value, 0u);
    EXPECT_EQ(context->stackTop, before);
}

TEST_F(GameNativesTest, QuestRowsTestBeforeTheySetAndOnlyMainQuestsAreErased) {
    db::DatabaseMenu::createInstance();
    const auto questCall = [&](const char* method, std::initializer_list<std::int32_t> args) {
        pushInts(args);
        call(method);
    };
    // Completing needs a started quest, so this call must leave no flag behind; the query right
    // after it reads 0.
    questCall("completeQuest", {5});  // not started: nothing
    questCall("isQuestCompleted", {5});
    EXPECT_EQ(popResult(), 0);
    questCall("startQuest", {5});
    const std::int32_t number = db::getQuestNumber(5);
    EXPECT_GT(number, 0);
    questCall("startQuest", {7});
    // Quest 7 is started in between, so a repeated start that handed out a new order number for
    // quest 5 would be noticed.
    questCall("startQuest", {5});
    EXPECT_EQ(db::getQuestNumber(5), number);  // one order number
    questCall("completeQuest", {5});
    questCall("markQuestBit6", {5});
    questCall("setQuestStep", {1200, 4});  // a step is set whether or not the quest is started
    questCall("isQuestStarted", {5});
    questCall("isQuestCompleted", {5});
    questCall("isQuestBit6", {5});
    questCall("isQuestStep", {1200, 4});
    EXPECT_EQ(popResult(), 1);
    EXPECT_EQ(popResult(), 1);
    EXPECT_EQ(popResult(), 1);
    EXPECT_EQ(popResult(), 1);
    // Step 4 is kept as flag bit 5 of the quest. The same bit is looked at again after the refused
    // erase at the end.
    EXPECT_TRUE(db::isQuestFlagSet(1200, 5));

    questCall("startQuest", {2001});
    questCall("setQuestStep", {2001, 0});
    // Quest 2001 counts as a main quest and loses all eight flag bits. Quest 1200 below does not:
    // the call reports it by number and its step bit stays.
    questCall("eraseMainQuest", {2001});
    for (std::int32_t bit = 0; bit < 8; ++bit) EXPECT_FALSE(db::isQuestFlagSet(2001, bit)) << bit;
    // Messages are cleared first so that index 0 can only be the report of the call that follows.
    vireo::testing::clearScreenMessages();
    questCall("eraseMainQuest", {1200});
    ScreenMessage report{};
    ASSERT_TRUE(getScreenMessage(0, &report));
    EXPECT_NE(std::strstr(report.text, "(1200)"), nullptr) << report.text;
    EXPECT_TRUE(db::isQuestFlagSet(1200, 5));
    EXPECT_EQ(depth(), 0);
}

TEST_F(GameNativesTest, QuestNewsRowsWriteTheQuestLogMarks) {
    db::DatabaseMenu::createInstance();
    const auto questCall = [&](const char* method, std::initializer_list<std::int32_t> args) {
        pushInts(args);
        call(method);
    };
    questCall("isQuestNotNew", {1005});
    EXPECT_EQ(popResult(), 1);
    questCall("markQuestNew", {1005});  // not started: no notice, but the category shows news
    EXPECT_FALSE(db::isQuestNoticed(1005));
    // Sets the quest's started bit directly, without startQuest. The same markQuestNew call that
    // gave no notice before now gives one, and the news shows in category 2, where quest 1005
    // belongs.
    db::setQuestFlag(1005, 0, true);
    questCall("markQuestNew", {1005});
    EXPECT_TRUE(db::isQuestNoticed(1005));
    EXPECT_TRUE(db::isCategoryAvailable(2));
    EXPECT_TRUE(db::isCategoryNew(2));
    questCall("isQuestNotNew", {1005});
    EXPECT_EQ(popResult(), 0);
    // "Shown" is the inverse of the acknowledged bit the quest menu sets.
    questCall("setQuestHidden", {1, 0});
    EXPECT_TRUE(db::isCategoryAcknowledged(1));
    questCall("isQuestShown", {1});
    EXPECT_EQ(popResult(), 0);
    questCall("setQuestHidden", {1, 1});
    EXPECT_TRUE(db::isCategoryNew(1));
    questCall("isQuestShown", {1});
    EXPECT_EQ(popResult(), 1);
    EXPECT_EQ(depth(), 0);
}

TEST_F(GameNativesTest, StateRowsWithoutTheirDataAnswerEmpty) {
    // Without a data-sheet manager: no history record, no staff roll.
    for (const char* method : {"getHistoryRecordField10", "getHistoryRecordField7"}) {
        pushText("hist_001");
        pushInt(context, 1);
        call(method);
        EXPECT_EQ(popResult(), 0) << method;
    }
    pushText("hist_001");
    pushInt(context, 5);
    call("getHistoryRecordLinkName");
    // Rows that answer a name give an empty text here and not a null, so a script can use the
    // result without a test of its own.
    EXPECT_EQ(popString(), "");
    for (std::int32_t mode : {0, 2}) {
        pushInts({0, mode});
        call("getStaffRollName");
        EXPECT_EQ(popString(), "");
    }
    pushInt(context, 3);
    call("getZoneNameStub");
    EXPECT_EQ(popString(), "");
    EXPECT_EQ(depth(), 0);
}

// Lines are counted by the print sequence, which moves only while the log switch is set.
TEST_F(GameNativesTest, ScriptPrintsNeedTheirSwitchAndAbsentServicesLogOneLine) {
    // Two switches are involved. This one lets the log move at all, and without it every count
    // below would be 0. The script's own print switch, bit 19 of word 3, is set further down,
    // after the first round has shown that prints stay silent without it.
    DebugOptionFlags[kDebugLogWord] |= kDebugLogSwitch;
    const auto lines = [&](const std::function<void()>& step) {
        // Counting by difference leaves out whatever was logged before the step. The subtraction
        // is unsigned, so it stays right even if the sequence wraps around.
        const std::uint32_t before = vireo::testing::printSequence();
        step();
        return vireo::testing::printSequence() - before;
    };
    const auto printAll = [&] {
        pushInt(context, 5);
        call("printInt");
        pushInt(context, 0);
        call("printFloat");
        pushText("hello");
        call("printString");
        pushText(nullptr);
        call("printString");
    };
    EXPECT_EQ(lines(printAll), 0u);
    DebugOptionFlags[3] |= 1u << 19;
    EXPECT_EQ(lines(printAll), 3u);  // a null text prints nothing
    // printHalt writes its line even for a null text, unlike printString, which accounts for 3
    // lines from the four prints above.
    EXPECT_EQ(lines([&] {
                  pushText(nullptr);
                  call("printHalt");
              }),
              1u);
    setGameApplication(nullptr);
    EXPECT_EQ(lines([&] { call("getMainState"); }), 1u);
    EXPECT_EQ(popResult(), -1);
    EXPECT_EQ(depth(), 0);
}

TEST_F(GameNativesTest, TrophyQueriesAnswerTheLowByteOfTheTrophysInfo) {
    struct Case {
        std::int32_t trophy, want;
    };
    // Trophies 0, 39 and -3 answer 0xff, so that value tells a script that no such trophy exists,
    // while the listed but locked trophy 5 answers 0. Unlocking it without a host leaves it at 0.
    const Case cases[] = {{0, 0xff}, {39, 0xff}, {-3, 0xff}, {5, 0}};  // unlisted, or locked before any refresh
    for (const Case& c : cases) {
        pushInt(context, c.trophy);
        call("queryTrophy");
        EXPECT_EQ(popResult(), c.want) << c.trophy;
    }
    pushInt(context, 5);
    call("unlockTrophy");  // no trophy host: the request is dropped
    pushInt(context, 5);
    call("queryTrophy");
    EXPECT_EQ(popResult(), 0);
    EXPECT_EQ(depth(), 0);
}

// What the application rows hand over, recorded.
struct AppRecord {
    std::int32_t trigger = 0, parameter = 0;
    std::string name;
    std::uint32_t flags = 0;
    std::int32_t releases = 0;
    std::int32_t checks = 0;
} gApp;
// The entries go by position, and several share a signature, so two swapped ones could compile and
// still answer the wrong native. The lambdas capture nothing and record into gApp. The first
// entry, the clock, stays null because no row in this test waits for time.
const GameApplication kRecordingApplication{
    nullptr,
    []() -> std::int32_t { return 5; },
    [](std::uint32_t bit, bool on) { gApp.flags = on ? gApp.flags | 1u << bit : gApp.flags & ~(1u << bit); },
    []() { return gApp.flags; },
    [](std::int32_t trigger, std::int32_t parameter, const FixedName& name) {
        gApp.trigger = trigger;
        gApp.parameter = parameter;
        gApp.name = name.c_str();
    },
    []() -> std::int32_t { return 1; },
    []() { ++gApp.releases; },
    []() -> std::uint32_t { return 1234; },
    []() -> std::uint32_t { return 1u << 2 | 1u << 3; },
    [](std::int32_t* state) {
        *state = 0;
        return true;
    },
    []() { ++gApp.checks; },
    []() { return gApp.checks == 0; },
    [](std::int32_t* status) {
        *status = -7;  // a decoding failure
        return true;
    },
    [](std::int32_t* answer) {
        *answer = 1;  // saved
        return true;
    },
    [](std::int32_t* count) {
        *count = gApp.checks + 2;  // the slot files the check counted
        return true;
    },
};

TEST_F(GameNativesTest, ApplicationRowsGoThroughTheApplicationOrAnswerAbsent) {
    struct Read {
        const char* method;
        std::int32_t absent, present;
    };
    // Each row is given with its answer without an application and with the recording one.
    // isAppFlag9 is 0 in both, since the test sets only bits 28 and 30, and isSaveDataCreatorIdle
    // is 1 in both, since no check has been asked for when the rows are read.
    const Read reads[] = {{"getMainState", -1, 5}, {"pollMainReload", 0, 1}, {"isAppFlag28or29", 0, 1},
                          {"isAppFlag30", 0, 1}, {"isAppFlag9", 0, 0}, {"getRunningTimeMs", 0, 1234},
                          {"isAppSecondFlag3", 0, 1}, {"isFieldReadyFlag", 0, 1},
                          {"isSaveDataCreatorIdle", 1, 1}, {"getSaveDataCreatorValue", 0, -7},
                          {"runSaveDataCreator", -1, 1}};
    gApp = AppRecord{};
    gApp.flags = 1u << 30;
    // The pass without an application comes first and must leave no trace: the single check and
    // single release counted at the end belong to the second pass alone.
    for (const GameApplication* app : {static_cast<const GameApplication*>(nullptr), &kRecordingApplication}) {
        setGameApplication(app);
        pushInt(context, 1);
        // Comes before the reads because isAppFlag28or29 is expected to see bit 28. Bit 30 was put
        // in the record beforehand, and both have to be there at the end.
        call("setAppFlag28");
        for (const Read& r : reads) {
            call(r.method);
            EXPECT_EQ(popResult(), app ? r.present : r.absent) << r.method << (app ? " present" : " absent");
        }
        pushInts({7, 3});
        pushText("#tail_of_a_long_name");
        call("sendMainTrigger");
        call("releaseMainLoadedFile");
        // The slot check asked for is pending until the creator has run it.
        call("startSaveDataCreator");
        call("isSaveDataCreatorIdle");
        EXPECT_EQ(popResult(), app ? 0 : 1);
        call("getSaveDataCreatorResult");
        // The recording application answers its count of checks plus 2. One check has just been
        // asked for, so the result is 3; without an application it is -1.
        EXPECT_EQ(popResult(), app ? 3 : -1) << "the check's count";
        EXPECT_EQ(depth(), 0);
    }
    EXPECT_EQ(gApp.checks, 1);
    EXPECT_EQ(gApp.flags, 1u << 30 | 1u << 28);
    EXPECT_EQ(gApp.trigger, 7);
    EXPECT_EQ(gApp.parameter, 3);
    EXPECT_EQ(gApp.name, "#tail_of_a_long");  // a name keeps 15 characters
    EXPECT_EQ(gApp.releases, 1);
}

// Sheets written by the sheet writer and added to a data-sheet manager made for the test.
class GameSheetTest : public GameNativesTest {
protected:
    void SetUp() override {
        GameNativesTest::SetUp();
        ds::DatasheetManager::createInstance();
    }
    // Names are inserted at the front and walked from the back, so the sheets leave in the order
    // they were added, a parent before its child. The resident sheets are looked up again after
    // that, so the database does not hold on to sheets that are gone, and only then is the manager
    // destroyed.
    void TearDown() override {
        for (auto it = added.rbegin(); it != added.rend(); ++it) ds::DatasheetManager::instance()->removeSheet(*it);
        db::lookUpResidentDatasheets();
        ds::DatasheetManager::destroyInstance();
        GameNativesTest::TearDown();
    }
    // Turns the text into a packed sheet and adds it under the given parent, or under an empty
    // name for none. recordBytes must fit the fields, at four bytes each: 8 for the two of
    // r_staff, 32 for the eight of the history sheet. The assertions leave this helper only, not
    // the test.
    void addSheet(const std::string& text, const char* name, const char* parent, std::uint32_t recordBytes) {
        pack::KvqSheet sheet;
        std::string error;
        ASSERT_TRUE(pack::parseKvqText(text, &sheet, &error)) << error;
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << error;
        // The package needs an allocation of its own because bytes goes away on return. Nothing
        // here frees it once it has been handed to the manager.
        auto* package = new std::uint8_t[bytes.size()];
        std::memcpy(package, bytes.data(), bytes.size());
        ASSERT_EQ(0, ds::DatasheetManager::instance()->addSheet(FixedName::fromText(name),
                                                                 FixedName::fromText(parent ? parent : ""), package,
                                                                 std::uint32_t(bytes.size()), {1, recordBytes, nullptr, nullptr, 0},
                                                                 false));
        added.insert(added.begin(), FixedName::fromText(name));
    }
    std::string staffRoll(std::int32_t index, std::int32_t mode) {
        pushInts({index, mode});
        call("getStaffRollName");
        return popString();
    }
    std::vector<FixedName> added;
};

TEST_F(GameSheetTest, TheStaffRollListsTheRecordsOfTheModeAndAreaUpToTheFirstGap) {
    // Bit 0 mode 0, bit 1 mode 1, bit 6 listed, bit 2 the area of every other country.
    const std::string text = "sheet r_staff\nversion 1\nfield sName\nfield iFlags\n"
                             "row staff_id_0000 \"Ann\" 0x45\n"    // mode 0
                             "row staff_id_0001 \"Bob\" 0x46\n"    // mode 1
                             "row staff_id_0002 \"Cy\" 0x07\n"     // bit 6 clear
                             "row staff_id_0003 \"Dee\" 0x43\n"    // both modes, no area bit
                             "row staff_id_0004 \"Eve\" 0x47\n"    // both modes
                             "row staff_id_0006 \"Fay\" 0x47\n";   // after the gap at 5
    addSheet(text, "r_staff", nullptr, 8);
    // Mode 0 needs bits 0, 2 and 6. 0x45 has them, 0x46 lacks bit 0, 0x07 lacks bit 6, 0x43 lacks
    // bit 2 and 0x47 has them all, so Ann is entry 0 and Eve entry 1. Entry 2 is empty because the
    // missing id 0005 ends the list before Fay is reached.
    EXPECT_EQ(staffRoll(0, 0), "Ann");
    EXPECT_EQ(staffRoll(1, 0), "Eve");
    EXPECT_EQ(staffRoll(2, 0), "");
    EXPECT_EQ(staffRoll(0, 1), "Bob");
    EXPECT_EQ(staffRoll(1, 1), "Eve");
    EXPECT_EQ(staffRoll(0, 2), "");
    EXPECT_EQ(staffRoll(96, 0), "");
    EXPECT_EQ(depth(), 0);
}

TEST_F(GameSheetTest, HistoryRecordsGiveTheirPackedFieldsAndLinksByKind) {
    // The name comes from the database's own table, so the sheet written here is the one that the
    // look-up below finds.
    const char* history = db::residentDatasheetName(29);
    ASSERT_NE(history, nullptr);
    // Each packed field gets a value of its own, so an answer shows which bits were read. The top
    // of w6 holds 0x155 and the top of w5 holds 0x55, both for kind 0. The low parts of w7 hold 1,
    // 2 and 3, and those of w6 hold 4, 5 and 6, for kinds 1 to 3.
    const std::uint32_t w4 = 1u << 20, w5 = 2u | 0x55u << 21, w6 = 0x155u << 21 | 4u | 5u << 7 | 6u << 14,
                        w7 = 1u | 2u << 10 | 3u << 20;
    std::string text = std::string("sheet ") + history + "\nversion 1\n";
    for (int i = 0; i < 8; ++i) text += "field iW" + std::to_string(i) + "\n";
    text += "row hist_a 0 0 0 0 " + std::to_string(w4) + " " + std::to_string(w5) + " " + std::to_string(w6) + " " +
            std::to_string(w7) + "\n";
    addSheet(text, history, nullptr, 32);
    addSheet("sheet r_hist_sub\nversion 1\nfield iW0\nrow sub_a 0\nrow sub_b 0\nrow sub_c 0\n", "r_hist_sub", history, 4);
    // The look-up has to come after both sheets have been added, since sheets that arrive later
    // would not be seen by it.
    db::lookUpResidentDatasheets();
    struct Case {
        std::int32_t kind, ten, seven;
    };
    // Kind 9 answers the same as kind 3, so a kind above the known ones falls to the last pair of
    // fields.
    const Case cases[] = {{0, 0x155, 0x55}, {1, 1, 4}, {2, 2, 5}, {3, 3, 6}, {9, 3, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        pushText("hist_a");
        pushInt(context, c.kind);
        call("getHistoryRecordField10");
        EXPECT_EQ(popResult(), c.ten);
        pushText("hist_a");
        pushInt(context, c.kind);
        call("getHistoryRecordField7");
        EXPECT_EQ(popResult(), c.seven);
    }
    pushText("hist_a");
    pushInt(context, 0);
    call("getHistoryRecordLinkName");
    // The link is a row number in the child sheet: row 1, counted from zero, is sub_b.
    EXPECT_EQ(popString(), "sub_b");
    pushText("nobody");
    pushInt(context, 0);
    call("getHistoryRecordField10");
    EXPECT_EQ(popResult(), 0);
    EXPECT_EQ(depth(), 0);
}

TEST_F(GameNativesTest, ScriptErrorsAreReportedAndNullTextsAreNot) {
    vireo::testing::clearScreenMessages();
    pushText(nullptr);
    pushInt(context, 1);
    call("printScriptError");
    ScreenMessage report{};
    // A null text must produce no message at all, so this is checked before the real error is
    // sent, when the list is still empty.
    EXPECT_FALSE(getScreenMessage(0, &report));
    pushText("broken step");
    pushInt(context, 1);
    call("printScriptError");
    ASSERT_TRUE(getScreenMessage(0, &report));
    EXPECT_NE(std::strstr(report.text, "broken step"), nullptr) << report.text;
    EXPECT_EQ(depth(), 0);
}

TEST_F(GameNativesTest, NullSignalNamesNeverWaitAndReadClear) {
    // The task ids are shared state that may already be set up, and the reset at the end lets the
    // next test start from nothing.
    if (!main::scriptTaskIdsInitialised()) main::initScriptTaskIds(1);
    for (const char* method : {"registerSignal", "raiseSignal", "removeSignal", "waitSignal"}) {
        pushText(nullptr);
        call(method);
        EXPECT_EQ(context->suspendCode, 0u) << method;
        EXPECT_EQ(depth(), 0) << method;
    }
    pushText(nullptr);
    call("isSignalRaised");
    EXPECT_EQ(popResult(), 0);
    pushText("named");
    call("registerSignal");
    pushText("named");
    call("isSignalRaised");
    // Registering alone leaves the signal clear; only raising it sets it.
    EXPECT_EQ(popResult(), 0);
    pushText("named");
    call("raiseSignal");
    pushText("named");
    call("isSignalRaised");
    EXPECT_EQ(popResult(), 1);
    pushText("named");
    call("removeSignal");
    main::testing::resetScriptTaskIds();
}

// Past the limits scripts keep to, the signal rows report and change nothing, never stopping.
TEST_F(GameNativesTest, UnregisteredSignalsDoNothingAndAFullTableDropsTheNextOne) {
    if (!main::scriptTaskIdsInitialised()) main::initScriptTaskIds(1);
    // Messages are read by index from 0 until one is missing, so the first missing index is also
    // their number.
    const auto reports = [] {
        std::int32_t n = 0;
        ScreenMessage m{};
        while (getScreenMessage(n, &m)) ++n;
        return n;
    };
    pushText("nobody");
    call("raiseSignal");
    pushText("nobody");
    call("isSignalRaised");
    EXPECT_EQ(popResult(), 0);
    pushText("nobody");
    call("waitSignal");
    EXPECT_EQ(context->suspendCode, 0u) << "an unregistered name is not waited for";
    EXPECT_EQ(depth(), 0);
    pushText("nobody");
    call("registerSignal");
    pushText("nobody");
    call("isSignalRaised");
    EXPECT_EQ(popResult(), 0) << "raising it before it was registered left nothing behind";

    std::vector<std::string> names;
    // With "nobody" from above, these 127 bring the table to 128 signals, so the next one is the
    // 129th and is refused with one report.
    for (int i = 0; i < 127; ++i) names.push_back("signal_" + std::to_string(i));
    for (const std::string& name : names) {
        pushText(name.c_str());
        call("registerSignal");
    }
    vireo::testing::clearScreenMessages();
    pushText("one_too_many");
    call("registerSignal");
    EXPECT_EQ(reports(), 1);
    pushText("one_too_many");
    call("raiseSignal");
    pushText("one_too_many");
    call("isSignalRaised");
    EXPECT_EQ(popResult(), 0) << "the 129th signal was dropped";
    // The last signal that still fitted can be raised as usual, so the refused one did no harm to
    // the full table.
    pushText("signal_126");
    call("raiseSignal");
    pushText("signal_126");
    call("isSignalRaised");
    EXPECT_EQ(popResult(), 1);
    EXPECT_EQ(depth(), 0);
    main::testing::resetScriptTaskIds();
}

TEST_F(GameNativesTest, RunScriptAndWaitWithoutAFreeContextReportsAndGoesOn) {
    // Takes every free context from every pool so that the native finds none for its child. The
    // fixture's own context was acquired earlier and remains the caller's. All the held ones are
    // given back at the end, or later tests would run short.
    std::vector<VmContext*> held;
    while (VmContext* c = JavaVm::tryAcquireContext(kPoolAny)) held.push_back(c);
    ASSERT_FALSE(held.empty());
    vireo::testing::clearScreenMessages();
    pushText("scr_any");
    call("runScriptAndWait");
    EXPECT_EQ(context->suspendCode, 0u);
    EXPECT_EQ(depth(), 0);
    ScreenMessage report{};
    ASSERT_TRUE(getScreenMessage(0, &report));
    EXPECT_NE(std::strstr(report.text, "runScriptAndWait"), nullptr) << report.text;
    for (VmContext* c : held) JavaVm::releaseContext(c);
}

// The rows that reach the GUI facade's list query and the party manager's names follow
// their owners; without a party manager the names read empty.
TEST_F(GameNativesTest, TheDlcRowsFollowTheFacadeAndTheThirdNameIsThePartyManagers) {
    call("requestDlcListRefresh");
    EXPECT_EQ(popResult(), 0);
    call("isDlcListIdle");
    // Compared with the facade's own answer instead of a fixed value, so the test holds whichever
    // state the facade is in.
    EXPECT_EQ(popResult(), gui::api::isDlcListIdle() ? 1 : 0);
    pushText("third");
    call("setPartyThirdName");
    call("getPartyThirdName");
    EXPECT_EQ(popString(), "");
    db::DatabasePartyManager::createInstance();
    pushText("third_name_is_long");
    call("setPartyThirdName");
    call("getPartyThirdName");
    // A name keeps 15 characters, so "third_name_is_long" loses its last three. The second name
    // stays empty, which shows that the setter wrote to the right place.
    EXPECT_EQ(popString(), "third_name_is_l");
    call("getPartySecondName");
    EXPECT_EQ(popString(), "");
    EXPECT_EQ(depth(), 0);
    db::DatabasePartyManager::destroyInstance();
}

// The menu rows over the menu record: unlock bits with their new-unlock mark, the global
// flags (bit 10 pairs with 11, bit 2 never reads set), and the clears.
TEST_F(GameNativesTest, MenuUnlockBitsGlobalFlagsAndTheirClearsAreTheMenuRecords) {
    db::DatabaseMenu::createInstance();
    db::DatabaseMenu::instance()->reset();
    // For rows that leave an answer, which is popped at once; run below is for rows that leave
    // none. Using the wrong one would shift every later answer by a slot, and the depth check at
    // the end would fail.
    const auto ask = [this](const char* method, std::initializer_list<std::int32_t> args) {
        pushInts(args);
        call(method);
        return popResult();
    };
    const auto run = [this](const char* method, std::initializer_list<std::int32_t> args) {
        pushInts(args);
        call(method);
    };
    run("clearMenuFlags", {});
    run("setMenuUnlocked", {5, 1});
    EXPECT_EQ(ask("isMenuUnlocked", {5}), 1);
    EXPECT_TRUE(db::isUnlockBitA(5)) << "the bit the menus read";
    // Flag 8 is the new-unlock mark. It has its own clear, and clearing it does not lock the menu
    // again.
    EXPECT_EQ(ask("isMenuFlagSet", {8}), 1) << "setting raises the new-unlock mark";
    run("clearMenuFlags", {});
    EXPECT_EQ(ask("isMenuFlagSet", {8}), 0);
    run("setMenuGlobalFlag", {10, 1});
    EXPECT_EQ(ask("isMenuGlobalFlagSet", {10}), 1);
    EXPECT_EQ(ask("isMenuGlobalFlagSet", {11}), 1);
    run("setMenuGlobalFlag", {2, 1});
    EXPECT_EQ(ask("isMenuGlobalFlagSet", {2}), 0);
    run("setMenuGlobalFlag", {10, 0});
    EXPECT_EQ(ask("isMenuGlobalFlagSet", {11}), 0);
    // Also sets the global flags, of which 31 is read here, and leaves menu 26 out. Clearing the
    // global flags and clearing the unlock bits are separate calls, checked one after the other.
    run("unlockAllMenus", {});
    EXPECT_EQ(ask("isMenuUnlocked", {200}), 1);
    EXPECT_EQ(ask("isMenuUnlocked", {26}), 0) << "the navigation map stays hidden";
    EXPECT_EQ(ask("isMenuGlobalFlagSet", {31}), 1);
    run("clearMenuGlobalFlags", {});
    EXPECT_EQ(ask("isMenuGlobalFlagSet", {31}), 0);
    run("clearMenuStateA", {});
    EXPECT_EQ(ask("isMenuUnlocked", {5}), 0);
    pushText("no_such_clip");
    call("getMenuBitForRecord");
    EXPECT_EQ(popResult(), 0);
    pushText("no_such_clip");
    pushInts({1});
    call("unlockMenuRecord");
    EXPECT_EQ(depth(), 0);
    db::DatabaseMenu::instance()->reset();
}

// Task ids the watchers watch.
class WatchedTasks : public main::ScriptTaskIdServer {
public:
    std::uint32_t getKind() const override { return 3; }
};
// Global because the hook that fills it is a lambda without captures; the test empties it before
// use.
std::vector<std::string> gWatcherRuns;

// Every watcher of an ended task runs, each through the main queue, with the task's caller
// name; the script's own call never waits for them.
TEST_F(GameNativesTest, EveryWatcherOfAnEndedTaskRunsThroughTheMainQueue) {
    if (!main::scriptTaskIdsInitialised()) main::initScriptTaskIds(1);
    DelegateQueue queue(nullptr, 0x4000);
    main::setScriptTaskWaitQueue(&queue);
    // The hook is shared by the whole program, so the old one is kept and put back at the end. The
    // queue lives on this test's stack and is likewise unset before it goes out of scope.
    const main::ScriptStaticCall before = main::scriptStaticCall();
    main::setScriptStaticCall([](const FixedName* caller, const FixedName* id, const char*) -> std::int32_t {
        gWatcherRuns.push_back(std::string(caller->c_str()) + " " + id->c_str());
        return 0;
    });
    gWatcherRuns.clear();
    {
        WatchedTasks tasks;
        const std::uint32_t task = tasks.issueId();
        for (const char* id : {"scr_first", "scr_second"}) {
            pushInts({std::int32_t(task)});
            pushText(id);
            call("onScriptTaskEnd");
        }
        EXPECT_EQ(depth(), 0);
        EXPECT_EQ(main::getScriptTaskWaitCount(), 2);
        // Releasing the id ends the task, but it only places the two runs in the queue. Nothing
        // has run until queue.run() is called, and then they come in the order the watchers were
        // added.
        main::ScriptTaskIdServer::releaseId(task);
        EXPECT_TRUE(gWatcherRuns.empty()) << "the runs wait for the main thread's turn";
        queue.run();
        char caller[16];
        // "task0x" and eight hex digits make 14 characters, so with the closing zero the name fits
        // the 16 bytes and also the 15 characters a name can keep.
        std::snprintf(caller, sizeof caller, "task0x%08x", task);
        EXPECT_EQ(gWatcherRuns, (std::vector<std::string>{std::string(caller) + " scr_first",
                                                           std::string(caller) + " scr_second"}));
        EXPECT_EQ(main::getScriptTaskWaitCount(), 0);
    }
    main::setScriptStaticCall(before);
    main::setScriptTaskWaitQueue(nullptr);
    main::testing::resetScriptTaskIds();
}

// A child script of an unknown id is reported by the call and not waited for.
TEST_F(GameNativesTest, RunScriptAndWaitOfAnUnknownIdReportsAndGoesOn) {
    vireo::testing::clearScreenMessages();
    pushText("scr_nowhere");
    call("runScriptAndWait");
    EXPECT_EQ(context->suspendCode, 0u);
    EXPECT_EQ(depth(), 0);
    ScreenMessage report{};
    ASSERT_TRUE(getScreenMessage(0, &report));
    EXPECT_NE(std::strstr(report.text, "指定したスクリプトID<scr_nowhere> が見つかりません。"), nullptr) << report.text;
}

// One "opt_silver" leaves the bag whatever name the script passes; with none in the bag the
// database reports the missing item and nothing changes.
TEST_F(GameNativesTest, RemoveSilverOptionTakesOneSilverWhateverTheNameOrReports) {
    db::DatabasePartyManager::createInstance();
    db::ItemBagSet& bags = db::DatabasePartyManager::instance()->itemBags();
    const FixedName silver = FixedName::fromText("opt_silver");
    const FixedName other = FixedName::fromText("opt_other");
    // The bag starts with the named option but no silver one, so the first call has to report a
    // missing opt_silver and leave opt_other at 1. After two silver ones are added, the second
    // call takes one and leaves 1.
    bags.push(0, other, 1);
    vireo::testing::clearScreenMessages();
    pushText("opt_other");
    call("removeSilverOption");
    ScreenMessage report{};
    ASSERT_TRUE(getScreenMessage(0, &report));
    EXPECT_NE(std::strstr(report.text, "opt_silver"), nullptr) << report.text;
    EXPECT_EQ(bags.count(0, other), 1) << "the name the script gave is not taken";
    bags.push(0, silver, 2);
    pushText("anything");
    call("removeSilverOption");
    EXPECT_EQ(bags.count(0, silver), 1);
    EXPECT_EQ(depth(), 0);
    db::DatabasePartyManager::destroyInstance();
}

using test::ListedNative;

std::vector<ListedNative> listedNatives() { return test::listedNatives(VIREO_GAME_NATIVES); }

// Task ids the scripts wait on.
class DemoTasks : public main::ScriptTaskIdServer {
public:
    std::uint32_t getKind() const override { return 3; }
};

// Compiled scripts over the Game class as the program ships it.
class GameScriptTest : public test::MachineTest {
protected:
    // The table is a member because the machine is given a bare pointer into it; it must not grow
    // or go away while scripts run. The null row marks its end. It is set before the two classes
    // are loaded, whose native calls depend on it.
    void SetUp() override {
        table_ = gameRows();
        table_.push_back(NativeRow{nullptr, nullptr, nullptr});
        setNativeTable(table_.data());
        ASSERT_NE(test::loadFixture("game", "Game"), nullptr);
        ASSERT_NE(test::loadFixture("game", "GameDemo"), nullptr);
        context_ = JavaVm::acquireContext(kPoolNorm);
        if (!main::scriptTaskIdsInitialised()) main::initScriptTaskIds(1);
    }
    void TearDown() override {
        JavaVm::releaseContext(context_);
        main::testing::resetScriptTaskIds();
        setGameApplication(nullptr);
        db::DatabaseMenu::destroyInstance();
        db::DatabaseConfig::destroyInstance();
        MachineTest::TearDown();
    }
    // The call's return code in *code.
    std::int32_t script(const char* method, std::initializer_list<std::int32_t> args, int* code) {
        // Integers are passed as host arguments in the script's declared order. The result starts
        // as zero, so a caller that expects a pause should look at the code and not at the
        // returned value.
        std::vector<VmHostArg> host;
        for (std::int32_t a : args) host.push_back(VmHostArg{kHostInt, std::uint32_t(a), nullptr});
        VmSlot result{};
        *code = callByName(context_, "GameDemo", method, host.data(), int(host.size()), &result, kHostInt);
        return std::int32_t(result.value);
    }
    // For scripts that must finish in a single call; a pause or an error fails the test here,
    // under the method's name.
    std::int32_t script(const char* method, std::initializer_list<std::int32_t> args) {
        int code = -1;
        const std::int32_t r = script(method, args, &code);
        EXPECT_EQ(code, kCallDone) << method;
        return r;
    }
    std::vector<NativeRow> table_;
    VmContext* context_ = nullptr;
};

TEST_F(GameScriptTest, EveryListedNativeBindsToItsRowAndEveryRowIsListed) {
    const ClassRecord* game = findClass("Game");
    ASSERT_NE(game, nullptr);
    const std::vector<ListedNative> listed = listedNatives();
    // Equal sizes, unique names and a matching function for each listed native together make the
    // list and the rows one to one, with none left over on either side.
    ASSERT_EQ(listed.size(), gameRows().size());
    for (const ListedNative& n : listed) {
        SCOPED_TRACE(n.method + n.descriptor);
        EXPECT_EQ(n.className, "Game");
        const MethodRecord* method = findMethod(game, n.method.c_str(), n.descriptor.c_str());
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(nativeFunctionOf(method), rowOf(n.method.c_str()));
    }
}

TEST_F(GameScriptTest, MenuUnlockBitsAndMenuFlagsAreTheDatabasesOwn) {
    db::DatabaseMenu::createInstance();
    db::DatabaseMenu::instance()->reset();
    EXPECT_EQ(script("menuBits", {21}), 1010);
    EXPECT_FALSE(db::isMenuUnlocked(21));
    db::setUnlockBitA(5, true);
    EXPECT_TRUE(db::isMenuUnlocked(5)) << "the bit the menus read is the one a script writes";
    db::DatabaseMenu::instance()->reset();
}

// The capped counter is the party manager's step counter, which stops at 10,000; 0 without
// a party manager.
TEST_F(GameScriptTest, TheCappedPartyCounterIsThePartysStepCounter) {
    EXPECT_EQ(script("partyCounter", {}), 0);
    db::DatabasePartyManager::createInstance();
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    party->addStepCounter(1234);
    // The script answers twice the counter. Three more steps of 4000 would bring 1234 to 13234,
    // but the counter stops at 10000, so the script answers 20000.
    EXPECT_EQ(script("partyCounter", {}), 2 * 1234);
    for (int i = 0; i < 3; ++i) party->addStepCounter(4000);
    EXPECT_EQ(script("partyCounter", {}), 2 * 10000);
    db::DatabasePartyManager::destroyInstance();
}

TEST_F(GameScriptTest, AScriptBuildsComparesAndParsesStrings) {
    EXPECT_EQ(script("strings", {}), 11111111);
}

TEST_F(GameScriptTest, AScriptStartsAQuestOnceAndCompletesItAfterwards) {
    EXPECT_EQ(script("quest", {12}), 0);  // no menu database: every flag reads clear
    db::DatabaseMenu::createInstance();
    EXPECT_EQ(script("quest", {12}), 111);
    EXPECT_GT(db::getQuestNumber(12), 0);
}

TEST_F(GameScriptTest, AConfigurationFlagReadsBackAsSet) {
    EXPECT_EQ(script("config", {3, 1}), 0);  // no configuration yet
    db::DatabaseConfig::createInstance();
    EXPECT_EQ(script("config", {3, 1}), 1);
    EXPECT_EQ(script("config", {3, 0}), 0);
}

TEST_F(GameScriptTest, AScriptWaitsForItsTaskThenItsSignal) {
    context_->flags |= kFlagMayPause;
    DemoTasks tasks;
    const std::uint32_t task = tasks.issueId();
    // Registered before the script starts, because a wait on an unregistered name does not wait at
    // all and the script would run straight through.
    main::addScriptSignal("demo_signal");
    int code = 0;
    script("waitTaskThenSignal", {std::int32_t(task)}, &code);
    EXPECT_EQ(code, kCallPaused);
    // Calling the same method on the same context again resumes the paused run and does not start
    // a new one, so each call moves the script by one step at most.
    script("waitTaskThenSignal", {std::int32_t(task)}, &code);
    EXPECT_EQ(code, kCallPaused);  // the task still runs
    main::ScriptTaskIdServer::releaseId(task);
    script("waitTaskThenSignal", {std::int32_t(task)}, &code);
    EXPECT_EQ(code, kCallPaused);  // the signal's first call waits without looking
    script("waitTaskThenSignal", {std::int32_t(task)}, &code);
    EXPECT_EQ(code, kCallPaused);
    main::setScriptSignal("demo_signal");
    EXPECT_EQ(script("waitTaskThenSignal", {std::int32_t(task)}, &code), 1);
    EXPECT_EQ(code, kCallDone);
    main::removeScriptSignal("demo_signal");
}

TEST_F(GameScriptTest, AnEndedTaskStillCostsOneResume) {
    context_->flags |= kFlagMayPause;
    main::addScriptSignal("demo_signal");
    main::setScriptSignal("demo_signal");
    int code = 0;
    script("waitTaskThenSignal", {12345}, &code);  // never issued: already ended
    EXPECT_EQ(code, kCallPaused);
    script("waitTaskThenSignal", {12345}, &code);
    // Even with the task ended and the signal raised beforehand, each wait suspends once before it
    // looks. Two waits therefore cost two pauses, and the third call finishes.
    EXPECT_EQ(code, kCallPaused);  // on to the signal, which waits once
    EXPECT_EQ(script("waitTaskThenSignal", {12345}, &code), 1);
    EXPECT_EQ(code, kCallDone);
    main::removeScriptSignal("demo_signal");
}

TEST_F(GameScriptTest, AChildScriptRunsInItsOwnContextUntilItEnds) {
    context_->flags |= kFlagMayPause;
    // Adds up the contexts in use over all pools, because the test does not depend on which pool
    // the child is taken from.
    const auto held = [] {
        std::uint32_t n = 0;
        for (int pool = 0; pool < kPoolCount; ++pool) n += testing::poolInUse(pool);
        return n;
    };
    const std::uint32_t before = held();
    int code = 0;
    script("runChild", {}, &code);
    EXPECT_EQ(code, kCallPaused);  // the child yielded once
    // While the script is paused, its child holds exactly one more context. Once the child ends,
    // that context is back in its pool and the parent no longer points at it.
    EXPECT_EQ(held(), before + 1);
    EXPECT_EQ(script("runChild", {}, &code), 105);
    EXPECT_EQ(code, kCallDone);
    EXPECT_EQ(held(), before);
    EXPECT_EQ(context_->childContext, nullptr);
    EXPECT_EQ(testing::dynamicScriptCount(), 0);
}

TEST_F(GameScriptTest, AScriptHeapHoldsTheScriptsObjectsUntilItSwitchesBack) {
    EXPECT_EQ(script("borrowedHeap", {4096}), 3);
    // A flag still set here would mean that the context was left on the script's heap after the
    // script had finished.
    EXPECT_EQ(context_->flags & kFlagBorrowedHeap, 0u);
    // A size larger than the buffer already made is refused: the heap in use stays as it is.
    EXPECT_EQ(script("growHeap", {4096, 8192}), 1);
    EXPECT_EQ(context_->flags & kFlagBorrowedHeap, 0u);
}

TEST_F(GameScriptTest, AnEndedTaskRunsTheScriptItsWatcherNamed) {
    DemoTasks tasks;
    const std::uint32_t task = tasks.issueId();
    EXPECT_EQ(script("watchTask", {std::int32_t(task)}), 0);
    EXPECT_EQ(main::getScriptTaskWaitCount(), 1);
    main::ScriptTaskIdServer::releaseId(task);
    // No wait queue is set in this test, so the watcher is used up as soon as the id is released,
    // with no queue to run first; the last call confirms that its script ran once.
    EXPECT_EQ(main::getScriptTaskWaitCount(), 0);
    EXPECT_EQ(script("watchedRuns", {}), 1);
}

TEST_F(GameScriptTest, AMillisecondWaitLastsUntilTheSceneClockPassesIt) {
    context_->flags |= kFlagMayPause;
    setGameApplication(&kClockOnly);
    gClock = 1000;
    int code = 0;
    script("waitMs", {0}, &code);
    EXPECT_EQ(code, kCallPaused);
    script("waitMs", {0}, &code);
    // A wait of 0 ms has its deadline at the starting time, 1000. The clock must be past the
    // deadline and not just at it, so the script stays paused until the clock reads 1016.
    EXPECT_EQ(code, kCallPaused);  // the clock has not moved
    gClock = 1016;
    EXPECT_EQ(script("waitMs", {0}, &code), 1);
    EXPECT_EQ(code, kCallDone);
}

}  // namespace
}  // namespace vireo::lang::java::natives
