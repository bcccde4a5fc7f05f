// Class files and the class table: javac output loads and runs, refused and damaged files
// are turned away without touching memory outside their bytes, prepared images round-trip,
// names collide into renamed classes, and natives bind by simple class name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "JavaTestSupport.h"

namespace vireo::lang::java {
namespace {

using test::callInt;
using test::classBytes;
using test::loadFixture;

// Gives each test one VM context to call Java methods through. Tests that just load or parse
// classes leave it unused.
class ClassFileTest : public test::MachineTest {
protected:
    void SetUp() override { context_ = JavaVm::acquireContext(kPoolNorm); }
    void TearDown() override {
        // The context is given back before the base fixture's teardown runs, so nothing acquired
        // here is still held at that point.
        JavaVm::releaseContext(context_);
        MachineTest::TearDown();
    }
    VmContext* context_ = nullptr;
};

TEST_F(ClassFileTest, JavacClassesLoadWithSuperclassesAndRun) {
    loadFixture("diff", "Base");
    loadFixture("diff", "Sub");
    loadFixture("diff", "Diff");
    int code = 0;
    EXPECT_EQ(callInt(context_, "Diff", "fibs", &code), 144);
    // The status comes back through a separate out-parameter, so it is checked beside the value:
    // 144 counts when the call also ran to its end.
    EXPECT_EQ(code, kCallDone);
    // Base's constructor fields come first; Sub's own field follows them.
    EXPECT_EQ(callInt(context_, "Diff", "inheritance"), (1 + 20) * 100 + 5 + 1 + 20);
    // A subclass's slot count includes the inherited fields: Base has 2, Sub adds 1, which makes
    // 3.
    EXPECT_EQ(instanceFieldSlots(findClass("Sub")), 3u);
    EXPECT_EQ(instanceFieldSlots(findClass("Base")), 2u);
}

TEST_F(ClassFileTest, DeprecatedFieldsThrowsClausesAndWideConstantsLoadAndRun) {
    ::testing::internal::CaptureStdout();
    // The capture surrounds the load alone, because the message about double is printed while the
    // class loads. It is a warning, not a refusal: run is called afterwards and must return
    // 777784.
    loadFixture("load", "Legacy");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("can't use double , use float !"), std::string::npos);
    EXPECT_EQ(callInt(context_, "Legacy", "run"), 3 + 4 + 777777);
}

TEST_F(ClassFileTest, LambdasAndIndyStringConcatenationAreRefusedWithAMessage) {
    struct Case {
        const char* group;
        const char* name;
    } cases[] = {{"lambda", "Lam"}, {"concat", "Cat"}};
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes = classBytes(c.group, c.name);
        ASSERT_FALSE(bytes.empty());
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(loadClassFile(bytes.data(), bytes.size()), nullptr) << c.name;
        const std::string out = ::testing::internal::GetCapturedStdout();
        // The message shows where the load stops: at a constant pool entry whose tag the reader
        // does not know, before any method could run.
        EXPECT_NE(out.find("unknown constant tag"), std::string::npos) << out;
        // A refused class must leave no entry under its name.
        EXPECT_EQ(findClass(c.name), nullptr);
    }
}

// A file that reads as a class in every other way but lacks the class-file start is
// refused, naming the class; the same bytes with the start load.
TEST_F(ClassFileTest, AClassWithoutItsMagicIsRefusedByName) {
    std::vector<std::uint8_t> bytes = classBytes("load", "Overloads");
    ASSERT_GE(bytes.size(), 4u);
    // Three wrong starts: all zero, the right value with its lowest bit flipped, and the right
    // value in reversed byte order. The last would pass in a reader that took the bytes in the
    // wrong order.
    for (std::uint32_t magic : {0u, 0xCAFEBABFu, 0xBEBAFECAu}) {
        std::vector<std::uint8_t> wrong = bytes;
        // Writes the number high byte first, as class files store it: for 0xCAFEBABF the shifts
        // 24, 16, 8 and 0 give CA FE BA BF.
        for (int i = 0; i < 4; ++i) wrong[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(magic >> (24 - 8 * i));
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(loadClassFile(wrong.data(), wrong.size()), nullptr) << std::hex << magic;
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("class file refused: Overloads does not begin with 0xCAFEBABE"), std::string::npos) << out;
        EXPECT_EQ(findClass("Overloads"), nullptr);
    }
    // The untouched bytes load, which pins the refusals above on the four replaced bytes.
    LoadedClass* loaded = loadClassFile(bytes.data(), bytes.size());
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(findClass("Overloads"), nullptr);
    unloadClassFile(loaded);
}

