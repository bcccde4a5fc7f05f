#include <Kiva/Engine/Common/TaskScheduler.h>
#include <Kiva/Engine/Common/TaskTable.h>
#include <Kiva/Engine/Fw/Framework.h>
#include <Kiva/Engine/Fw/Framework/Kax/KaxManager.h>
#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>
#include <Kiva/Engine/Fw/TaskRows.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>

#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Fw::Framework::Kax {

namespace {

namespace Common = ::Varn::Kiva::Engine::Common;
namespace VfxMemory = ::Varn::Kiva::Engine::Vfx::Common::Memory;

KaxManager* gKaxManager = nullptr;

// Index of the resource-interval node among the eleven.
constexpr std::size_t kExResourceNode = 9;

Common::TaskTable* PublishedTable() {
    Common::TaskScheduler* scheduler = Common::GetTaskScheduler();
    return scheduler ? scheduler->GetTable() : nullptr;
}

}  // namespace

void* KaxManager::operator new(std::size_t size) noexcept {
    return VfxMemory::Malloc(size, VfxMemory::kCategoryBridge, 16,
                             "Varn::Kiva::Engine::Fw::Framework::Kax::KaxManager::operator new", __FILE__, __LINE__);
}

void KaxManager::operator delete(void* block) noexcept { VfxMemory::Free(block); }

KaxManager::KaxManager(const ManagerSettings* settings) : KivaManager(settings) {
    nodes_[0].Set<&KaxManager::OnDebugComposite>(this, DRAW_DEBUG_COMPOSITE, Common::kMainThreadSlot, "DRAW_DEBUG_COMPOSITE");
    nodes_[1].Set<&KaxManager::OnBegin>(this, UPDATE_VFX_BEGIN, Common::kMainThreadSlot, "UPDATE_VFX_BEGIN");
    nodes_[2].Set<&KaxManager::OnRoot>(this, UPDATE_VFX_KAX_ROOT, Common::kMainThreadSlot, "UPDATE_VFX_KAX_ROOT");
    nodes_[3].Set<&KaxManager::OnGraphHigh>(this, UPDATE_VFX_GRAPH_HIGH, Common::kMainThreadSlot, "UPDATE_VFX_GRAPH_HIGH");
    nodes_[4].Set<&KaxManager::OnKaxHigh>(this, UPDATE_VFX_KAX_HIGH, Common::kMainThreadSlot, "UPDATE_VFX_KAX_HIGH");
    nodes_[5].Set<&KaxManager::OnGraphLow>(this, UPDATE_VFX_GRAPH_LOW, Common::kMainThreadSlot, "UPDATE_VFX_GRAPH_LOW");
    nodes_[6].Set<&KaxManager::OnKaxLow>(this, UPDATE_VFX_KAX_LOW, Common::kMainThreadSlot, "UPDATE_VFX_KAX_LOW");
    nodes_[7].Set<&KaxManager::OnDrawConstruct>(this, UPDATE_VFX_KAX_DRAW_CONSTRUCT, Common::kMainThreadSlot,
                                                "UPDATE_VFX_KAX_DRAW_CONSTRUCT");
    nodes_[8].Set<&KaxManager::OnSettle>(this, INTERVAL_VFX_SETTLE, Common::kMainThreadSlot, "INTERVAL_VFX_SETTLE");
    nodes_[kExResourceNode].Set<&KaxManager::OnExResource>(this, INTERVAL_VFX_EXRESOURCE, Common::kMainThreadSlot,
                                                           "INTERVAL_VFX_EXRESOURCE");
    nodes_[10].Set<&KaxManager::OnEndedGc>(this, INTERVAL_VFX_ENDED_GC, Common::kMainThreadSlot, "INTERVAL_VFX_ENDED_GC");
    for (Common::TaskNode& spare : spare_) {
        spare.row = -1;
        spare.threadSlot = -1;
        spare.name = nullptr;
    }
    if (Common::TaskTable* table = PublishedTable()) {
        for (std::size_t i = 0; i < kNodeCount; ++i)
            if (i != kExResourceNode) table->AddTask(&nodes_[i]);
    }
    EnableExResource();
}

KaxManager::~KaxManager() {
    Common::TaskTable* table = PublishedTable();
    if (table) table->Lock();
    for (Common::TaskNode& node : nodes_) node.Unlink();
    if (table) table->Unlock();
    exResourceRegistered_ = 0;
    if (gKaxManager == this) gKaxManager = nullptr;
}

void KaxManager::EnableExResource() {
    if (exResourceRegistered_) return;
    if (Common::TaskTable* table = PublishedTable()) table->AddTask(&nodes_[kExResourceNode]);
    SetFlags(GetFlags() | kFlagExResource);
    exResourceRegistered_ = 1;
}

void KaxManager::DisableExResource() {
    if (!exResourceRegistered_) return;
    Common::TaskTable* table = PublishedTable();
    if (table) table->Lock();
    nodes_[kExResourceNode].Unlink();
    if (table) table->Unlock();
    SetFlags(GetFlags() & ~kFlagExResource);
    exResourceRegistered_ = 0;
}

void KaxManager::OnDebugComposite() {
    Framework* application = GetApplication();
    Graphics::GraphicsManager* graphics = application ? application->GetGraphicsManager() : nullptr;
    if (!graphics || !graphics->drawEnabled || !graphics->sceneEnabled || !graphics->compositeEnabled) return;
    DebugDrawPhase();
    DebugCompositePhase();
}

void KaxManager::OnBegin() { SetPhaseWord(2); }
void KaxManager::OnRoot(std::int32_t* step) { UpdateRootPhase(step ? *step : 0); }
void KaxManager::OnGraphHigh() { SetPhaseWord(6); }
void KaxManager::OnKaxHigh() { SetPhaseWord(10); }
void KaxManager::OnGraphLow() { UpdateGraphLowPhase(); }
void KaxManager::OnKaxLow() { UpdateKaxLowPhase(); }
void KaxManager::OnDrawConstruct() { UpdateDrawConstructPhase(); }
void KaxManager::OnSettle() { SettlePhase(); }
void KaxManager::OnExResource() { ExResourcePhase(); }
void KaxManager::OnEndedGc() { EndedGcPhase(); }

KaxManager* CreateKaxManager() {
    if (gKaxManager || ::Varn::Kiva::Engine::Vfx::Kax::Manager::GetInstance())
        ::Varn::Kiva::Engine::Vfx::Common::Io::StopProgram("[KaxManager] a second effects manager");
    KaxManager::ManagerSettings settings;
    settings.mask = KaxManager::ManagerSettings::kAllGiven;
    settings.threads = {1, 3, 0x8000};
    settings.temporal = {nullptr, 0x20000};
    settings.resource = {1, 0x79000};
    gKaxManager = new KaxManager(&settings);
    return gKaxManager;
}

KaxManager* GetKaxManager() { return gKaxManager; }

std::int32_t ApplyEffectThreadMode(KaxManager* manager, const char* option) {
    static constexpr const char* kNames[] = {"off", "ultimate", "hyper", "spu1", "debug"};
    std::int32_t index = option ? -1 : 1;
    for (std::int32_t i = 0; option && i < 5; ++i)
        if (std::strcmp(option, kNames[i]) == 0) index = i;
    ::Varn::Kiva::Engine::Vfx::Kax::Context* context = manager ? manager->GetDefaultContext() : nullptr;
    if (index < 0 || !context) return -1;
    context->GetThreadManager()->SetThreadModeByIndex(static_cast<std::uint32_t>(index));
    return index;
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Kax
