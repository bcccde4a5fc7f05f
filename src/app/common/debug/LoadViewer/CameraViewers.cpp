/*
 * Two pages that gather their text in update and only print it in draw. The first formats the name
 * and view matrix of the world's active camera into one row, the second the name pairs the cinema
 * controller hands over. Both keep heap rows in a fixed array whose first rowCount_ entries are
 * non-null, and resizeRows is what changes that count. A lookup that fails on the way to the data
 * gives a blank row or an empty list. The header is made on the first update, so update has to run
 * before draw shows anything.
 */
#include <app/common/debug/LoadViewer/CameraViewers.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/debug/LoadViewer/ActorViewers.h>
#include <app/common/debug/LoadViewer/DrawManager.h>
#include <app/common/debug/LoadViewer/GameStateViewers.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace SO = ::Varn::Kiva::Engine::Common::ISceneObject;

namespace vireo::debug::LoadViewer {
namespace {

void* gCameraList = nullptr;
void* gCinemaContextList = nullptr;

}  // namespace

// ---- CameraList ----

CameraList::CameraList() { claimInstance(gCameraList, this, "CameraList"); }

CameraList::~CameraList() {
    // The header is not one of the rows, so clearRows leaves it and it is deleted separately.
    clearRows();
    delete header_;
    releaseInstance(gCameraList, this, "CameraList");
}

void CameraList::clearRows() { resizeRows(rows_, rowCount_, 0); }

void CameraList::update() {
    Component::update();
    cameraCount_ = 1;
    // With one camera counted, the page wants one row. If its allocation fails, rowCount_ stays 0,
    // differs from the wanted 1 and is tried again at the next update.
    const std::int32_t wanted = std::min(cameraCount_, kMaxRows);
    resizeRows(rows_, rowCount_, wanted);
    if (rowCount_ > 0) {
        Row& row = *rows_[0];
        SO::IWorld* w = viewerWorld();
        // Each link may be null, and the active count is tested before index 0 is asked for.
        SO::ICameraContainer* cameras = w != nullptr ? w->GetCameraContainer() : nullptr;
        SO::ICamera* camera = cameras != nullptr && cameras->GetActiveCameraCount() > 0 ? cameras->GetActiveCamera(0)
                                                                                         : nullptr;
        // The row outlives the camera, so its old text and colour are wiped; colour 0 is fully
        // transparent.
        if (camera == nullptr) {
            row.text[0] = '\0';
            row.color = 0;
        } else {
            const char* name = camera->GetName() != nullptr ? camera->GetName() : "";
            const auto& m = camera->GetViewMatrix();
            // The name is cut to 19 characters and padded to 20, which keeps a gap before the
            // numbers. Values up to 9999.99 fit the 7 columns; -1234.56 takes 8 and pushes the
            // rest of the row right.
            std::snprintf(row.text, sizeof row.text,
                          "  %-20.19s  %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f "
                          "%7.2f %7.2f %7.2f",
                          name, double(m[0].x), double(m[0].y), double(m[0].z), double(m[0].w), double(m[1].x),
                          double(m[1].y), double(m[1].z), double(m[1].w), double(m[2].x), double(m[2].y),
                          double(m[2].z), double(m[2].w), double(m[3].x), double(m[3].y), double(m[3].z),
                          double(m[3].w));
            row.color = rowColor(name);
        }
    }
    // Made once and kept; after a failed allocation the pointer is still null, so the next update
    // tries again.
    if (header_ == nullptr && (header_ = newRow<Row>()) != nullptr)
        std::snprintf(header_->text, sizeof header_->text, "%s",
                      "  Name                  Pri  Scr|  0-0     0-1     0-2     0-3  |  1-0     1-1     1-2     1-3  |"
                      "  2-0     2-1     2-2     2-3  |  3-0     3-1     3-2     3-3");
    // One row gives 12 * 1 + 16 = 28 pixels: the header line at 2, the row at 14.
    setSize(998, std::uint32_t(12 * rowCount_ + 16));
}

void CameraList::drawFrame() {
    Pane::drawFrame();
    drawSwatches(rows_, rowCount_, std::int32_t(getX()), std::int32_t(getY()));
}

void CameraList::draw() {
    const auto x = std::int32_t(getX()), y = std::int32_t(getY());
    if (header_ != nullptr) printText(header_->text, x + 2, y + 2, colors::kLightGrey);
    for (std::int32_t i = 0; i < rowCount_; ++i) printText(rows_[i]->text, x + 2, y + 14 + 12 * i, colors::kLightGrey);
}

// ---- CinemaContextList ----

CinemaContextList::CinemaContextList() { claimInstance(gCinemaContextList, this, "CinemaContextList"); }

CinemaContextList::~CinemaContextList() {
    clearRows();
    delete header_;
    releaseInstance(gCinemaContextList, this, "CinemaContextList");
}

void CinemaContextList::clearRows() { resizeRows(rows_, rowCount_, 0); }

void CinemaContextList::update() {
    Component::update();
    cinema::CinemaController::ListRow contexts[cinema::CinemaController::kListRows];
    cinema::CinemaController* controller = cinema::getCinemaController();
    // Without a controller the count is 0, which also drops the rows left from the last update.
    const std::int32_t count = controller != nullptr ? controller->listContexts(contexts) : 0;
    // Compared with what the page can show, so more than twenty do not remake the rows each frame.
    const std::int32_t wanted = std::min(count, kMaxRows);
    resizeRows(rows_, rowCount_, wanted);
    // The rows are kept while the number holds, but their text is written anew each update, so a
    // context replaced by another still shows. rowCount_ is never above the count returned, so no
    // unfilled entry is read.
    for (std::int32_t k = 0; k < rowCount_; ++k) {
        // The zeroed buffers supply the terminator, since the copies bring over only kMaxLength
        // characters.
        char name[FixedName::kSize] = {}, proxy[FixedName::kSize] = {};
        std::memcpy(name, contexts[k].name.chars, FixedName::kMaxLength);
        std::memcpy(proxy, contexts[k].controlClass.chars, FixedName::kMaxLength);
        std::snprintf(rows_[k]->text, sizeof rows_[k]->text, "%-16s  %-16s", name, proxy);
    }
    if (header_ == nullptr && (header_ = newRow<Row>()) != nullptr)
        std::snprintf(header_->text, sizeof header_->text, "%s", "CinemaContextName ProxyName");
    setSize(std::uint32_t(202 + kColumnWidth * (rowCount_ / kMaxRows)),
            std::uint32_t(12 * std::min(rowCount_, kMaxRows) + 16));
}

void CinemaContextList::draw() {
    const auto x = std::int32_t(getX()), y = std::int32_t(getY());
    if (header_ != nullptr) printText(header_->text, x + 2, y + 2, colors::kLightGrey);
    for (std::int32_t i = 0; i < rowCount_; ++i) {
        rows_[i]->x = x + 2 + kColumnWidth * (i / kMaxRows);
        rows_[i]->y = y + 14 + 12 * (i % kMaxRows);
        printText(rows_[i]->text, rows_[i]->x, rows_[i]->y, colors::kLightGrey);
    }
}

}  // namespace vireo::debug::LoadViewer
