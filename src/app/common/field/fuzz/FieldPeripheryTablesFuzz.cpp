// libFuzzer entry over the field's small table readers. Input: a kvq package mapped as one
// sheet (taken as it is) that serves as the book, colosseum, colour-correction, palette,
// station, train route and field global parameter tables at once. Every row is looked up by
// its own name through each reader, the stations are built and walk every row as a route: no
// read may leave a row or the sheet's texts.
#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldColorCorrectManager.h>
#include <app/common/field/FieldColosseum.h>
#include <app/common/field/FieldGlobalParams.h>
#include <app/common/field/FieldTypeBookshelf.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/train/FieldStationManager.h>
#include <util/lib_sys/DebugLog.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The resident-sheet hook is installed once per process, but each input brings its own sheet, so
// the hook reads this pointer at call time. It is non-null only while a sheet with a body is being
// exercised.
const vireo::ds::Datasheet* gSheet = nullptr;

struct QuietStations : vireo::field::train::StationServices {
    int model = 0;
    // Any non-null pointer will do: Station::update leaves before the board digits when the board
    // is null, so this keeps that code reached.
    void* createBoardModel(const FixedName&) override { return &model; }
    void setBoardParameter(void*, const FixedName&, const char*, float) override {}
    bool playerPosition(float out[3]) override {
        // The origin, so waitForTrain finds a near station only when a row's position lies within
        // 50 units of zero.
        out[0] = out[1] = out[2] = 0.0f;
        return true;
    }
    void placePlayer(const Varn::Kiva::Engine::Math::Matrix44&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireo;
    static bool ready = [] {
        initDebugLog();
        field::api::FieldHostHooks hooks;
        hooks.residentSheet = [](std::int32_t) { return gSheet; };
        hooks.fieldGlobalInt = [](std::int32_t) { return 40; };
        // buildStations returns at once in any zone other than kStationZone, which is 100.
        hooks.currentZone = [] { return 100; };
        field::api::setFieldHostHooks(hooks);
        return true;
    }();
    (void)ready;
    ds::DatasheetManager::createInstance();
    // The block has exactly the input's size, so a read past the package also leaves the
    // allocation.
    auto* package = new std::uint8_t[size];
    if (size > 0) std::memcpy(package, data, size);
    const FixedName sheetName = FixedName::fromText("fz");
    ds::DatasheetManager::instance()->addSheet(sheetName, FixedName{}, package, std::uint32_t(size),
                                               ds::DatasheetSchema{0, 4, nullptr, nullptr, 0}, false);
    const ds::Datasheet* sheet = ds::DatasheetManager::instance()->find(sheetName);
    if (sheet != nullptr && sheet->hasBody()) {
        gSheet = sheet;
        QuietStations quiet;
        field::train::setStationServices(&quiet);
        field::FieldTypeBookshelf shelf;
        field::FieldColorCorrectManager colors;
        colors.setTables(sheet, sheet);
        colors.validateTable();
        field::train::FieldStationManager stations;
        // With one sheet as both tables, a row's name that found a station row also resolves as a
        // route row.
        stations.setTables(sheet, sheet);
        stations.buildStations();
        // Every parameter looks its record up by name; short records count as missing.
        field::loadFieldGlobalParams(sheet);
        for (std::int32_t i = 0; i < field::kFieldGlobalParamCount; ++i) (void)field::fieldGlobalParamInt(i);
        const std::int32_t rows = sheet->body().getRowCount();
        // The cap bounds the time per input, since each row is also walked as a route by up to 16
        // stations.
        for (std::int32_t r = 0; r < rows && r < 64; ++r) {
            FixedName rowName{};
            if (sheet->body().getRowName(&rowName, r) != 0) continue;
            shelf.addBooks(rowName, 2);
            // The value runs from -4 (r = 0) to 35 (r = 39) and then repeats, so negative values
            // are passed too.
            shelf.setBook(rowName, r % 40 - 4);
            FixedName text{};
            field::getColosseumText(r, r % 6, &text);
            field::getColosseumValue(r, r % 3);
            // The second argument cycles through 1 to 3 and the third through 6 to 10.
            colors.getNodeColor(rowName, 1 + r % 3, 6 + r % 5);
            colors.countColorNodes(rowName);
            colors.getColorSetName(rowName, r % 6);
            float first[4], second[4];
            colors.getNodeDefaults(rowName, 6 + r % 5, first, second);
            for (std::int32_t s = 0; s < field::train::FieldStationManager::kCapacity; ++s) {
                field::train::Station& station = stations.slot(s);
                if (!station.inUse()) continue;
                field::train::TrainKey key;
                // A key that differs per row makes each onRoute call leave the previous train
                // before joining the next.
                key.words[0] = std::uint32_t(r);
                station.onRoute(key, rowName);
            }
        }
        for (std::int32_t id = 0; id < 24; ++id) colors.getPaletteColor(id);
        for (std::int32_t kind = 0; kind < 16; ++kind) field::findOpenBout(kind);
        shelf.resolveRows();
        shelf.compact();
        std::int32_t a = 0, b = 0;
        shelf.sumValues(&a, &b);
        shelf.totalThickness();
        stations.update();
        std::int32_t timetable[8];
        // Station ids are five bits wide, so 0 to 31 covers each id a row can give.
        for (std::int32_t id = 0; id < 32; ++id) stations.getTimetable(id, timetable);
        stations.waitForTrain(1);
        // Stations keep pointers into the sheet and may be registered with the train manager, so
        // they are released while the sheet still exists.
        stations.detachAll();
        // The services object lives on this block's stack, so the global pointer to it must be
        // cleared before the block ends.
        field::train::setStationServices(nullptr);
        gSheet = nullptr;
    }
    // waitForTrain may have moved the shared clock; resetting it keeps one input from affecting
    // the next.
    field::FieldWorldTimerManager::instance().reset();
    ds::DatasheetManager::destroyInstance();
    return 0;
}
