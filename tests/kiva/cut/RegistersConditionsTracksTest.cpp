/*
 * Checks three parts of the schedule runtime without running a scheduler: the register set, the
 * conditions that choose the next instance, and the track tree. Registers are called directly,
 * with a replaced log callback counting the warnings for bad indices. Conditions are hand-built
 * byte records evaluated against a small table of clip results. Tracks are opened from a schedule
 * image written in memory, and their links, enabled state and properties are then queried.
 */
#include <Kiva/Engine/Cut/Scheduler/Conditions.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleRegister.h>
#include <Kiva/Engine/Cut/Scheduler/TrackContainer.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
using cuttest::Bytes;

// Global because the log callback has no context argument; SetUp zeroes it, so a count covers one
// test.
int gWarnings = 0;
int CountWarnings(const char*, int level) {
    // Other levels pass uncounted, so unrelated output can't upset the expected totals.
    if (level == 2) ++gWarnings;
    return 0;
}

class LogCount : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &CountWarnings;
        gWarnings = 0;
    }
    void TearDown() override { Eng::engineLogCallback = saved_; }
    Eng::EngineLogFunction saved_ = nullptr;
};

using RegisterTest = LogCount;

TEST_F(RegisterTest, NumbersAndTextsByNameAndIndex) {
    S::ScheduleRegister r;
    // The same object seen through its interface, so calls by name and by index must reach the
    // same storage.
    Eng::Common::ISceneObject::IScheduleRegister& view = r;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(view.GetNumber(i), 0);
    view.SetNumber7(-5);
    view.SetNumber(3, 44);
    EXPECT_EQ(view.GetNumber(7), -5);
    EXPECT_EQ(view.GetNumber3(), 44);
    view.SetText2("hello");
    EXPECT_STREQ(view.GetText(2), "hello");
    // A register text holds 31 characters and a terminator; the cut is silent, as the warning
    // count of 0 below shows.
    view.SetText(4, std::string(40, 'a').c_str());
    EXPECT_EQ(std::string(view.GetText4()), std::string(31, 'a'));
    view.SetText(4, "b");  // a shorter text leaves nothing of the longer one behind
    EXPECT_STREQ(view.GetText4(), "b");
    EXPECT_EQ(gWarnings, 0);
}

TEST_F(RegisterTest, IndicesOutsideTheSetAnswerNothingAndChangeNothing) {
    S::ScheduleRegister r;
    r.SetNumber(0, 9);
    r.SetText(0, "keep");
    // Numbers have indices 0 to 7 and texts 0 to 4, so 8 and 5 are the first ones past the end.
    for (int index : {-1, 8, 1000}) {
        r.SetNumber(index, 77);
        EXPECT_EQ(r.GetNumber(index), 0);
    }
    for (int index : {-1, 5}) {
        r.SetText(index, "zzz");
        EXPECT_STREQ(r.GetText(index), "");
    }
    EXPECT_EQ(r.GetNumber0(), 9);
    EXPECT_STREQ(r.GetText0(), "keep");
    for (int i = 1; i < 8; ++i) EXPECT_EQ(r.GetNumber(i), 0);
    // One warning for each refused call: three number indices and two text indices, with a set and
    // a get each, 6 + 4 = 10.
    EXPECT_EQ(gWarnings, 10);
}

class Clips : public S::IClipResults {
public:
    std::map<int, std::pair<std::int16_t, std::string>> results;
    // On a miss the outputs are left untouched, so a caller may read them only after true. The
    // text pointer leads into the map entry and holds only as long as that entry is unchanged.
    bool FindResult(std::int16_t index, std::int16_t* value, const char** text) const override {
        auto it = results.find(index);
        if (it == results.end()) return false;
        *value = it->second.first;
        *text = it->second.second.c_str();
        return true;
    }
};

// Eight bytes: comparison, kind 0 for a number, the clip index at offset 2 and the constant at
// offset 4.
Bytes NumberCondition(std::uint8_t comparison, std::int16_t clip, std::int32_t constant) {
    Bytes b = {comparison, 0, 0, 0};
    cuttest::Add32(b, static_cast<std::uint32_t>(constant));
    cuttest::Put16(b, 2, static_cast<std::uint16_t>(clip));
    return b;
}

