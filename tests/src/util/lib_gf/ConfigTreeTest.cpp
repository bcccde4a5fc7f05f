/*
 * Checks how the configuration tree is built, searched, compared and printed. A ConfigRoot holds
 * ConfigElement tags, a tag holds ConfigDetail labels, and a label splits its text into
 * ConfigDetailString values, so most tests build from the inside out and then search from the root
 * down. The remaining tests look at single values: how their text is classified and when two of
 * them count as equal. Each test makes its own tree, but the debug print test also switches on a
 * process-wide log option.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <plat/os/Process.h>
#include <util/lib_gf/Config.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

using Gf::ConfigDetail;
using Gf::ConfigDetailString;
using Gf::ConfigElement;
using Gf::ConfigRoot;

namespace {

// Collects into a multiset so that the tests depend on neither the order in which values are
// stored nor on their being distinct. The walk ends at the iterator whose value is null.
std::multiset<std::string> valuesOf(const ConfigDetail& detail) {
    std::multiset<std::string> out;
    for (ConfigDetail::Iterator it = detail.firstValue(); it.value != nullptr; ConfigDetail::nextValue(it))
        out.insert(it.value->text());
    return out;
}

bool valueEquals(const char* a, const char* b) {
    const ConfigDetailString va(a, std::string(a).size());
    const ConfigDetailString vb(b, std::string(b).size());
    return va.isEqual(&vb);
}

}  // namespace

TEST(ConfigTree, FindsTagsAndLabelsByNameAndNothingElse) {
    ConfigRoot root;
    EXPECT_EQ(nullptr, root.findElement("tarka.exe"));
    auto* tag = new ConfigElement("tarka.exe");
    tag->addDetail(new ConfigDetail("keyrepeat", "1"));
    tag->addDetail(new ConfigDetail("field_slide_type", "2,3"));
    root.addElement(tag);
    root.addElement(new ConfigElement("pelvon.exe"));
    // With these the root holds 102 elements, so the lookups below have to pick the right name out
    // of many.
    for (int i = 0; i < 100; ++i) root.addElement(new ConfigElement(("tool" + std::to_string(i) + ".exe").c_str()));

    EXPECT_EQ(tag, root.findElement("tarka.exe"));
    EXPECT_STREQ("pelvon.exe", root.findElement("pelvon.exe")->name());
    EXPECT_STREQ("tool57.exe", root.findElement("tool57.exe")->name());
    EXPECT_EQ(nullptr, root.findElement("tarka.ex"));
    EXPECT_EQ(nullptr, root.findElement(nullptr));
    ASSERT_NE(nullptr, tag->findDetail("field_slide_type"));
    EXPECT_EQ((std::multiset<std::string>{"2", "3"}), valuesOf(*tag->findDetail("field_slide_type")));
    EXPECT_EQ(nullptr, tag->findDetail("quick_pick_up"));
    // 80 characters is more than a label name may have. A search for such a name must just miss,
    // whereas constructing a label with it would stop the program.
    EXPECT_EQ(nullptr, tag->findDetail(std::string(80, 'k').c_str()));
}

TEST(ConfigTree, LongTagNamesAreCutTo127Characters) {
    ConfigRoot root;
    const std::string longName(200, 't');
    root.addElement(new ConfigElement(longName.c_str()));
    // The search name has all 200 characters and still hits, so the lookup has to honour the same
    // limit as the stored name.
    ConfigElement* found = root.findElement(longName.c_str());
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(std::string(127, 't'), found->name());
    EXPECT_EQ(found, root.findElement(std::string(127, 't').c_str()));
}

TEST(ConfigTree, ValueListSplitsAtCommasAndStopsAtComment) {
    const ConfigDetail detail("label", "a,b#c,d");
    // The '#' ends the whole list and not just the current value: "c" and "d" are both lost,
    // leaving two values.
    EXPECT_EQ((std::multiset<std::string>{"a", "b"}), valuesOf(detail));
    EXPECT_EQ(2u, detail.valueCount());
    EXPECT_EQ(0u, ConfigDetail("none", nullptr).valueCount());
    EXPECT_EQ(0u, ConfigDetail("comment", "#only a comment").valueCount());
    EXPECT_EQ((std::multiset<std::string>{"x", "", "y"}), valuesOf(ConfigDetail("gap", "x,,y")));
}

// An address needs four numeric parts, with an optional prefix length. A pattern needs separate
// opening and closing slashes, so "/" is plain text while "//" is an empty pattern.
TEST(ConfigTree, ValuesAreClassifiedAsAddressesAndPatterns) {
    struct Case {
        const char* text;
        std::uint32_t flags;
    } cases[] = {
        {"10.0.0.0/8", ConfigDetailString::kAddress}, {"192.168.1.1", ConfigDetailString::kAddress},
        {"1.2.3", 0},   {"1.2.3.4.5", 0},          {"a.b.c.d", 0},
        {"/abc/", ConfigDetailString::kPattern},    {"/", 0},   {"//", ConfigDetailString::kPattern},
        {"plain", 0},
    };
    for (const Case& c : cases) {
        const ConfigDetailString v(c.text, std::string(c.text).size());
        EXPECT_EQ(c.flags, v.flags()) << c.text;
    }
    const ConfigDetailString pattern("/ab*/", 5);
    EXPECT_STREQ("ab*", pattern.pattern());
}

