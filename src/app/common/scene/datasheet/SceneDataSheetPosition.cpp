// Home positions from the zone's two position sheets and the layout's home-position
// instances, and the positions and matrices of placed instances by name.
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstring>
#include <mutex>

namespace vireo::scene {
namespace Math = ::Varn::Kiva::Engine::Math;
using Layout::VireoLayoutInstanceObject;

namespace {
MapServiceHooks gHooks;
// The lock covers installation only. mapServiceHooks returns a reference to gHooks itself, not a
// copy, so a second install while readers run would change the hooks beneath them.
std::mutex gHooksLock;
}  // namespace

void setMapServiceHooks(const MapServiceHooks& hooks) {
    std::lock_guard<std::mutex> lock(gHooksLock);
    gHooks = hooks;
}

// Installed once before the map services run; read without the lock afterwards.
const MapServiceHooks& mapServiceHooks() {
    return gHooks;
}

namespace {
constexpr std::uint32_t kRoleHomePosition = 18;
constexpr float kPi = 3.14159265358979f;

// The sheet number, 0 or 1, tells the hook which position sheet to search. A hook that is not set
// gives the same null as a key without a row, so callers need no separate check for it.
const float* homeRow(std::int32_t sheet, const FixedName& key) {
    const MapServiceHooks& hooks = mapServiceHooks();
    return hooks.homePositionRow != nullptr ? hooks.homePositionRow(sheet, key) : nullptr;
}

// The fourth component is left to the caller because it differs: positions carry 1, while
// getInstancePositionLocked uses 0 to mark a miss.
void setPoint(float out[4], float x, float y, float z, float w) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

void translationOf(const VireoLayoutInstanceObject& instance, float out[4]) {
    // Row 3 of the world matrix holds the translation, as in the rows homeRowToMatrix builds
    // through setTranslation.
    const Math::Vector& t = instance.worldMatrix.row[3];
    setPoint(out, t.x, t.y, t.z, 1.0f);
}
}  // namespace

const float* SceneDataSheet::findHomePositionRow(const FixedName& key) {
    return homeRow(0, key);
}
const float* SceneDataSheet::findHomePositionRow2(const FixedName& key) {
    return homeRow(1, key);
}

// A row is x, y, z and a yaw in degrees. A null row leaves the identity, so the output is valid
// either way. The translation goes in after the rotation, so that building the rotation cannot
// overwrite it.
void SceneDataSheet::homeRowToMatrix(const float* row, Matrix44* out) {
    out->setIdentity();
    if (row == nullptr) return;
    // fmod keeps the sign of its input and stays inside -360 to 360, so one correction of a full
    // turn is enough: 630 becomes 270 and then -90, and -200 becomes 160.
    float yaw = std::fmod(row[3], 360.0f);
    if (yaw > 180.0f) yaw -= 360.0f;
    if (yaw < -180.0f) yaw += 360.0f;
    out->makeRotationY(yaw * (kPi / 180.0f));
    out->setTranslation(Math::Vector(row[0], row[1], row[2], 1.0f));
}

// The second sheet is asked when the first has no row, so the first wins for a key in both. On
// false the matrix has still been written, as the identity.
bool SceneDataSheet::getHomePositionMatrix(const FixedName& key, Matrix44* out) {
    const float* row = findHomePositionRow(key);
    if (row == nullptr) row = findHomePositionRow2(key);
    homeRowToMatrix(row, out);
    return row != nullptr;
}

// Uses the same sheet order as getHomePositionMatrix, but a miss leaves both outputs untouched.
// The yaw is passed on in degrees as the sheet has it, without wrapping: a row with 450 gives 450
// here, while the matrix form turns by 90.
bool SceneDataSheet::getHomePosition(const FixedName& key, float point[4], float rotation[4]) {
    const float* row = findHomePositionRow(key);
    if (row == nullptr) row = findHomePositionRow2(key);
    if (row == nullptr) return false;
    setPoint(point, row[0], row[1], row[2], 1.0f);
    setPoint(rotation, 0.0f, row[3], 0.0f, 1.0f);
    return true;
}

// The first exact name match in list order wins. The pointer is borrowed from layoutInstances and
// must not be deleted by the caller.
VireoLayoutInstanceObject* SceneDataSheet::findLayoutInstance(const char* name) const {
    if (name == nullptr) return nullptr;
    for (const auto& instance : layoutInstances)
        if (std::strcmp(instance->getInstanceName(), name) == 0) return instance.get();
    return nullptr;
}

void SceneDataSheet::setAttributePathBlock(const FixedName& name, std::int32_t block) const {
    constexpr std::int32_t kAttributeType = 11;
    for (const auto& instance : layoutInstances) {
        if (!instance || instance->getBaseObjectType() != kAttributeType) continue;
        FixedName id;
        instance->getId(&id);
        // All kSize bytes are compared, not just the text, so both names need the same bytes after
        // their terminator to match.
        if (std::memcmp(id.chars, name.chars, FixedName::kSize) == 0) {
            // The block number is cut to 16 bits. The search ends here, so a second attribute
            // instance with the same id keeps its value.
            instance->setAttributeValue(static_cast<std::int16_t>(block));
            return;
        }
    }
}

// The type is checked after the name search, so an instance of another type that comes earlier
// under the same name makes this fail. On failure the matrix is not written.
VireoLayoutInstanceObject* SceneDataSheet::getHomePositionInstance(const char* name, Matrix44* out) const {
    VireoLayoutInstanceObject* instance = findLayoutInstance(name);
    if (instance == nullptr || instance->getBaseObjectType() != kHomePositionType) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleHomePosition,
                         "名前<%s>からホームポジションの取得に失敗(ホームポジションの設定が誤っています。)",
                         name != nullptr ? name : "");
        return nullptr;
    }
    *out = instance->worldMatrix;
    return instance;
}

