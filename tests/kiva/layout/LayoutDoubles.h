// Small doubles for the layout world and system tests: a layout that records what it is
// asked, a factory core that makes such layouts (or none), and a recording trace shared
// by every double of a test.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>

#include <string>
#include <vector>

namespace laytest {

namespace L = Varn::Kiva::Engine::Lay::Calyra::Layout;

using Trace = std::vector<std::string>;

struct TestBinder : L::LayoutBinder {
    explicit TestBinder(int* deleted) : deleted_(deleted) {}
    ~TestBinder() override { ++*deleted_; }
    int* deleted_;
};

struct TestLayout : L::ILayoutManager {
    TestLayout(std::uint32_t id, Trace* trace) : id(id), trace(trace) {}
    ~TestLayout() override {
        if (trace) trace->push_back("delete " + std::to_string(id));
        delete binder;
    }
    bool SetupFromNode(L::LayoutResourceNode*, L::ILayoutSetupListener*) override { return setupResult; }
    bool SetupWithBinder(L::LayoutResourceNode* node, L::LayoutBinder* b, L::ILayoutSetupListener*) override {
        binder = b;
        return setupResult && node;
    }
    void Finalize() override { trace->push_back("finalize " + std::to_string(id)); }
    bool RebuildBlock(const L::LayoutBlockCoordinate& c) override {
        rebuilt.push_back(c);
        return true;
    }
    bool StepSetup(L::LayoutResourceNode*, L::ILayoutSetupListener*, bool* success) override {
        ++steps;
        if (steps < stepsNeeded) return false;
        *success = setupResult;
        return true;
    }
    void BeginSetup(L::LayoutBinder* b) override {
        delete binder;
        binder = b;
    }
    void GetBlockCoordinates(Varn::Kiva::Engine::Lay::Calyra::Common::TDynamicArray<L::LayoutBlockCoordinate>* out)
        override {
        out->Resize(3);
        for (int i = 0; i < 3; ++i) (*out)[std::size_t(i)] = L::LayoutBlockCoordinate{std::int16_t(i), 0, std::int16_t(-i)};
    }
    std::uint32_t GetLayoutId() override { return id; }
    bool ContainsPosition(const Varn::Kiva::Engine::Math::Vector&) override { return contains; }
    void Update(const std::uint32_t* step) override { trace->push_back("update " + std::to_string(id) + " " + std::to_string(*step)); }
    void PostUpdate() override { trace->push_back("post " + std::to_string(id)); }
    void BroadcastToInstances(std::uintptr_t value) override {
        trace->push_back("broadcast " + std::to_string(id) + " " + std::to_string(value));
    }
    void PrepareDisplay() override { trace->push_back("prepare " + std::to_string(id)); }

    std::uint32_t id;
    Trace* trace;
    L::LayoutBinder* binder = nullptr;
    bool setupResult = true;
    bool contains = false;
    int steps = 0;
    int stepsNeeded = 1;
    std::vector<L::LayoutBlockCoordinate> rebuilt;
};

// Makes TestLayouts numbered from 1 (or none once `refuse` is set) and deletes them.
struct LayoutCore : L::ILayoutObjectFactoryCore {
    explicit LayoutCore(Trace* t) : trace(t) {}
    L::ILayoutInstanceObject* CreateInstanceObject(const void*) override { return nullptr; }
    void DestroyInstanceObject(L::ILayoutInstanceObject*) override {}
    L::ILayoutInstanceObjectProperty* CreateInstanceObjectProperty(std::int32_t) override { return nullptr; }
    void DestroyInstanceObjectProperty(L::ILayoutInstanceObjectProperty*) override {}
    L::ILayoutUnitInfo* CreateUnitInfo() override { return nullptr; }
    void DestroyUnitInfo(L::ILayoutUnitInfo*) override {}
    L::ILayoutInstanceSharedFolder* CreateSharedFolder() override { return nullptr; }
    void DestroySharedFolder(L::ILayoutInstanceSharedFolder*) override {}
    L::ILayoutBaseObject* CreateBaseObject(std::int32_t) override { return nullptr; }
    void DestroyBaseObject(L::ILayoutBaseObject*) override {}
    L::ILayoutBaseObjectManager* CreateBaseObjectManager() override { return nullptr; }
    void DestroyBaseObjectManager(L::ILayoutBaseObjectManager*) override {}
    L::ILayoutBlock* CreateBlock() override { return nullptr; }
    void DestroyBlock(L::ILayoutBlock*) override {}
    L::ILayoutBlockManager* CreateBlockManager() override { return nullptr; }
    void DestroyBlockManager(L::ILayoutBlockManager*) override {}
    L::ILayoutManager* CreateLayout(L::ILayoutWorld*) override {
        if (refuse) return nullptr;
        auto* layout = new TestLayout(++made, trace);
        layout->stepsNeeded = stepsNeeded;
        layout->setupResult = setupResult;
        last = layout;
        return layout;
    }
    void DestroyLayout(L::ILayoutManager* layout) override { delete layout; }

    Trace* trace;
    std::uint32_t made = 0;
    bool refuse = false;
    int stepsNeeded = 1;
    bool setupResult = true;
    TestLayout* last = nullptr;
};

struct RecordingListener : L::ILayoutWorldListener {
    explicit RecordingListener(Trace* t, const char* name = "listener") : trace(t), name(name) {}
    void OnBeforeUpdate(const std::uint32_t* step) override { trace->push_back(name + " before " + std::to_string(*step)); }
    void OnAfterUpdate(const std::uint32_t* step) override { trace->push_back(name + " after " + std::to_string(*step)); }
    void OnAfterPrepareDisplay() override { trace->push_back(name + " prepared"); }
    void OnAfterDisplay() override { trace->push_back(name + " displayed"); }
    void OnLayoutRemoved(L::ILayoutWorld*, L::ILayoutManager* layout) override {
        trace->push_back(name + " removed " + std::to_string(layout->GetLayoutId()));
    }
    void OnWorldDestroyed(L::LayoutWorld*) override { trace->push_back(name + " world destroyed"); }
    Trace* trace;
    std::string name;
};

}  // namespace laytest
