// The dismount control as the running game answers it: the dismount script runs on the
// script machine's default class and the application's options come from the game; the
// rest keeps the field's answers.
#pragma once
#include <app/common/field/VehicleController.h>

namespace vireo {

class AppGame;

class GameVehicleHost : public field::FieldVehicleHost {
public:
    // Null: the running game, looked up on each question.
    explicit GameVehicleHost(const AppGame* game = nullptr) : game_(game) {}
    void callScript(const char* function) override;
    // A bit of the game's option word; false without the game or outside 0-31.
    bool applicationOption(std::int32_t bit) override;

private:
    const AppGame* game_;
};

}  // namespace vireo
