// The main menu's destination points as far as the saved game needs them: the manager rides
// after the party manager's saved section and keeps only whether that section carried its
// data. The 32 x 10 destination records come with the quest screens; until then it writes and
// reads nothing more and its new-game reset does nothing. One instance; main thread.
#pragma once
#include <app/common/db/DatabasePartyManager.h>

namespace vireo::gui {

class GuiDestPointManager : public db::IPartySectionTrailer {
public:
    // Creates the instance once and installs it after the party manager's section; destroy
    // takes it out again.
    static void createInstance();
    static GuiDestPointManager* instance();  // null before createInstance
    static void destroyInstance();

    void writeTrailer(Gf::SaveDataSerializer* section) override;
    void readTrailer(Gf::SaveDataSerializer* section, bool present) override;
    void setMissingData(bool missing) override { missingData_ = missing; }
    void resetForNewGame() override {}
    // Set when the last section read had no destination data (its presence marker was 0).
    bool isDataMissing() const { return missingData_; }

private:
    GuiDestPointManager() = default;
    bool missingData_ = false;
};

}  // namespace vireo::gui
