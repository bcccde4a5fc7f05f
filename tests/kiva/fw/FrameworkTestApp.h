// A test application over Framework: registers probe nodes on every band and thread slot and
// records which row ran on which thread with which step, in run order.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <Kiva/Engine/Common/TaskNode.h>
#include <Kiva/Engine/Common/TaskTable.h>
#include <Kiva/Engine/Fw/Framework.h>

namespace fwtest {

using Varn::Kiva::Engine::Fw::Framework::Framework;

struct ProbeRun {
    std::int32_t frame;
    std::int32_t probe;
    std::int32_t row;
    std::int32_t slot;
    std::int32_t step;  // the value behind the argument pointer
    std::string thread;  // registered thread name ("" for the main thread)
    std::uint64_t sequence;
};

class TestApp;

struct Probe {
    TestApp* app = nullptr;
    std::int32_t index = 0;
    Varn::Kiva::Engine::Common::TaskNode node;
    void Handle(std::int32_t* step);
};

class TestApp : public Framework {
public:
    struct ProbeSetup {
        std::int32_t row;
        std::int32_t slot;
    };

    explicit TestApp(std::vector<ProbeSetup> setups = {}) : setups_(std::move(setups)), probes_(setups_.size()) {}
    ~TestApp() override = default;

    Varn::Kiva::Engine::Fw::Framework::IWorld* GetWorld() override { return nullptr; }
    void CreateWorld() override { ++worldsCreated; }
    void DestroyWorld() override { ++worldsDestroyed; }

    void Initialize() override {
        Framework::Initialize();
        for (std::size_t i = 0; i < setups_.size(); ++i) {
            probes_[i].app = this;
            probes_[i].index = std::int32_t(i);
            probes_[i].node.Set<&Probe::Handle>(&probes_[i], setups_[i].row, setups_[i].slot, "TEST_PROBE");
            taskScheduler.GetTable()->AddTask(&probes_[i].node);
        }
    }

    void UnregisterTasks() override {
        Varn::Kiva::Engine::Common::TaskTable* table = taskScheduler.GetTable();
        table->Lock();
        for (Probe& p : probes_) p.node.Unlink();
        table->Unlock();
        Framework::UnregisterTasks();
    }

    void OnCloseRequest(std::uint64_t wParam) override {
        closeRequests.push_back(wParam);
        quitRequested = true;
        if (wParam == Varn::Kiva::Engine::Fw::Framework::kCloseRequestRestart) restartRequested = true;
    }
    void OnDeviceChange() override { ++deviceChanges; }
    void ToggleFullScreen() override {
        ++fullScreenToggles;
        Framework::ToggleFullScreen();
    }

    void Record(std::int32_t probe, std::int32_t* step);
    std::vector<ProbeRun> Runs() {
        std::lock_guard<std::mutex> g(lock_);
        return runs_;
    }

    std::int32_t frame = 0;  // set by the test before each Frame
    // When set, a probe of this row running on the main thread waits (bounded) until a probe
    // of the same row and frame has run on a worker, so spreading does not hang on timing.
    std::int32_t holdRow = -1;
    int worldsCreated = 0;
    int worldsDestroyed = 0;
    int deviceChanges = 0;
    int fullScreenToggles = 0;
    std::vector<std::uint64_t> closeRequests;
    const std::vector<ProbeSetup>& Setups() const { return setups_; }

private:
    std::vector<ProbeSetup> setups_;
    std::vector<Probe> probes_;
    std::mutex lock_;
    std::condition_variable ran_;
    std::vector<ProbeRun> runs_;
    std::uint64_t sequence_ = 0;
};

// Engine objects come from a memory space with a label.
inline std::unique_ptr<TestApp> NewTestApp(std::vector<TestApp::ProbeSetup> setups = {}) {
    return std::unique_ptr<TestApp>(new (Varn::Kiva::Engine::Memory::MakeTag("Test.Fw")) TestApp(std::move(setups)));
}

}  // namespace fwtest