TEST_F(ClassFileTest, EveryTruncationIsRefused) {
    for (const char* name : {"Legacy", "Overloads", "Foo"}) {
        const std::vector<std::uint8_t> bytes = classBytes("load", name);
        // The whole file has to parse first, otherwise a refused prefix would prove nothing about
        // the cut.
        ASSERT_TRUE(testing::parseAndDiscard(bytes.data(), bytes.size())) << name;
        ::testing::internal::CaptureStdout();
        // Runs from the empty input up to one byte short of the full file.
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            // A copy of exactly n bytes, so reading past it is an error the sanitizer sees.
            std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_FALSE(testing::parseAndDiscard(prefix.data(), prefix.size())) << name << " cut at " << n;
        }
        ::testing::internal::GetCapturedStdout();
    }
    const std::vector<std::uint8_t> bytes = classBytes("load", "Overloads");
    std::vector<std::uint8_t> half(bytes.begin(),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
    ::testing::internal::CaptureStdout();
    // The loop above goes through parseAndDiscard. This cut goes through the real loader, which
    // must also leave the class count at 0.
    EXPECT_EQ(loadClassFile(half.data(), half.size()), nullptr);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(loadedClassCount(), 0);
}

TEST_F(ClassFileTest, CorruptedClassFilesAndImagesNeverReadOutsideTheirBytes) {
    const std::vector<std::uint8_t> bytes = classBytes("diff", "Diff");
    LoadedClass* loaded = loadFixture("load", "Overloads");
    std::vector<std::uint8_t> image(8192);
    // The buffer is larger than the image, and writeClassImage returns the length used, so the
    // resize trims it. Without the trim, many of the random hits would land in unused zeros.
    image.resize(testing::writeClassImage(loaded, image.data(), image.size()));
    ASSERT_FALSE(image.empty());
    // The fixed seed repeats the same damage in every run, so a failure can be reproduced.
    std::mt19937 random(12345);
    ::testing::internal::CaptureStdout();
    for (const std::vector<std::uint8_t>* original :
         {&bytes, static_cast<const std::vector<std::uint8_t>*>(&image)}) {
        for (int round = 0; round < 1500; ++round) {
            std::vector<std::uint8_t> damaged = *original;
            // Between 1 and 4 bytes are overwritten. A position can be drawn twice, or receive the
            // value it already had, so a round may change fewer.
            const int flips = 1 + static_cast<int>(random() % 4);
            for (int f = 0; f < flips; ++f)
                damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
            // The result is ignored on purpose: some damaged inputs may still parse. What counts
            // is that the parser returns without a crash or a sanitizer report.
            testing::parseAndDiscard(damaged.data(), damaged.size());
        }
    }
    ::testing::internal::GetCapturedStdout();
}

TEST_F(ClassFileTest, PreparedImageOfALoadedClassLoadsAndRunsAgain) {
    LoadedClass* loaded = loadFixture("load", "Overloads");
    EXPECT_EQ(callInt(context_, "Overloads", "run"), 1234);
    std::vector<std::uint8_t> image(8192);
    // The image is written after run has executed, so this also covers a class that has already
    // been used.
    image.resize(testing::writeClassImage(loaded, image.data(), image.size()));
    ASSERT_GT(image.size(), 56u);
    EXPECT_EQ(std::memcmp(image.data(), "SSSS", 4), 0);
    // The name must be free before the image is loaded; with the first copy still present, the
    // second would be renamed and the lookup by "Overloads" would find the old one.
    unloadClassFile(loaded);
    EXPECT_EQ(findClass("Overloads"), nullptr);

    // The same entry point takes javac files and prepared images; here the input starts with SSSS
    // instead of the class-file magic.
    LoadedClass* again = loadClassFile(image.data(), image.size());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(callInt(context_, "Overloads", "run"), 1234);
}

