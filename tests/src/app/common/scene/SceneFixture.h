// A fresh scene per test with a task id server of its own, the debug print switched on and
// captured, and the on-screen report list cleared; everything is given back afterwards.
#pragma once
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneCallback.h>
#include <app/common/scene/object/SceneElement.h>
#include <app/common/scene/core/SceneObjectControl.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/core/SceneTaskIdServer.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ScreenMessages.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vireo::scene::test {

// Live ids in a set; ids count up from 0x30000001.
class TestTaskIds : public SceneTaskIdServer {
public:
    std::uint32_t issueId() override {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::uint32_t id = next_++;
        live_.insert(id);
        return id;
    }
    void releaseId(std::uint32_t id) override {
        std::lock_guard<std::mutex> lock(mutex_);
        live_.erase(id);
    }
    bool isKnownId(std::uint32_t id) const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return id != 0 && live_.count(id) != 0;
    }

private:
    mutable std::mutex mutex_;
    std::uint32_t next_ = 0x30000001;
    std::set<std::uint32_t> live_;
};

inline FixedName name(const char* text) {
    return FixedName::fromText(text);
}

inline std::size_t countOf(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// Counts its invocations and answers a fixed result; records (object, code) in order.
class RecordingCallback : public SceneCallback {
public:
    explicit RecordingCallback(std::int32_t answer = 0) : answer(answer) {}
    std::int32_t invoke(std::int32_t object, std::int32_t code, std::int32_t value, const SceneValue16& first,
                        const SceneValue16&) override {
        seen.emplace_back(object, code);
        lastValue = value;
        lastFirst = first;
        return answer;
    }
    std::int32_t answer;
    std::int32_t lastValue = 0;
    SceneValue16 lastFirst;
    std::vector<std::pair<std::int32_t, std::int32_t>> seen;
};

// A control that appends its name to a shared journal.
class JournalControl : public ISceneObjectControl {
public:
    JournalControl(std::vector<std::string>* journal, std::string label)
        : journal_(journal), label_(std::move(label)) {}
    void update(SceneObject*, std::int32_t group, std::int32_t) override {
        journal_->push_back(label_ + "@" + std::to_string(group));
    }
    void postUpdate(SceneObject*, std::int32_t group, std::int32_t) override {
        journal_->push_back(label_ + "+" + std::to_string(group));
    }

private:
    std::vector<std::string>* journal_;
    std::string label_;
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadUtil::initialize();
        initDebugLog();
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        ::vireo::testing::clearScreenMessages();
        setSceneTaskIdServerFactory([]() -> SceneTaskIdServer* { return new TestTaskIds; });
        // A test that ran a frame or asked for deferred writes may have left the flag set.
        sceneCalculating.store(0);
        // The journal of posts made without a scene outlives the scene: start each test empty.
        ::vireo::scene::testing::takeCommands();
        scene_ = new Scene;
        capture_.Clear();
    }
    void TearDown() override {
        delete scene_;
        EXPECT_EQ(Scene::getInstance(), nullptr);
        sceneCalculating.store(0);
        ::vireo::scene::testing::takeCommands();
        setSceneTaskIdServerFactory(nullptr);
        testing::setCommandObserver(nullptr);
        testing::setSleepHook(nullptr);
        ::vireo::testing::clearScreenMessages();
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
    }
    // What was posted since the last call: the journal (posts without a scene or with command
    // 0) and the records of the scene's list 0 as calls (object, then three values).
    std::vector<SceneApiCall> takePosted() {
        std::vector<SceneApiCall> out = ::vireo::scene::testing::takeCommands();
        const std::vector<SceneCommand> listed = scene_->listedCommands(0);
        for (std::size_t i = seenListed_; i < listed.size(); ++i) {
            SceneApiCall call;
            call.number = listed[i].id;
            call.object = listed[i].arg(0);
            for (int k = 0; k < 3; ++k) call.values[k] = listed[i].arg(k + 1);
            out.push_back(call);
        }
        seenListed_ = listed.size();
        return out;
    }
    // Printed text since the last call.
    std::string printed() {
        std::string text = capture_.Text();
        capture_.Clear();
        return text;
    }
    // Every text on the on-screen report list, joined by newlines.
    static std::string screenText() {
        std::string text;
        ScreenMessage m{};
        for (std::int32_t row = 0; row < screenMessageRowCount(); ++row)
            if (getScreenMessage(row, &m)) text += std::string(m.text) + "\n";
        return text;
    }
    static std::size_t count(const std::string& text, const std::string& what) { return countOf(text, what); }
    // A control slot of the object, registered in the group (under parent, -1 none).
    std::int32_t addControl(std::int32_t object, ISceneObjectControl* control, std::int32_t group,
                            std::int32_t parent = -1) {
        auto* record = new SceneObjectControlBase(control);
        record->flags |= SceneObjectControlBase::kFlagOwnedByScene;
        const std::int32_t handle = scene_->addControlSlot(record);
        scene_->setControlOwner(handle, object, true);
        scene_->registerControl(handle, group, parent, true);
        return handle;
    }
    Scene* scene_ = nullptr;
    std::size_t seenListed_ = 0;
    plat::os::testing::DebugOutputCapture capture_;
    bool logWasOn_ = false;
};

}  // namespace vireo::scene::test
