#include <app/common/GameMain/cinema/GameCinemaTalk.h>

#include <app/common/cinema/CinemaServices.h>
#include <app/common/field/FieldInterface.h>

namespace vireo {
namespace {

// The cinemas' view of the field root's talk manager; nothing while no root exists.
class GameCinemaTalk : public cinema::ICinemaTalkManager {
public:
    void enterSkip() override {
        if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->talkManager().enterSkip();
    }
    void leaveSkip() override {
        if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->talkManager().leaveSkip();
    }
    // A live event's line, announced with the name that says it, is heard in the field: the
    // talk log shows it while the player plays on.
    void announceFirstName(const FixedName& first, const FixedName& talkId) override {
        if (field::FieldInterface* root = field::FieldInterface::getInstance())
            root->talkManager().postOverheardLine(first, talkId);
    }
};

GameCinemaTalk gCinemaTalk;

}  // namespace

cinema::ICinemaTalkManager* gameCinemaTalk() { return &gCinemaTalk; }

}  // namespace vireo
