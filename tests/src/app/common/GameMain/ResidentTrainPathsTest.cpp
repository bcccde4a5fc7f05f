// The action loader's train path hooks of the resident services reach the field's train
// manager in use: a pack's record is attached and its release detaches it.
#include <gtest/gtest.h>
#include <writers/TrainPathWriter.h>

#include "app/common/GameMain/ResidentCharacters.h"
#include "app/common/field/train/FieldTrainManager.h"
#include "app/common/loader/ActionLoader.h"
#include "util/lib_sys/DebugLog.h"

namespace {

using namespace vireo;
using Varn::Kiva::Engine::Memory::Alternative::HandleListenerElement;
using Varn::Kiva::Engine::Memory::Alternative::IHandleListener;

// A memory handle over a byte vector it owns. It answers address, size, alignment and label;
// blocks, spaces, sub-handles and listeners are answered with null.
class Block : public loader::MovableHandle {
public:
    explicit Block(fixtures::Bytes bytes) : bytes_(std::move(bytes)) {}
    void* GetAddress() override { return bytes_.data(); }
    std::uint32_t GetSize() override { return std::uint32_t(bytes_.size()); }
    std::uint32_t GetAlignment() override { return 16; }
    const char* GetLabel() override { return "test.pack"; }
    Varn::Kiva::Engine::Memory::Alternative::IBlock* GetBlock() override { return nullptr; }
    Varn::Kiva::Engine::Memory::Alternative::ISpace* GetSpace() override { return nullptr; }
    // Gives the same pointer as GetAddress, and Unlock has nothing to undo, because the vector is
    // not resized after construction and its bytes stay put.
    void* Lock() override { return bytes_.data(); }
    void Unlock() override {}
    IHandle* CreateSubHandle(std::uint32_t, std::uint32_t, std::uint32_t, const char*) override { return nullptr; }
    void ReleaseSubHandle(IHandle*) override {}
    HandleListenerElement* AddListener(IHandleListener*, std::uint32_t) override { return nullptr; }
    void RemoveListener(HandleListenerElement*) override {}

private:
    fixtures::Bytes bytes_;
};

TEST(ResidentTrainPaths, PackRecordsReachTheTrainManager) {
    initDebugLog();
    field::train::FieldTrainManager trains;
    // The service hooks take no manager argument, so they reach this one through the installed
    // pointer. It is a local, hence the install of null at the end.
    field::train::FieldTrainManager::install(&trains);
    fixtures::TrainPathDesc d;
    d.name = "tp_pack";
    d.end = 10.0f;
    d.points.resize(2);
    d.points[0].length = d.points[1].length = 10.0f;
    // The 32 zero bytes put the record at offset 32, the same number handed to registerTrainData
    // below. Change one and the other must follow.
    fixtures::Bytes bytes(32, 0);
    const fixtures::Bytes record = fixtures::writeTrainPathRecord(d);
    bytes.insert(bytes.end(), record.begin(), record.end());
    Block block(bytes);
    const loader::ActionLoaderServices services = residentActionLoaderServices();
    // A fatal check, since the next line calls through this function pointer.
    ASSERT_NE(nullptr, services.registerTrainData);
    services.registerTrainData(&block, 32);
    // The path is found under the name written into the record, which shows that the record was
    // read from the given offset.
    EXPECT_NE(nullptr, trains.findPath(FixedName::fromText("tp_pack")));
    // Takes the handle without an offset, so the handle alone identifies what to detach. The block
    // must therefore still be the same object that was registered.
    services.unregisterTrainData(&block);
    EXPECT_EQ(nullptr, trains.findPath(FixedName::fromText("tp_pack")));
    field::train::FieldTrainManager::install(nullptr);
}

}  // namespace
