// The debug pages' pager: selection arithmetic, what a page draws through its listener, and
// list pages following the objects they list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <Kiva/Util/Kinet/DebugUtility/Common/Control/PageInfo.h>

namespace {

namespace P = Varn::Kiva::Util::Kinet::DebugUtility::Common::Control;

struct Selection {
    std::int32_t page, cursor;
};

P::PageInfo Pager(std::int32_t pageSize, std::int32_t page, std::int32_t cursor) {
    P::PageInfo p;
    p.pageSize = pageSize;
    p.page = page;
    p.cursor = cursor;
    return p;
}

TEST(PageInfo, SelectionArithmetic) {
    EXPECT_EQ(Pager(4, 2, 1).GetSelectedIndex(), 9);
    EXPECT_EQ(Pager(4, 2, -1).GetSelectedIndex(), -1);

    const struct {
        const char* what;
        std::int32_t pageSize, page, cursor;
        void (*act)(P::PageInfo&);
        Selection after;
    } cases[] = {
        {"select 9 by 4", 4, 0, -1, [](P::PageInfo& p) { p.SelectIndex(9); }, {2, 1}},
        {"select with page size 0", 0, 3, 2, [](P::PageInfo& p) { p.SelectIndex(9); }, {3, 2}},
        {"select a negative index", 4, 3, 2, [](P::PageInfo& p) { p.SelectIndex(-1); }, {3, -1}},
        {"clamp 9 into 5", 4, 2, 1, [](P::PageInfo& p) { p.ClampSelection(5, false); }, {1, 0}},
        {"clamp inside stays", 4, 1, 2, [](P::PageInfo& p) { p.ClampSelection(20, false); }, {1, 2}},
        {"clamp into nothing", 4, 1, 2, [](P::PageInfo& p) { p.ClampSelection(0, true); }, {1, -1}},
        {"clamp without selection", 4, 3, -1, [](P::PageInfo& p) { p.ClampSelection(7, false); }, {0, 0}},
        {"clamp and restart", 4, 1, 2, [](P::PageInfo& p) { p.ClampSelection(20, true); }, {0, 0}},
        {"cursor past the page", 4, 1, 2, [](P::PageInfo& p) { EXPECT_FALSE(p.SetCursor(4)); }, {1, -1}},
        {"cursor below the page", 4, 1, 2, [](P::PageInfo& p) { EXPECT_FALSE(p.SetCursor(-1)); }, {1, -1}},
        {"cursor inside", 4, 1, 2, [](P::PageInfo& p) { EXPECT_TRUE(p.SetCursor(3)); }, {1, 3}},
        {"clear", 4, 1, 2, [](P::PageInfo& p) { p.ClearSelection(); }, {1, -1}},
    };
    for (const auto& c : cases) {
        P::PageInfo p = Pager(c.pageSize, c.page, c.cursor);
        c.act(p);
        EXPECT_EQ(p.page, c.after.page) << c.what;
        EXPECT_EQ(p.cursor, c.after.cursor) << c.what;
    }
}

// Writes down every record; the header takes 2 lines, each row 1 + (index % 2).
class Recorder final : public P::IPageInfoEvent {
public:
    explicit Recorder(std::vector<std::string>& log) : log_(log) {}
    ~Recorder() override { log_.push_back("gone"); }
    std::int32_t OnHeader(const P::PageHeader& h) override {
        log_.push_back("header " + Text({h.x, h.y, h.page, h.tag}));
        return 2;
    }
    void OnFooter(const P::PageHeader& h) override { log_.push_back("footer " + Text({h.x, h.y, h.page, h.tag})); }
    std::int32_t OnItem(const P::PageItem& i) override {
        log_.push_back("item " + Text({i.index, i.row, i.page, i.tag, i.selected, i.x, i.y}));
        return 1 + i.index % 2;
    }

private:
    static std::string Text(std::initializer_list<std::int32_t> values) {
        std::string out;
        for (std::int32_t v : values) out += (out.empty() ? "" : " ") + std::to_string(v);
        return out;
    }
    std::vector<std::string>& log_;
};

TEST(PageInfo, DrawCallsTheListenerForHeaderRowsAndFooter) {
    std::vector<std::string> log;
    Recorder recorder(log);
    P::PageInfo p = Pager(3, 2, 1);
    p.listener = &recorder;
    p.x = 5, p.y = 10, p.tag = 77;
    p.Draw();
    EXPECT_EQ(log, (std::vector<std::string>{"header 5 10 2 77", "item 6 0 2 77 0 5 12", "item 7 1 2 77 1 5 13",
                                             "item 8 2 2 77 0 5 15", "footer 5 16 2 77"}));

    log.clear();
    p.pageSize = 0;
    p.Draw();
    EXPECT_EQ(log, (std::vector<std::string>{"header 5 10 2 77", "footer 5 12 2 77"})) << "the footer after the header";

    log.clear();
    p.visible = false;
    p.Draw();
    p.visible = true;
    p.listener = nullptr;
    p.Draw();
    EXPECT_TRUE(log.empty()) << "hidden, then without a listener";
}


// A source with children and entries by pointer.
class Source final : public P::IPageSource {
public:
    std::int32_t Count() const override { return count; }
    std::int32_t ChildCount() const override { return std::int32_t(children.size()); }
    bool HasChild(const P::IPageSource* c) const override {
        return c && std::find(children.begin(), children.end(), c) != children.end();
    }
    std::int32_t EntryCount() const override { return std::int32_t(entries.size()); }
    bool HasEntry(const P::IPageSource* e) const override {
        return e && std::find(entries.begin(), entries.end(), e) != entries.end();
    }
    std::int32_t count = 0;
    std::vector<const P::IPageSource*> children, entries;
};

TEST(ListPage, UpdatesFollowTheirSources) {
    std::vector<std::string> log;
    Source top, group, item, entry;
    top.count = 3;
    top.children = {&group};
    group.children = {&item};
    group.entries = {&entry, &item};
    item.entries = {&entry, &entry, &entry};

    P::ListPage first(1, new Recorder(log));
    first.pager.pageSize = 4;
    first.source = &top;
    first.Update(0.016f);
    EXPECT_EQ(first.pager.GetSelectedIndex(), 0) << "the top level selects its first item";
    top.count = 0;
    first.pager.ClearSelection();
    first.Update(0.016f);
    EXPECT_EQ(first.pager.GetSelectedIndex(), -1) << "an empty top level selects nothing";

    P::ListPage second(2, new Recorder(log));
    second.pager.pageSize = 4;
    second.source = &group;
    second.Update(0.016f);
    EXPECT_EQ(second.pager.GetSelectedIndex(), 0);
    second.pager.SelectIndex(6);
    second.Update(0.016f);
    EXPECT_EQ(second.pager.GetSelectedIndex(), 6) << "a selection is left alone";

    P::ListPage third(3, new Recorder(log));
    third.pager.pageSize = 2;
    third.pager.SelectIndex(5);
    third.source = &item;
    third.Update(0.016f);
    EXPECT_EQ(third.source, &item) << "without a parent nothing happens";
    EXPECT_EQ(third.pager.GetSelectedIndex(), 5);
    third.parent = &group;
    third.Update(0.016f);
    EXPECT_EQ(third.pager.GetSelectedIndex(), 2) << "clamped to the source's three entries";
    group.children.clear();
    third.pager.SelectIndex(5);
    third.Update(0.016f);
    EXPECT_EQ(third.source, nullptr) << "the parent no longer lists it";
    EXPECT_EQ(third.pager.GetSelectedIndex(), 5);

    P::ListPage fourth(4, new Recorder(log));
    fourth.pager.pageSize = 4;
    fourth.pager.SelectIndex(9);
    fourth.source = &entry;
    fourth.parent = &group;
    fourth.grandparent = &top;
    fourth.Update(0.016f);
    EXPECT_EQ(fourth.pager.GetSelectedIndex(), 1) << "clamped to the parent's two entries";
    group.entries = {&item};
    fourth.Update(0.016f);
    EXPECT_EQ(fourth.source, nullptr);
    EXPECT_EQ(fourth.parent, &group);
    fourth.source = &item;
    top.children.clear();
    fourth.Update(0.016f);
    EXPECT_EQ(fourth.parent, nullptr) << "the grandparent no longer lists the parent";
    EXPECT_EQ(fourth.source, &item) << "nothing to check it against";
    EXPECT_EQ(fourth.pager.GetSelectedIndex(), 1);
}

TEST(ListPage, DestroyingAPageDestroysItsListener) {
    std::vector<std::string> log;
    {
        P::ListPage page(1, new Recorder(log));
        page.pager.pageSize = 1;
        page.pager.Draw();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"header 0 0 0 0", "item 0 0 0 0 0 0 2", "footer 0 3 0 0", "gone"}));
}

}  // namespace

