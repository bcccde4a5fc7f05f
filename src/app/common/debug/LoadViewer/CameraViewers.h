// The camera and cinema pages: the world's current camera with its matrix (CameraList) and
// the cinema controller's contexts with their control classes (CinemaContextList). Rows are
// made again only when their number changes. Main thread, in the viewer pass.
#pragma once
#include <cstdint>

#include <app/common/debug/LoadViewer/ActorViewers.h>
#include <app/common/debug/LoadViewer/Component.h>

namespace vireo::debug::LoadViewer {

class CameraList : public Pane {
public:
    static constexpr std::int32_t kMaxRows = 54;
    using Row = ListRow<256>;  // the actor list's row
    CameraList();
    ~CameraList() override;
    void update() override;
    void drawFrame() override;
    void draw() override;
    std::int32_t rowCount() const { return rowCount_; }
    const Row* row(std::int32_t i) const { return i >= 0 && i < rowCount_ ? rows_[i] : nullptr; }

private:
    void clearRows();
    Row* rows_[kMaxRows] = {};
    std::int32_t rowCount_ = 0;
    Row* header_ = nullptr;
    std::int32_t cameraCount_ = 0;
};

class CinemaContextList : public Pane {
public:
    static constexpr std::int32_t kMaxRows = 20;
    static constexpr std::int32_t kColumnWidth = 204;
    using Row = ListRow<64>;
    CinemaContextList();
    ~CinemaContextList() override;
    void update() override;
    void draw() override;
    std::int32_t rowCount() const { return rowCount_; }

private:
    void clearRows();
    Row* rows_[kMaxRows] = {};
    std::int32_t rowCount_ = 0;
    Row* header_ = nullptr;
};

}  // namespace vireo::debug::LoadViewer
