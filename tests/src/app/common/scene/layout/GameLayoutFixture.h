// The layout system over a real physics host with the game's base-object creators
// registered, as the layout tests of the game set it up; base records written with LybWriter
// are kept until the test ends.
#pragma once
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>
#include <Kiva/Engine/Lay/Default/External/LayExternalManagerConnector.h>
#include <app/common/scene/layout/LayoutInfoConvert.h>
#include <app/common/scene/layout/VireoLayoutBaseObjects.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>
#include <writers/LybWriter.h>

#include "NullWorld.h"

#include <list>
#include <memory>
#include <vector>

namespace vireo::scene::Layout::test {

// The physics host and the layout system are built in SetUp and taken down the other way round in
// TearDown. A test adds its writers, built images and base objects to the lists so that TearDown
// can clean up after it.
class GameLayoutFixture : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        ::vireo::testing::clearScreenMessages();
        host_ = std::make_unique<::Varn::Kiva::Engine::Kinet::Controller::PhysicsHost>();
        // A fatal failure here leaves SetUp at once and the test body is skipped, but TearDown
        // still runs.
        ASSERT_TRUE(host_->Initialize());
        world_.host = host_.get();
        namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
        ASSERT_EQ(0, Lay::InitializeLayoutSystem(&::Varn::Kiva::Engine::Lay::Default::External::SetupDefaultExternalManagers,
                                                 nullptr));
        Lay::GetLayoutSystem()->Initialize(&world_, nullptr);
        ASSERT_TRUE(registerGameBaseObjectCreators());
    }
    void TearDown() override {
        // Releases one reference for each pointer in the list, while the layout system and the
        // physics host still exist.
        for (auto* b : bases_) b->Release();
        // Takes the image's half-open byte range, so it must run while built_ still owns the
        // bytes; they are freed only with the fixture.
        for (auto& built : built_) forgetRecordRange(built.image.data(), built.image.data() + built.image.size());
        ::Varn::Kiva::Engine::Lay::Calyra::TerminateLayoutSystem(
            &::Varn::Kiva::Engine::Lay::Default::External::TerminateDefaultExternalManagers);
        host_.reset();
        ::vireo::testing::clearScreenMessages();
    }

    std::unique_ptr<::Varn::Kiva::Engine::Kinet::Controller::PhysicsHost> host_;
    laytest::NullWorld world_;
    // A list does not move its elements as it grows, so references to earlier writers stay valid.
    std::list<laytest::LybWriter> writers_;
    std::list<laytest::LybWriter::Built> built_;
    std::vector<::Varn::Kiva::Engine::Lay::Calyra::Layout::ILayoutBaseObject*> bases_;
};

}  // namespace vireo::scene::Layout::test