namespace {

std::vector<std::string>* gTimes = nullptr;

struct TimedEvent : P::IPageInfoEvent {
    explicit TimedEvent(std::string n, bool* deleted = nullptr) : name(std::move(n)), gone(deleted) {}
    ~TimedEvent() override {
        if (gone) *gone = true;
    }
    std::int32_t OnHeader(const P::PageHeader&) override { return 0; }
    void OnFooter(const P::PageHeader&) override {}
    std::int32_t OnItem(const P::PageItem&) override { return 0; }
    void Update(float t) override { gTimes->push_back(name + " " + std::to_string(int(t))); }
    void UpdateSecond(float t) override { gTimes->push_back(name + " second " + std::to_string(int(t))); }
    std::string name;
    bool* gone;
};

TEST(PageInfoEvents, TheTimeReachesTheOwnEventTheSecondAndEveryItemInOrder) {
    std::vector<std::string> times;
    gTimes = &times;
    bool ownDeleted = false;
    TimedEvent second("second"), a("a"), b("b"), c("c");
    P::PageInfo page;
    page.Update(3.0f);
    EXPECT_TRUE(times.empty()) << "a fresh page has no events";
    EXPECT_FALSE(page.HasPageEvent());
    page.pageEvent = new TimedEvent("own", &ownDeleted);
    page.secondEvent = &second;
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(P::PageInfo::Append(page.itemEvents, i % 2 ? &a : &b));
    ASSERT_TRUE(P::PageInfo::Append(page.secondItemEvents, &c));
    EXPECT_TRUE(page.HasPageEvent());
    page.Update(2.0f);
    EXPECT_EQ(times, (std::vector<std::string>{"own 2", "second 2", "b 2", "a 2", "b 2", "a 2", "b 2", "a 2",
                                               "c second 2"}));

    // Destroy deletes the own event only and leaves both lists empty.
    page.pageSize = 7;
    page.Destroy();
    EXPECT_TRUE(ownDeleted);
    EXPECT_FALSE(page.HasPageEvent());
    EXPECT_EQ(page.secondEvent, &second);
    EXPECT_EQ(page.itemEvents.begin, nullptr);
    EXPECT_EQ(page.secondItemEvents.capacity, nullptr);

    // Clear zeroes the event words and keeps the pager's own fields: updating does nothing.
    times.clear();
    page.Clear();
    EXPECT_EQ(page.secondEvent, nullptr);
    EXPECT_EQ(page.pageSize, 7);
    page.Update(1.0f);
    EXPECT_TRUE(times.empty());
    gTimes = nullptr;
}

}  // namespace
