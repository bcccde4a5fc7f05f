// The development run's debug option file as the game reads it: the options in their order,
// each refused line named once; and the writer's files read back as they were written.
#include <app/common/io/DebugOptionFile.h>
#include <writers/DebugOptionFileWriter.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using vireo::io::parseDebugOptionFile;

// Joins a parsed pair as name|value, so one vector comparison checks names, values and order
// together. The refused list is handed straight to the parser.
std::vector<std::string> options(const std::string& text, std::vector<std::string>* refused = nullptr) {
    std::vector<std::string> out;
    for (const auto& line : parseDebugOptionFile(text.data(), text.size(), refused)) out.push_back(line.name + "|" + line.value);
    return out;
}

TEST(DebugOptionFile, LinesGiveTheirOptionsInOrderAndRefusedLinesAreNamed) {
    // A line number in a refusal counts from 1. The name limit is tried from both sides: 63
    // characters pass, 64 are refused. The NUL case gives its length, 11, because a string built
    // from the bare literal would end at the NUL.
    struct Case {
        std::string text;
        std::vector<std::string> options;
        std::vector<std::string> refused;
    } cases[] = {
        {"", {}, {}},
        {"bt_log=yes", {"bt_log|yes"}, {}},
        {"# comment\n; also\n\n  \t\nbt_log = Yes \r\nreal_collision=No\n", {"bt_log|Yes", "real_collision|No"}, {}},
        {"keytable=us_101=x\n", {"keytable|us_101=x"}, {}},
        {"empty=\n", {"empty|"}, {}},
        {"a=1\nno equals\n=2\n" + std::string(64, 'n') + "=3\n" + std::string(63, 'n') + "=4\n",
         {"a|1", std::string(63, 'n') + "|4"},
         {"line 2: no '='", "line 3: no name before '='", "line 4: a name of more than 63 characters"}},
        {std::string("a=1\nb=\0\nc=3", 11), {"a|1", "c|3"}, {"line 2: a NUL byte"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> refused;
        EXPECT_EQ(options(c.text, &refused), c.options) << c.text;
        EXPECT_EQ(refused, c.refused) << c.text;
    }
    std::vector<std::string> refused;
    // The text is one byte over the limit and would otherwise be a single harmless comment line,
    // so the refusal can come from the size alone.
    EXPECT_TRUE(options(std::string(vireo::io::kDebugOptionFileLimit + 1, '#'), &refused).empty());
    EXPECT_EQ(refused, std::vector<std::string>{"the file is over 65536 bytes"});
}

TEST(DebugOptionFile, TheWritersFilesReadBackAndItRefusesWhatNoLineHolds) {
    // The last pair has an empty value, which must come back as an option and not vanish.
    const std::vector<std::pair<std::string, std::string>> written = {
        {"bt_muteki_pc", "yes"}, {"field_slide_type", "3"}, {"keytable", "us_101"}, {"empty", ""}};
    std::string error;
    const std::string text = fixtures::WriteDebugOptionFile(written, &error);
    ASSERT_FALSE(text.empty()) << error;
    std::vector<std::string> refused;
    const auto read = parseDebugOptionFile(text.data(), text.size(), &refused);
    EXPECT_TRUE(refused.empty());
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].name, written[i].first);
        EXPECT_EQ(read[i].value, written[i].second);
    }
    // Written out, these names would be missing, split at the wrong '=', taken for a comment or
    // too long, and the line break would start a second line.
    for (const auto& bad : std::vector<std::pair<std::string, std::string>>{
             {"", "x"}, {"a=b", "x"}, {"#a", "x"}, {"a", "two\nlines"}, {std::string(64, 'n'), "x"}}) {
        // Cleared so that a message left by the pair before cannot pass for this one's.
        error.clear();
        EXPECT_TRUE(fixtures::WriteDebugOptionFile({bad}, &error).empty()) << bad.first;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