TEST(ConfigTree, ValueEqualityMasksAddressesAndNeverMatchesPatterns) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"10.0.0.0/8", "10.1.2.3", true},
        {"10.0.0.0/8", "11.0.0.1", false},
        {"10.1.2.3", "10.0.0.0/8", true},  // the narrower mask of the two applies
        {"10.1.2.3", "10.1.2.3", true},
        {"10.1.2.3", "10.1.2.4", false},
        {"10.1.2.4/0", "10.1.2.4", true},   // prefix 0 keeps the full mask
        {"10.1.2.4/0", "10.1.2.5", false},
        {"10.1.2.4/", "10.1.2.5", false},   // so does an empty prefix
        {"192.168.0.0/16", "192.168.200.7", true},
        {"192.168.0.0/32", "192.168.0.1", false},
        {"/x/", "/x/", false},
        {"plain", "plain", true},
        {"plain", "Plain", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.equal, valueEquals(c.a, c.b)) << c.a << " vs " << c.b;
    const ConfigDetailString none(nullptr, 0);
    const ConfigDetailString other(nullptr, 0);
    EXPECT_TRUE(none.isEqual(&other));
}

TEST(ConfigTreeDeathTest, LabelNameOf64CharactersStopsTheProgram) {
    EXPECT_NO_FATAL_FAILURE(ConfigDetail(std::string(63, 'l').c_str(), nullptr));
    // The statement runs in a child process, so the test run itself survives. The second argument
    // must match what the child writes to stderr.
    EXPECT_DEATH(ConfigDetail(std::string(64, 'l').c_str(), nullptr), "label name");
}

TEST(ConfigTree, DebugPrintListsTagLabelAndValues) {
    ConfigRoot root;
    auto* tag = new ConfigElement("tarka.exe");
    tag->addDetail(new ConfigDetail("keyrepeat", "on"));
    root.addElement(tag);
    vireo::initDebugLog();
    // The switch has to be on before debugPrint() runs, or there may be no text to capture.
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    plat::os::testing::DebugOutputCapture capture;
    root.debugPrint();
    const std::string text = capture.Text();
    // Only the fixed pieces around the hexadecimal numbers are compared, since those can differ
    // from run to run.
    EXPECT_NE(std::string::npos, text.find("tag <tarka.exe><0x"));
    EXPECT_NE(std::string::npos, text.find("][keyrepeat]\n"));
    EXPECT_NE(std::string::npos, text.find("\t\tstring [0x"));
    EXPECT_NE(std::string::npos, text.find("][on]\n"));
}
