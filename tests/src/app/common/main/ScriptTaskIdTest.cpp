#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <app/common/main/ScriptTaskIdServer.h>

using vireo::main::ScriptTaskIdServer;

namespace {

std::vector<std::string> gHeard;

class Server : public ScriptTaskIdServer {
public:
    Server(std::uint32_t kind, const char* name) : kind_(kind), name_(name) {}
    std::uint32_t getKind() const override { return kind_; }
    void onIdReleased(std::uint32_t id) override { gHeard.push_back(name_ + ":" + std::to_string(id)); }

private:
    std::uint32_t kind_;
    std::string name_;
};

}  // namespace

TEST(ScriptTaskIds, CounterLowBitsWrapInsideTheKind) {
    vireo::main::initScriptTaskIds(0x7FFFFFE);
    Server s(3, "s");
    EXPECT_EQ(0x1FFFFFFFu, s.issueId());
    EXPECT_EQ(0x18000000u, s.issueId());
    EXPECT_TRUE(ScriptTaskIdServer::isValidId(0x1FFFFFFF));
    EXPECT_TRUE(ScriptTaskIdServer::isValidId(0x18000000));
}

TEST(ScriptTaskIds, ReleaseRemovesTheIdAndTellsEveryServerInListOrder) {
    vireo::main::initScriptTaskIds(0);
    Server a(7, "a");
    std::uint32_t id;
    {
        Server b(5, "b");
        EXPECT_EQ(2, ScriptTaskIdServer::getServerCount());
        id = b.issueId();
        EXPECT_EQ((5u << 27) | 1u, id);
        ScriptTaskIdServer::releaseId(id);
        EXPECT_FALSE(ScriptTaskIdServer::isValidId(id));
        EXPECT_EQ((std::vector<std::string>{"a:" + std::to_string(id), "b:" + std::to_string(id)}), gHeard);
    }
    EXPECT_EQ(1, ScriptTaskIdServer::getServerCount());
    // A second release changes nothing in the table but is still heard.
    gHeard.clear();
    ScriptTaskIdServer::releaseId(id);
    EXPECT_EQ((std::vector<std::string>{"a:" + std::to_string(id)}), gHeard);
    gHeard.clear();
    ScriptTaskIdServer::releaseId(0);
    EXPECT_TRUE(gHeard.empty());
    EXPECT_FALSE(ScriptTaskIdServer::isValidId(0));  // even though free slots hold 0
}

TEST(ScriptTaskIds, ClearDropsEveryIdWithoutTellingAnyone) {
    vireo::main::initScriptTaskIds(100);
    Server s(1, "s");
    std::uint32_t a = s.issueId(), b = s.issueId();
    vireo::main::clearScriptTaskIds();
    EXPECT_FALSE(ScriptTaskIdServer::isValidId(a));
    EXPECT_FALSE(ScriptTaskIdServer::isValidId(b));
    EXPECT_TRUE(gHeard.empty());
}

TEST(ScriptTaskIds, ReleasedSlotsAreReusedAndAFullTableStopsTheProgram) {
    vireo::main::initScriptTaskIds(0);
    Server s(2, "s");
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 0; i < vireo::main::kScriptTaskIdTableSize; ++i) ids.push_back(s.issueId());
    ScriptTaskIdServer::releaseId(ids[10]);
    std::uint32_t again = s.issueId();  // takes the freed slot
    EXPECT_TRUE(ScriptTaskIdServer::isValidId(again));
    EXPECT_DEATH(s.issueId(), "table full");
}

TEST(ScriptTaskIds, MisuseStopsTheProgram) {
    EXPECT_DEATH(Server(1, "early"), "before initScriptTaskIds");
    vireo::main::initScriptTaskIds(0);
    EXPECT_DEATH(vireo::main::initScriptTaskIds(0), "twice");
}

TEST(ScriptTaskIds, KindZeroNeverIssuesTheNeverValidIdZero) {
    vireo::main::initScriptTaskIds(0x7FFFFFF);  // the next counter value ends in 27 zero bits
    Server s(0, "s");
    std::uint32_t id = s.issueId();
    EXPECT_EQ(1u, id);
    EXPECT_TRUE(ScriptTaskIdServer::isValidId(id));
}