// javac's line tables and source file name stay with the class, in its prepared image too;
// an image whose line table names a position outside the code, or claims more rows than it
// holds, is refused.
TEST_F(ClassFileTest, LineTablesAndTheSourceNameSurviveThePreparedImageAndBadOnesAreRefused) {
    LoadedClass* loaded = loadFixture("lines", "Lines");
    ASSERT_NE(loaded, nullptr);
    std::vector<std::uint8_t> image(8192);
    image.resize(testing::writeClassImage(loaded, image.data(), image.size()));
    ASSERT_GT(image.size(), 56u);
    // Unloading first means that everything checked below comes from the image, not from the class
    // javac's file produced.
    unloadClassFile(loaded);
    LoadedClass* again = loadClassFile(image.data(), image.size());
    ASSERT_NE(again, nullptr);
    const ClassRecord* c = classAt(static_cast<int>(again->slot));
    ASSERT_NE(c->sourceFile, 0u);
    EXPECT_STREQ(vmText(c->sourceFile), "Lines.java");
    const MethodRecord* run = findMethod(c, "run", "()I");
    ASSERT_NE(run, nullptr);
    ASSERT_NE(codeOf(run)->lineTable, 0u);
    const auto* table = static_cast<const std::uint8_t*>(vmPtr(codeOf(run)->lineTable));
    std::uint32_t rows;
    // The table begins with a 32-bit row count. memcpy reads it without requiring the byte pointer
    // to be aligned.
    std::memcpy(&rows, table, 4);
    EXPECT_EQ(rows, 4u);
    EXPECT_EQ(callInt(context_, "Lines", "run"), 3);

    // run's table in the image: four rows (start pc, line), little-endian.
    const std::uint8_t runTable[] = {4, 0, 0, 0, 0, 0, 9, 0, 2, 0, 10, 0, 7, 0, 11, 0, 11, 0, 12, 0};
    const auto at = std::search(image.begin(), image.end(), std::begin(runTable), std::end(runTable));
    ASSERT_NE(at, image.end());
    const std::size_t offset = static_cast<std::size_t>(at - image.begin());
    // The unchanged image is accepted, so each refusal below is due to the single byte altered in
    // its copy.
    EXPECT_TRUE(classBytesLoad(image.data(), image.size()));
    ::testing::internal::CaptureStdout();
    std::vector<std::uint8_t> pastCode = image;
    // Offset 16 skips the 4-byte count and three 4-byte rows, landing on the low byte of the last
    // start pc, which goes from 11 to 255.
    pastCode[offset + 16] = 0xFF;  // the last row's start pc: 255, past the code's end
    EXPECT_FALSE(classBytesLoad(pastCode.data(), pastCode.size()));
    std::vector<std::uint8_t> tooMany = image;
    // Byte 2 of the little-endian count is worth 65536, so 4 becomes 65536 + 4, far more rows than
    // the image has room for.
    tooMany[offset + 2] = 0x01;  // 65,540 rows
    EXPECT_FALSE(classBytesLoad(tooMany.data(), tooMany.size()));
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("bad line table of method"), std::string::npos) << said;
}

TEST_F(ClassFileTest, EncipheredImagesAreRefused) {
    std::vector<std::uint8_t> image(256, 0);
    // Behind the four-letter start there are just zeros, so the test needs no real enciphered
    // content.
    std::memcpy(image.data(), "TTTT", 4);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(loadClassFile(image.data(), image.size()), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("enciphered"), std::string::npos);
}

