// "r_fldcam" rows for tests, written by vireo-pack's sheet writer: the 29 plain fields and the
// fixed-point fields in record order, each row starting from the values below with some
// fields set. The writer packs the fixed-point fields into the record's words by its own rule.
#pragma once
#include <app/common/ds/Datasheet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "KvqWriter.h"

namespace vireo::field::test {

// Turns a table of default values into a data sheet in two steps: cameraSheetText() writes the
// sheet as text with each row's own values put over the defaults, and loadSheet() parses that
// text, packs it and registers the package with the manager. One list gives the order of the field
// lines and of the values in every row, so the two cannot drift apart. Values stay text until the
// parser reads them.
struct CameraSheetField {
    const char* descriptor;
    const char* value;
};

inline const std::vector<CameraSheetField>& cameraSheetFields() {
    // The order is that of the record, so a field moved here would land in another place of it.
    // The defaults of the fixed-point fields are whole sixteenths, such as 0.3125 = 5/16, so they
    // come back without rounding.
    static const std::vector<CameraSheetField> fields = {
        {"fFreeCameraRotationInterporationSpeedAdjustMode", "0"}, {"fFreeCameraRunStopMoveSpeed", "0.5"},
        {"fFreeCameraAimRotationSpeedAtMoving", "0.1"}, {"fFreeCameraCompositionAimRate", "0.2"},
        {"fFreeCameraAimHeight", "1.2"}, {"fFreeCameraAimHeightDuringWatchingFoot", "0.8"},
        {"fCollisionSolveInterporationRateX", "1"}, {"fCollisionSolveInterporationRateY", "1"},
        {"fCollisionSolveInterporationRateZ", "1"}, {"fInterporationRateAtForward", "0.3"},
        {"fInterporationRateAtBack", "0.2"}, {"fInterporationRateAtForwardRunning", "0.4"},
        {"fInterporationRateAtBackRunning", "0.25"}, {"fFreeCameraYAxisRotateAttenuationRateRunning", "0.9"},
        {"fFreeCameraXAxisRotateAttenuationRateRunning", "0.9"}, {"fFreeCameraYAxisRotateAttenuationRate", "0.8"},
        {"fFreeCameraXAxisRotateAttenuationRate", "0.8"}, {"fFreeCameraYaxisRotationSpeedRate", "1"},
        {"fFreeCameraYaxisRotationSpeedRateAtIdle", "1"}, {"fFreeCameraXaxisRotationSpeedRate", "1"},
        {"fFreeCameraXaxisRotationSpeedRateAtIdle", "1"}, {"fFreeCameraFollowingSpeedRate", "0.5"},
        {"fCharacterChangingAlphaTime", "0.3"}, {"fRailCameraFollowingDistance", "10"},
        {"fRailCameraFollowingRate", "0.5"}, {"fRailCameraYOffset", "0"}, {"fCameraNearZDefault", "0.2"},
        {"fCameraFarZDefault", "3000"}, {"fAspectRateDefault", "1.7777778"},
        {"f9FreeCameraEyeHeight", "1.5"}, {"f10EyeAimDistanceAtMoving", "5"},
        {"f10EyeAimDistanceDuringWatchingFoot", "2"}, {"f10EyeAimDistanceAtStop", "3"},
        {"f14FreeCameraeFov", "50"}, {"f14CompositAimChangeAngleThrreshold", "10"},
        {"f16DelayTimeBetweenPlayerAndCamera", "4"}, {"f18CharacterChangingAlphaDistanceMax", "1.5"},
        {"f14FreeCameraXaxisRotationLimitAngle", "60"}, {"f18CharacterChangingAlphaDistanceMax_PC", "1.25"},
        {"f14FreeRailSwitchAngle", "1"}, {"f18CharacterChangingAlphaDistanceMin", "0.5"},
        {"f14CameraRadius", "0.3125"}, {"f18CharacterChangingAlphaDistanceMin_PC", "0.375"},
        {"f14FreeCameraPullupLimitAngle", "20"}, {"f19CameraInterporationTimeDefault", "1.5"},
        {"f18CharacterChangingAlphaLosen", "0"}, {"f18FreeCameraPullupTimeAtJump", "0.5"},
    };
    return fields;
}

using CameraSheetRow = std::pair<std::string, std::map<std::string, std::string>>;

// The sheet's text: one row per entry, the fields it names (by descriptor) set.
inline std::string cameraSheetText(const std::vector<CameraSheetRow>& rows, const char* sheet = "r_fldcam") {
    std::string text = std::string("sheet ") + sheet + "\nversion 1\n";
    for (const CameraSheetField& f : cameraSheetFields()) text += std::string("field ") + f.descriptor + "\n";
    for (const CameraSheetRow& r : rows) {
        text += "row " + r.first;
        for (const CameraSheetField& f : cameraSheetFields()) {
            // A name that is not in the table is not looked up at all, so a misspelt field leaves
            // the default without a message. With fFreeCameraAimHeight set to 1.75, the fifth
            // value of the row is 1.75 and the others are the table's.
            auto it = r.second.find(f.descriptor);
            text += " " + (it != r.second.end() ? it->second : std::string(f.value));
        }
        text += "\n";
    }
    return text;
}

// Builds the package from text and hands it to the data-sheet manager (which must exist);
// recordSize is the schema's.
inline void loadSheet(const std::string& text, const char* sheet, std::uint32_t recordSize) {
    // The assertions leave this function only, so after a failure the calling test goes on without
    // the sheet.
    pack::KvqSheet parsed;
    std::string error;
    ASSERT_TRUE(pack::parseKvqText(text, &parsed, &error)) << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvq(parsed, false, &bytes, &error)) << error;
    // The vector ends with this function, so the bytes move to a block of their own for the
    // manager; nothing here frees it.
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    const ds::DatasheetSchema schema{1, recordSize, nullptr, nullptr, 0};
    // 0 means that the sheet was accepted. The record size in the schema is the caller's, which
    // lets a test register records shorter than a camera's.
    ASSERT_EQ(0, ds::DatasheetManager::instance()->addSheet(FixedName::fromText(sheet), FixedName{}, package,
                                                           std::uint32_t(bytes.size()), schema, false));
}

}  // namespace vireo::field::test