// The link is by name: the instance's own id is looked up as the name of a home-position instance.
// A result of 1 says that the home exists, not that the outputs were filled, so callers should set
// them beforehand.
std::int32_t SceneDataSheet::getLinkedHomePosition(const VireoLayoutInstanceObject* instance, float point[4],
                                                   float* yaw) const {
    if (instance == nullptr) return 0;
    const std::int32_t kind = instance->getBaseObjectParamKind();
    if (kind != 1 && kind != 3) return 0;
    FixedName id;
    instance->getId(&id);
    Matrix44 matrix;
    const VireoLayoutInstanceObject* home = getHomePositionInstance(id.c_str(), &matrix);
    if (home == nullptr) return 0;
    float homeYaw;
    // The yaw sits in a different field depending on the home's kind. For an instance of kind 1, a
    // home of kind 1 gives homeYaw, one of kind 6 gives homeYawKind6, and one of kind 3 ends with
    // the outputs unchanged.
    if (home->getBaseObjectParamKind() == kind)
        homeYaw = home->homeYaw;
    else if (home->getBaseObjectParamKind() == 6)
        homeYaw = home->homeYawKind6;
    else
        return 1;  // a home of another kind: the outputs stay as they were
    if (yaw != nullptr) *yaw = homeYaw;
    setPoint(point, matrix.row[3].x, matrix.row[3].y, matrix.row[3].z, 1.0f);
    return 1;
}

std::int32_t SceneDataSheet::getMarkerMatrices(std::int32_t index, Matrix44 out[kMarkerMatrixCount]) const {
    constexpr std::int32_t kMarkerCategory = 3, kPlayerEntryKind = 0;
    // A marker placed without its game record is no entry: the map's author was told at load.
    const auto* entry =
        dynamic_cast<const Layout::PcEntryMarkerInstanceObject*>(findInstanceAt(kMarkerCategory, kPlayerEntryKind, index));
    if (entry == nullptr) return 0;
    // The marker has one matrix, so each output element receives the same copy.
    for (std::int32_t i = 0; i < kMarkerMatrixCount; ++i) out[i] = entry->worldMatrix;
    return kMarkerMatrixCount;
}

bool SceneDataSheet::getPositionMarkerPosition(const char* name, float out[4]) const {
    const VireoLayoutInstanceObject* marker = findInstance(3, name);
    if (marker == nullptr) return false;
    translationOf(*marker, out);
    return true;
}

bool SceneDataSheet::getPositionMarkerHome(const char* name, float point[4]) const {
    const VireoLayoutInstanceObject* marker = findInstance(3, name);
    if (marker == nullptr) {
        // A missing marker gives the origin, but a marker whose home cannot be found returns false
        // with the point as the caller left it.
        setPoint(point, 0.0f, 0.0f, 0.0f, 1.0f);
        return false;
    }
    return getLinkedHomePosition(marker, point, nullptr) != 0;
}

void SceneDataSheet::getInstancePositionLocked(std::int32_t category, const char* name, float out[4]) {
    // Held over both the search and the read, so that another holder of this lock cannot change
    // the instance between them.
    ThreadUtil::MutexExLock lock(&instanceLock);
    const VireoLayoutInstanceObject* instance = findInstance(category, name);
    if (instance == nullptr)
        setPoint(out, 0.0f, 0.0f, 0.0f, 0.0f);
    else
        translationOf(*instance, out);
}

// Takes no lock, unlike getInstancePositionLocked, and a miss has w 1 instead of 0, so it looks
// the same as an instance placed at the origin.
void SceneDataSheet::getLayoutInstancePosition(const char* name, float out[4]) const {
    const VireoLayoutInstanceObject* instance = findLayoutInstance(name);
    if (instance == nullptr)
        setPoint(out, 0.0f, 0.0f, 0.0f, 1.0f);
    else
        translationOf(*instance, out);
}

bool SceneDataSheet::getLayoutInstanceMatrix(const char* name, Matrix44* out) const {
    const VireoLayoutInstanceObject* instance = findLayoutInstance(name);
    if (instance == nullptr) {
        out->setIdentity();
        return false;
    }
    *out = instance->worldMatrix;
    return true;
}

void SceneDataSheet::getLayoutInstanceRotation(const char* name, float out[4]) const {
    const VireoLayoutInstanceObject* instance = findLayoutInstance(name);
    if (instance == nullptr)
        setPoint(out, 0.0f, 0.0f, 0.0f, 1.0f);
    else
        std::memcpy(out, instance->rotation, sizeof instance->rotation);
}

}  // namespace vireo::scene
