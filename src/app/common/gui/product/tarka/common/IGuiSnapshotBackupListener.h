// Told when the copy of the last photograph (GUI picture "#backup") is ready under a texture
// name, and when it has been released. The name is borrowed for the call. GUI thread.
#pragma once

namespace vireo::gui {

class IGuiSnapshotBackupListener {
public:
    virtual ~IGuiSnapshotBackupListener() = default;
    virtual void onBackupReady(const char* textureName) = 0;
    virtual void onBackupReleased() = 0;
};

}  // namespace vireo::gui
