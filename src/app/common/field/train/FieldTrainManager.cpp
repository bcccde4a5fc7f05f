#include "FieldTrainManager.h"

#include <app/common/field/FieldApiFrame.h>

namespace vireo::field::train {
namespace {

FieldTrainManager gNoTrains;
FieldTrainManager* gInstalled = nullptr;

void sayNoTrains() { api::sayAbsentOnce("the field's trains"); }

}  // namespace

FieldTrainManager& FieldTrainManager::instance() { return gInstalled != nullptr ? *gInstalled : gNoTrains; }

void FieldTrainManager::install(FieldTrainManager* manager) { gInstalled = manager; }

const std::uint8_t* FieldTrainManager::findTrainRow(const TrainKey&) {
    sayNoTrains();
    return nullptr;
}

bool FieldTrainManager::addListener(const TrainKey&, ITrainListener*) {
    sayNoTrains();
    return false;
}

bool FieldTrainManager::removeListener(const TrainKey&, ITrainListener*) {
    sayNoTrains();
    return false;
}

std::int32_t FieldTrainManager::stationIdOfKind(std::int32_t) {
    sayNoTrains();
    return -1;
}

}  // namespace vireo::field::train