TEST_F(ClassFileTest, SameClassLoadedAgainIsRenamedAndTheFirstKeepsItsName) {
    LoadedClass* first = loadFixture("load", "Foo");
    LoadedClass* second = loadFixture("load", "Foo");
    LoadedClass* third = loadFixture("load", "Foo");
    EXPECT_EQ(findClass("Foo"), classAt(static_cast<int>(first->slot)));
    // Each further collision replaces one more leading character with an underscore: Foo, then
    // _oo, then __o.
    EXPECT_EQ(findClass("_oo"), classAt(static_cast<int>(second->slot)));
    EXPECT_EQ(findClass("__o"), classAt(static_cast<int>(third->slot)));
    // Each copy has its own statics, initialised once.
    EXPECT_EQ(callInt(context_, "Foo", "count"), 1);
    // Were the statics shared, initialising three copies would have pushed the count past 1.
    EXPECT_EQ(callInt(context_, "__o", "count"), 1);
    unloadClassFile(second);
    // Unloading the middle copy removes its own name and leaves the first copy reachable.
    EXPECT_EQ(findClass("_oo"), nullptr);
    EXPECT_NE(findClass("Foo"), nullptr);
}

TEST_F(ClassFileTest, TheClassAfterTheLastSlotIsRefusedWithTheMessage) {
    // Static initialisers are switched off, so filling the table exercises loading without running
    // Java code for each class.
    testing::setStaticInitEnabled(false);
    std::vector<std::uint8_t> bytes = classBytes("load", "K000");
    auto rename = [&](int n) {
        char name[5];
        // The new name must be as long as K000, since the constant pool stores string lengths: 7
        // becomes K007. The five-byte buffer holds four characters and the terminator.
        std::snprintf(name, sizeof name, "K%03d", n);
        std::vector<std::uint8_t> copy = bytes;
        // The bound i + 4 <= size keeps the four-byte compare inside the file. All occurrences are
        // replaced, so the class's references to itself follow the new name.
        for (std::size_t i = 0; i + 4 <= copy.size(); ++i)
            if (std::memcmp(&copy[i], "K000", 4) == 0) std::memcpy(&copy[i], name, 4);
        return copy;
    };
    for (int n = 0; n < kMaxClasses; ++n) {
        const std::vector<std::uint8_t> copy = rename(n);
        ASSERT_NE(loadClassFile(copy.data(), copy.size()), nullptr) << n;
    }
    EXPECT_EQ(loadedClassCount(), kMaxClasses);
    // K999 is a name the loop has not used as long as kMaxClasses is below 1000, so the refusal
    // comes from the full table and not from a collision.
    const std::vector<std::uint8_t> extra = rename(999);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(loadClassFile(extra.data(), extra.size()), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("class file load max count over!"),
              std::string::npos);
    // The refused load must not have evicted a class that was already in the table.
    EXPECT_NE(findClass("K343"), nullptr);
}

// A fresh machine holds nothing: no class in any slot or name bucket, no dynamic script
// database; the n-th load takes handle n, whose class is element n of the table.
TEST_F(ClassFileTest, AFreshMachineIsEmptyAndTheHandleOfBitIIsElementI) {
    testing::setStaticInitEnabled(false);
    EXPECT_EQ(loadedClassCount(), 0);
    EXPECT_EQ(testing::dynamicScriptCount(), 0);
    int slots[kMaxClasses];
    EXPECT_EQ(classSlotsInNameOrder(slots, kMaxClasses), 0);
    for (int i = 0; i < kMaxClasses; ++i) ASSERT_EQ(classAt(i), nullptr) << i;
    std::vector<std::uint8_t> bytes = classBytes("load", "K000");
    std::vector<LoadedClass*> handles;
    // Patches the last digit to produce K000 to K005; a single digit is enough for up to ten
    // classes.
    for (int n = 0; n < 6; ++n) {
        std::vector<std::uint8_t> copy = bytes;
        for (std::size_t i = 0; i + 4 <= copy.size(); ++i)
            if (std::memcmp(&copy[i], "K000", 4) == 0) copy[i + 3] = char('0' + n);
        handles.push_back(loadClassFile(copy.data(), copy.size()));
        ASSERT_NE(handles.back(), nullptr) << n;
    }
    EXPECT_EQ(handles[5]->slot, 5u);
    EXPECT_EQ(classAt(5), findClass("K005"));
    // slotOfClass is the inverse of classAt: slot 5 leads to the record of K005, and that record
    // leads back to 5.
    EXPECT_EQ(slotOfClass(findClass("K005")), 5);
    EXPECT_EQ(loadedClassCount(), 6);
}

