// Field tests over the scene's path search: a graph written with the path data writer in a
// fresh current data sheet, a fake ground whose strips map to its nodes, and the request
// list's frames run by hand.
#pragma once
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../scene/DemoSheets.h"
#include "../scene/datasheet/PathFixture.h"

namespace vireo::field::test {

class PathStripTest : public ::testing::Test {
protected:
    // Loads the graph text into the sheet and checks block 0's resource against it.
    void setUpGraph(const std::string& text) {
        ThreadUtil::initialize();
        initDebugLog();
        ds::DatasheetManager::createInstance();
        scene::test::addDemoTables();
        scene::test::FakeWorld::current() = &world_;
        scene::setPathRaycast(&scene::test::FakeWorld::cast);
        std::string error;
        ASSERT_TRUE(fixtures::parsePathText(text, &graph_, &error)) << error;
        file_ = fixtures::writeMeshNodeFile(graph_);
        resource_ = fixtures::writePathResource(graph_.blocks);
        sheet_ = std::make_unique<scene::SceneDataSheet>();
        scene::setCurrentDataSheet(sheet_.get());
        ASSERT_TRUE(sheet_->loadPathData(file_.data(), std::uint32_t(file_.size())));
        std::uint32_t words[7];
        for (int w = 0; w < 7; ++w) words[w] = scene::test::le32At(resource_, std::size_t(20 + 4 * w));
        block_ = new scene::AttributeInfoToNodeId(resource_.data(), words, graph_.blocks[0].collisionVersion, 0);
        block_->pathSize = std::uint32_t(resource_.size());
        ASSERT_TRUE(sheet_->getPathSearch(0)->checkBlockVersion(0, block_));
    }
    void TearDown() override {
        if (sheet_) sheet_->unloadPathData();
        delete block_;
        block_ = nullptr;
        scene::setCurrentDataSheet(nullptr);
        sheet_.reset();
        scene::setPathRaycast(nullptr);
        scene::test::FakeWorld::current() = nullptr;
        ds::DatasheetManager::destroyInstance();
    }
    // Frames of the request list (at most 20) until nothing is left running.
    void runFrames() {
        scene::PathSearchRequestList* list = sheet_->getPathRequests();
        for (int frame = 0; frame < 20; ++frame) {
            list->assignSlots();
            for (std::int32_t slot = 0; slot < scene::PathSearchRequestList::kSlots; ++slot) list->processSlot(slot);
        }
    }

    scene::test::FakeWorld world_;
    fixtures::PathGraphDesc graph_;
    fixtures::Bytes file_, resource_;
    std::unique_ptr<scene::SceneDataSheet> sheet_;
    scene::AttributeInfoToNodeId* block_ = nullptr;
};

}  // namespace vireo::field::test