// Same head with kind 1, then the text in a 16-byte field, which a 16-character text fills without
// a terminator.
Bytes TextCondition(std::uint8_t comparison, std::int16_t clip, const std::string& text) {
    Bytes b = {comparison, 1, 0, 0};
    cuttest::Put16(b, 2, static_cast<std::uint16_t>(clip));
    cuttest::AddText(b, text, 16);
    return b;
}

TEST(ConditionTest, ComparisonsAsOneTable) {
    Clips clips;
    // Longer than the 16 characters a condition can hold: only the first 16 are compared, so
    // "abcdefghijklmnop" counts as equal.
    clips.results[0] = {5, "abcdefghijklmnopXYZ"};
    clips.results[1] = {-3, ""};
    // For numbers, 0 holds for any existing clip and 1 to 6 are ==, !=, >, >=, < and <= with the
    // clip's value on the left; 7 fails. Values are signed, so -3 < 0 holds. Texts know only 0, 1
    // and 2. A missing clip fails even comparison 0.
    struct Case {
        Bytes condition;
        bool holds;
    };
    const std::vector<Case> cases = {
        {NumberCondition(0, 0, 99), true},   {NumberCondition(1, 0, 5), true},   {NumberCondition(1, 0, 4), false},
        {NumberCondition(2, 0, 4), true},    {NumberCondition(2, 0, 5), false},  {NumberCondition(3, 0, 4), true},
        {NumberCondition(3, 0, 5), false},   {NumberCondition(4, 0, 5), true},   {NumberCondition(4, 0, 6), false},
        {NumberCondition(5, 0, 6), true},    {NumberCondition(5, 0, 5), false},  {NumberCondition(6, 0, 5), true},
        {NumberCondition(6, 0, 4), false},   {NumberCondition(7, 0, 5), false},  {NumberCondition(5, 1, 0), true},
        {NumberCondition(0, 9, 0), false},   {NumberCondition(0, -1, 0), false},  // no such clip
        {TextCondition(0, 1, "x"), true},    {TextCondition(1, 0, "abcdefghijklmnop"), true},  // 16 characters
        {TextCondition(1, 0, "abcdefghijklmnoQ"), false}, {TextCondition(2, 0, "abc"), true},
        {TextCondition(2, 1, ""), false},    {TextCondition(3, 0, "abc"), false}, {TextCondition(1, 9, ""), false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(S::EvaluateCondition(cases[i].condition.data(), clips), cases[i].holds);
        // Conditions lie back to back, so a wrong length would make the next one start at the
        // wrong byte.
        EXPECT_EQ(S::ConditionLength(cases[i].condition.data()), cases[i].condition.size());
    }
}

TEST(ConditionTest, CombinationsAndTheNextInstance) {
    Clips clips;
    clips.results[0] = {1, ""};
    Bytes yes = NumberCondition(1, 0, 1), no = NumberCondition(1, 0, 2);
    auto join = [](std::vector<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Case {
        std::uint8_t combination;
        Bytes conditions;
        int count;
        bool holds;
    };
    // Combination 0 needs all conditions to hold and is true for none; 1 needs one of them and is
    // false for none; 2 is false even with a condition that holds.
    const std::vector<Case> cases = {
        {0, {}, 0, true},          {1, {}, 0, false},          {2, {}, 0, false},
        {0, join({yes, yes}), 2, true}, {0, join({yes, no}), 2, false}, {1, join({no, yes}), 2, true},
        {1, join({no, no}), 2, false},  {2, join({yes}), 1, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(S::EvaluateConditions(cases[i].combination, cases[i].conditions.data(), cases[i].count, clips),
                  cases[i].holds);
    }

    // Builds a 16-byte head with the connection count in byte 1. A connection is four bytes, the
    // target and its condition count (0 or 1 here), followed by its condition.
    auto instance = [&](std::vector<std::pair<std::uint8_t, Bytes>> connections) {
        Bytes b(16, 0);
        b[1] = static_cast<std::uint8_t>(connections.size());
        for (const auto& c : connections) {
            Bytes head = {c.first, static_cast<std::uint8_t>(c.second.empty() ? 0 : 1), 0, 0};
            b.insert(b.end(), head.begin(), head.end());
            b.insert(b.end(), c.second.begin(), c.second.end());
        }
        return b;
    };
    // The first connection that holds wins, so 6 beats 7, and one without conditions holds at
    // once, so 3 beats 6. No connections at all give -1, while connections that all fail give 0.
    EXPECT_EQ(S::ChooseNextInstance(instance({}).data(), clips), -1);
    EXPECT_EQ(S::ChooseNextInstance(instance({{4, no}, {6, no}}).data(), clips), 0);
    EXPECT_EQ(S::ChooseNextInstance(instance({{4, no}, {6, yes}, {7, yes}}).data(), clips), 6);
    EXPECT_EQ(S::ChooseNextInstance(instance({{3, {}}, {6, yes}}).data(), clips), 3);
}

class TrackTest : public LogCount {
protected:
    void Open(const cuttest::ScheduleSpec& spec) {
        image_ = cuttest::WriteSchedule(spec);
        ASSERT_TRUE(binary_.Open(image_.data(), image_.size()));
        // The container works in memory it is given, so the vector must not be resized after
        // data() is passed on. The extra entry keeps it non-empty even for a schedule without
        // tracks.
        storage_.resize(binary_.Layout().trackCount + 1);
        tracks_ = std::make_unique<S::TrackContainer>(storage_.data(), binary_);
    }
    Bytes image_;
    S::ScheduleBinary binary_;
    std::vector<S::Track> storage_;
    std::unique_ptr<S::TrackContainer> tracks_;
};

TEST_F(TrackTest, TreeLinksSelectAndDisable) {
    cuttest::ScheduleSpec spec;
    // 0 root, 1 root; 2, 3, 4 children of 0; 5 child of 3.
    spec.tracks = {{-1, {}}, {-1, {}}, {0, {}}, {0, {}}, {0, {}}, {3, {}}};
    Open(spec);
    S::TrackContainer& t = *tracks_;
    ASSERT_EQ(t.Count(), 6u);
    // Children link in reverse record order.
    EXPECT_EQ(t.Get(0)->firstChild, 4);
    // Each new child is linked in front of the earlier ones, so 2, 3, 4 become 4 -> 3 -> 2.
    EXPECT_EQ(t.Get(4)->nextSibling, 3);
    EXPECT_EQ(t.Get(3)->nextSibling, 2);
    EXPECT_EQ(t.Get(2)->nextSibling, -1);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(t.IsEnabled(i));

    t.Select(2);  // siblings off
    EXPECT_TRUE(t.IsEnabled(2));
    EXPECT_FALSE(t.IsEnabled(3));
    EXPECT_FALSE(t.IsEnabled(4));
    EXPECT_FALSE(t.IsEnabled(5));  // a disabled parent disables its subtree
    // Its own flag is still set; IsEnabled also looks at the parents, and track 3 is off.
    EXPECT_TRUE(t.Get(5)->enabled);

    t.Select(1);  // a root: only enables it
    EXPECT_TRUE(t.IsEnabled(0));
    EXPECT_TRUE(t.IsEnabled(2));

    // Clears the children 2, 3 and 4; track 5 follows through its parent 3, and track 0 itself
    // stays on.
    t.DisableChildren(0);
    for (int i : {2, 3, 4, 5}) EXPECT_FALSE(t.IsEnabled(i));
    EXPECT_TRUE(t.IsEnabled(0));

    // Indices naming no track: disabled, and the operations do nothing.
    for (int i : {-1, 6, 1 << 20}) {
        EXPECT_FALSE(t.IsEnabled(i));
        t.Select(i);
        t.DisableChildren(i);
        EXPECT_EQ(t.Property(i, 0), nullptr);
    }
    t.EnableAll();
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(t.IsEnabled(i));
}

TEST_F(TrackTest, PropertyLookupByKindInListedOrder) {
    cuttest::ScheduleSpec spec;
    // A track is its parent index and a list of property indices; a property's kind is in its
    // first byte. Looking up kind 7 on track 0 skips property 1 (kind 3) and stops at property 2.
    spec.tracks = {{-1, {1, 2, 0}}, {0, {}}};
    spec.trackProperties = {Bytes{7, 0, 1, 1}, Bytes{3, 0, 2, 2}, Bytes{7, 0, 3, 3}};
    Open(spec);
    const std::uint8_t* p = tracks_->Property(0, 7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[2], 3);  // property 2 is listed before property 0
    EXPECT_EQ(tracks_->Property(0, 3)[2], 2);
    EXPECT_EQ(tracks_->Property(0, 9), nullptr);
    // Track 1 lists no properties, and its parent's kind 7 is not inherited.
    EXPECT_EQ(tracks_->Property(1, 7), nullptr);
}

}  // namespace