TEST_F(ClassFileTest, FindMethodTellsOverloadsApartByDescriptor) {
    loadFixture("load", "Overloads");
    ClassRecord* c = findClass("Overloads");
    ASSERT_NE(c, nullptr);
    struct Case {
        const char* name;
        const char* descriptor;
        bool found;
    } cases[] = {{"f", "(I)I", true}, {"f", "(F)I", true},  {"f", "(Ljava/lang/String;)I", true},
                 {"g", "()I", true},  {"f", "(Z)I", false}, {"h", "()I", false}};
    for (const Case& k : cases) {
        MethodRecord* m = findMethod(c, k.name, k.descriptor);
        EXPECT_EQ(m != nullptr, k.found) << k.name << k.descriptor;
        if (m) {
            // Reading name and descriptor back through the record's constant indexes catches a
            // lookup that returns the wrong overload.
            EXPECT_STREQ(utf8At(c, m->nameIndex), k.name);
            EXPECT_STREQ(utf8At(c, m->descIndex), k.descriptor);
        }
    }
    EXPECT_EQ(callInt(context_, "Overloads", "run"), 1234);
}

TEST_F(ClassFileTest, LongAndDoubleInstructionsStopTheProgramOnlyWhenTheyRun) {
    loadFixture("load", "Wide");
    // The load outside EXPECT_DEATH must succeed, so the stop belongs to execution. 0x14 is
    // ldc2_w, which pushes a long or double constant. The death test runs the call in a child
    // process, so the test program itself carries on.
    EXPECT_DEATH(callInt(context_, "Wide", "run"), "refused opcode 0x14 in Wide.run");
}

// Natives of the binding tests.
void answer(VmContext* context) {
    pushInt(context, 42);
}
// Rows carry a class and a method name but no descriptor, so they cannot tell overloads apart.
const NativeRow kRows[] = {
    {"Field", "answer", answer},
    {"Clash", "answer", answer},
    {"", "", nullptr},
};

TEST_F(ClassFileTest, NativesBindBySimpleClassNameAndEveryOverloadSharesTheRow) {
    // The table is set before the loads because rows are matched against methods while a class
    // loads, as the Clash test shows.
    setNativeTable(kRows);
    loadFixture("natives", "a/b/Field");
    loadFixture("natives", "Field");
    ClassRecord* packaged = findClass("a/b/Field");
    ASSERT_NE(packaged, nullptr);
    // The row says Field, yet it binds a/b/Field too: the package part is left out of the match.
    // The class in the default package binds to the same function below.
    EXPECT_EQ(nativeFunctionOf(findMethod(packaged, "answer", "()I")), &answer);
    EXPECT_EQ(nativeFunctionOf(findMethod(packaged, "answer", "(I)I")), &answer);
    EXPECT_EQ(nativeFunctionOf(findMethod(findClass("Field"), "answer", "()I")), &answer);
    EXPECT_EQ(callInt(context_, "Field", "run"), 42);
}

TEST_F(ClassFileTest, AnOrdinaryMethodNamedLikeARowStopsTheLoad) {
    setNativeTable(kRows);
    // The bytes are fetched outside the death test, which leaves the load as the one step expected
    // to stop the program.
    const std::vector<std::uint8_t> bytes = classBytes("natives", "Clash");
    EXPECT_DEATH(loadClassFile(bytes.data(), bytes.size()),
                 "ordinary method Clash.answer is named like a native");
}

TEST_F(ClassFileTest, ANativeWithoutARowLoadsAndStopsWhenCalled) {
    setNativeTable(kRows);
    loadFixture("natives", "Unbound");
    // A missing row is tolerated at load time; the program stops when run reaches the unbound
    // native.
    EXPECT_DEATH(callInt(context_, "Unbound", "run"), "Unbound.nothing has no code");
}

}  // namespace
}  // namespace vireo::lang::java
