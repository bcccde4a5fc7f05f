/*
 * Sets up and takes down a live field root for the API tests, with the field's neighbours replaced
 * by hooks that read from and record into the running test's HostDoubles. SetUp publishes the
 * test's host_ through one shared pointer, and every hook goes through that pointer at the moment
 * it is called, so a test can change an answer at any time. The pointer therefore has to be set
 * before the hooks are installed and cleared only after they are removed. The two sheet makers
 * write a small sheet as text, pack it and register it with the datasheet manager, which lives
 * from SetUp to TearDown.
 */
#include "FieldApiFixture.h"

#include <gtest/gtest.h>

#include "../scene/DemoSheets.h"

namespace vireo::field::test {

// Returned by reference so that SetUp and TearDown can assign it. It is null whenever no test is
// running.
HostDoubles*& currentDoubles() {
    static HostDoubles* doubles = nullptr;
    return doubles;
}

namespace {
// Valid only between SetUp and TearDown, since the pointer is followed without a check.
HostDoubles& d() {
    return *currentDoubles();
}
}  // namespace

// The lambdas capture nothing and look the doubles up on each call. Calls whose order matters to a
// test go into the one list, calls, so their sequence can be compared across hooks.
api::FieldHostHooks doubleHostHooks() {
    api::FieldHostHooks h;
    h.setPause = [](bool on, std::uint32_t flags) {
        // to_string turns the bool into 1 or 0, so a pause with flags 0x100 reads "pause 1 256".
        d().calls.push_back("pause " + std::to_string(on) + " " + std::to_string(flags));
    };
    h.lowerDenyCounter = [] { d().calls.push_back("deny-"); };
    h.isMainThread = [] { return d().mainThread; };
    h.zoneTransitionPending = [] { return d().transitionPending(); };
    h.mainState = [] { return d().mainState; };
    h.raiseDenyCounter = [] { d().calls.push_back("deny+"); };
    h.waitStep = [] { d().waitStep(); };
    h.setLoadArgument = [](std::int32_t v) { d().loadArgument = v; };
    h.scriptExists = [](const char* m) {
        for (const std::string& s : d().scripts)
            if (s == m) return true;
        return false;
    };
    h.callScript = [](const char* m) { d().calls.push_back(std::string("script ") + m); };
    h.callClassMethod = [](const FixedName& c, const FixedName& m) {
        d().classCalls.emplace_back(c.c_str(), m.c_str());
        return 1;
    };
    // A number without an entry answers null, which lets a test leave a resident sheet out.
    h.residentSheet = [](std::int32_t n) -> const ds::Datasheet* {
        auto it = d().sheets.find(n);
        return it == d().sheets.end() ? nullptr : it->second;
    };
    h.partyRecordName = [] { return d().partyRecord; };
    h.partyLeaderSpec = [] { return d().partyLeader; };
    h.membership = [](const FixedName& c) {
        auto it = d().members.find(c.c_str());
        return it == d().members.end() ? 0 : it->second;
    };
    h.setMembership = [](const FixedName& c, bool join) {
        d().members[c.c_str()] = join ? 1 : 0;
        d().calls.push_back(std::string("member ") + c.c_str() + " " + std::to_string(join));
    };
    h.storedEventName = [] { return d().storedEvent; };
    // At most seven entries are written, because the caller's arrays hold no more, but the answer
    // is the full party size: a party of nine fills seven and answers 9.
    h.partyMembers = [](std::uint64_t values[7], std::uint32_t flags[7]) {
        std::int32_t n = 0;
        for (const auto& m : d().party) {
            if (n == 7) break;
            values[n] = m.first;
            flags[n] = m.second;
            ++n;
        }
        return std::int32_t(d().party.size());
    };
    // The index wraps into the 64 slots, so 64 lands on 0 and -1 on 63 instead of outside the
    // array.
    h.setNaviMapFlag = [](std::int32_t i, std::int32_t v) { d().navFlags[i & 63] = v; };
    h.naviMapContext = [] { return d().navContext; };
    h.setNaviMapContext = [](std::int32_t c) { d().navContextSet = c; };
    h.databaseStyleIndex = [] { return d().dbStyle; };
    h.scriptMode7 = [] { return d().scriptMode7; };
    h.storeLifeDuration = [](std::int64_t ms) { d().storedDuration = ms; };
    // Hands the day count back, besides keeping it for the test to compare.
    h.setDayRecord = [](std::int32_t days) {
        d().dayRecord = days;
        return days;
    };
    h.zoneState = [] { return d().zoneState; };
    h.zoneCameraHandOver = [] { return d().handOver; };
    h.battleStyleIndex = [] { return d().battleStyle; };
    h.debugFlag = [] { return d().debugFlag; };
    // The lists are copied, so a test can look at them after the call has returned.
    h.openPartyChangeWindow = [](const std::uint64_t* shown, std::int32_t shownCount,
                                 const std::uint64_t* previous, std::int32_t previousCount, std::int32_t ms) {
        d().shownList.assign(shown, shown + shownCount);
        d().previousList.assign(previous, previous + previousCount);
        d().shownMs = ms;
        ++d().windows;
    };
    h.closePartyChangeWindow = [] { return 7; };
    h.showSystemText = [](const char* id) { d().texts.push_back(id); };
    // A negative capacity stands for having no leader: the answer is false and neither output is
    // written.
    h.leaderQvt = [](float* value, float* capacity) {
        if (d().leaderCapacity < 0.0f) return false;
        *value = d().leaderValue;
        *capacity = d().leaderCapacity;
        return true;
    };
    h.setLeaderQvt = [](float value) { d().leaderWrites.push_back(value); };
    h.closeTalkWindow = [] {
        d().calls.push_back("close talk window");
        return 3;
    };
    // The handle is ignored; the same three matrices answer for every marker.
    h.markerMatrices = [](std::int32_t, Varn::Kiva::Engine::Math::Matrix44 out[3]) {
        if (!d().markerKnown) return false;
        for (int i = 0; i < 3; ++i) out[i] = d().marker[i];
        return true;
    };
    h.refreshFieldNpcs = [] { d().calls.push_back("refresh npcs"); };
    // Looks before indexing, because operator[] on a map would insert the missing entry. A global
    // that the test did not set reads as 0.
    h.fieldGlobalInt = [](std::int32_t e) { return d().globalInts.count(e) ? d().globalInts[e] : 0; };
    h.fieldGlobalFloat = [](std::int32_t e) {
        return d().globalFloats.count(e) ? d().globalFloats[e] : 0.0f;
    };
    h.currentStyleEquipmentName = [] { return d().equipmentName; };
    // An unknown handle answers false and leaves the numbers and the record as they were.
    h.actorTalkNumbers = [](std::int32_t handle, std::int32_t numbers[3], FixedName* record) {
        auto it = d().actors.find(handle);
        if (it == d().actors.end()) return false;
        for (int i = 0; i < 3; ++i) numbers[i] = it->second.numbers[i];
        *record = FixedName::fromText(it->second.record);
        return true;
    };
    h.talkTable = [] { return d().talkTable; };
    // Without a record the outputs stay untouched, so the caller must go by the answer and not by
    // the values.
    h.databaseClock = [](std::uint32_t* state, std::uint64_t* second, std::uint64_t* time) {
        if (!d().clockRecord) return false;
        *state = d().clockState;
        *second = d().clockSecond;
        *time = d().clockTime;
        return true;
    };
    h.storeClock = [](std::uint32_t state, std::uint64_t base) {
        d().storedState = state;
        d().storedBase = base;
    };
    return h;
}

// The sheet goes through the pack tool's parser and writer instead of being laid out by hand, so
// its bytes have the form the manager reads. It borrows the resident schema of r_noticept, and the
// version line has to carry that schema's number. The row text is put between quotes without
// escaping, so it must not contain a quote.
ds::Datasheet* makeSheet(const char* sheetName, const char* parent, const std::vector<SheetRow>& rows) {
    const ds::ResidentSchema* schema = ds::findResidentSchema("r_noticept");
    std::string text =
        std::string("sheet ") + sheetName + "\nversion " + std::to_string(schema->version) + "\n";
    text += "field sName\nfield iA\nfield iB\nfield iC\n";
    for (const SheetRow& r : rows)
        text += "row " + r.name + " \"" + r.text + "\" " + std::to_string(r.a) + " " + std::to_string(r.b) +
                " " + std::to_string(r.c) + "\n";
    pack::KvqSheet parsed;
    std::string error;
    // The ASSERT macros need a function returning void, so a failure here is recorded and the
    // function carries on.
    EXPECT_TRUE(pack::parseKvqText(text, &parsed, &error)) << error;
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(pack::buildKvq(parsed, false, &bytes, &error)) << error;
    // bytes is gone when the function returns, so the manager is given a heap copy that outlives
    // it.
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const FixedName n = FixedName::fromText(sheetName);
    EXPECT_EQ(0, manager->addSheet(n, parent ? FixedName::fromText(parent) : FixedName{}, package,
                                   std::uint32_t(bytes.size()), schema->schema(), false));
    // The pointer is good only until TearDown destroys the manager.
    return manager->find(n);
}

// Takes the same road as makeSheet with the schema of r_environ. Only the first two of the seven
// words can be chosen; the other five are written as 0.
ds::Datasheet* makeWordSheet(const char* sheetName, const char* parent, const std::vector<WordRow>& rows) {
    const ds::ResidentSchema* schema = ds::findResidentSchema("r_environ");
    std::string text =
        std::string("sheet ") + sheetName + "\nversion " + std::to_string(schema->version) + "\n";
    for (int i = 0; i < 7; ++i) text += "field iWord" + std::to_string(i) + "\n";
    // The words are written as signed numbers, so 0xFFFFFFFF goes into the text as -1.
    for (const WordRow& r : rows)
        text += "row " + r.name + " " + std::to_string(std::int32_t(r.word0)) + " " +
                std::to_string(std::int32_t(r.word1)) + " 0 0 0 0 0\n";
    pack::KvqSheet parsed;
    std::string error;
    EXPECT_TRUE(pack::parseKvqText(text, &parsed, &error)) << error;
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(pack::buildKvq(parsed, false, &bytes, &error)) << error;
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const FixedName n = FixedName::fromText(sheetName);
    EXPECT_EQ(0, manager->addSheet(n, parent ? FixedName::fromText(parent) : FixedName{}, package,
                                   std::uint32_t(bytes.size()), schema->schema(), false));
    return manager->find(n);
}

void FieldApiTest::SetUp() {
    SceneTest::SetUp();
    api::testing::forgetOnceNotes();
    // The manager has to exist before any sheet can be added, and makeSheet relies on it
    // throughout the test.
    ds::DatasheetManager::createInstance();
    scene::test::addDemoTables();
    // Set before the hooks go in, and before the root is created, so a hook called from then on
    // finds its doubles.
    currentDoubles() = &host_;
    api::setFieldHostHooks(doubleHostHooks());
    root_ = FieldInterface::create();
    // Fetched only after the root exists. These are borrowed pointers, and TearDown leaves their
    // destruction to the root.
    objects_ = FieldObjectManager::getInstance();
    player_ = PlayerController::getInstance();
    camera_ = FieldCameraController::getInstance();
    sheet_ = std::make_unique<scene::SceneDataSheet>();
    scene::setCurrentDataSheet(sheet_.get());
}

void FieldApiTest::TearDown() {
    // The scene keeps a plain pointer to the sheet, so it is taken back before the sheet is
    // deleted.
    scene::setCurrentDataSheet(nullptr);
    sheet_.reset();
    // The root goes while the hooks and the doubles still stand, so a hook called during its
    // destruction still works.
    FieldInterface::destroy();
    // Removed before the pointer is cleared, because a hook called after that would follow null.
    api::setFieldHostHooks({});
    currentDoubles() = nullptr;
    ds::DatasheetManager::destroyInstance();
    SceneTest::TearDown();
}

}  // namespace vireo::field::test
