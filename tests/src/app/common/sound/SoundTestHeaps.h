// The two game heaps the sound objects come from, set up for one test and taken down after;
// the debug log is on meanwhile.
#pragma once
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/GameHeapService.h>
#include <util/lib_sys/LockedHeap.h>

class SoundHeapsTest : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::initDebugLog();
        // Reports reach the debugger output (where the tests read them) with the log on, and
        // keep the role they name (which the tests check) at its verbose level.
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
        vireo::setDebugOptionBits(vireo::kDebugVerboseLogWord, vireo::kDebugVerboseLogSwitch, true);
        vireo::setDebugHeap(vireo::LockedHeap::create(debugBuffer_, sizeof debugBuffer_, 1, false));
        vireo::setSoundHeap(vireo::LockedHeap::create(soundBuffer_, sizeof soundBuffer_, 2, false));
    }
    void TearDown() override {
        vireo::destroyGameHeapService(nullptr);
        vireo::setDebugHeap(nullptr);
        vireo::setSoundHeap(nullptr);
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, false);
        vireo::setDebugOptionBits(vireo::kDebugVerboseLogWord, vireo::kDebugVerboseLogSwitch, false);
    }

private:
    alignas(16) unsigned char debugBuffer_[0x4000];
    alignas(16) unsigned char soundBuffer_[0x50000];
};
