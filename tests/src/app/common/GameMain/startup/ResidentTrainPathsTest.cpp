// The action loader's train path hooks of the resident services reach the field's train
// manager in use: a pack's record is attached and its release detaches it.
#include <gtest/gtest.h>
#include <writers/TrainPathWriter.h>

#include "app/common/GameMain/startup/ResidentCharacters.h"
#include "app/common/field/train/FieldTrainManager.h"
#include "app/common/loader/ActionLoader.h"
#include "../../field/train/TrainDoubles.h"
#include "util/lib_sys/DebugLog.h"

namespace {

using namespace vireo;
using field::train::test::PathBlock;

TEST(ResidentTrainPaths, PackRecordsReachTheTrainManager) {
    initDebugLog();
    field::train::FieldTrainManager trains;
    field::train::FieldTrainManager::install(&trains);
    fixtures::TrainPathDesc d;
    d.name = "tp_pack";
    d.end = 10.0f;
    d.points.resize(2);
    d.points[0].length = d.points[1].length = 10.0f;
    fixtures::Bytes bytes(32, 0);
    const fixtures::Bytes record = fixtures::writeTrainPathRecord(d);
    bytes.insert(bytes.end(), record.begin(), record.end());
    PathBlock block(bytes, "test.pack");
    const loader::ActionLoaderServices services = residentActionLoaderServices();
    ASSERT_NE(nullptr, services.registerTrainData);
    services.registerTrainData(&block, 32);
    EXPECT_NE(nullptr, trains.findPath(FixedName::fromText("tp_pack")));
    services.unregisterTrainData(&block);
    EXPECT_EQ(nullptr, trains.findPath(FixedName::fromText("tp_pack")));
    field::train::FieldTrainManager::install(nullptr);
}

}  // namespace
