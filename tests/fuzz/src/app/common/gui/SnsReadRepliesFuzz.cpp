// libFuzzer entry over the service's answers to the read screens: the bytes become the
// replies of readPost, readProfile and getUserStatus through the client's transport seam (a
// list of named values, and the received entries with their claimed count and status
// record, all raw), and a read post runs to its end on its worker, hands its channel to the
// profile read that follows, which runs too, and its list fills a profile window; all are
// destroyed. The same lists then fill a character's post menu (its post, item line, profile
// and item description). Without a GUI of its own caller it starts one and keeps it for the
// process.
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/online/DatabaseSns.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tarka/common/SnsNpcMenu.h>
#include <app/common/gui/product/tarka/common/SnsProfileWindow.h>
#include <app/common/gui/product/tarka/common/SnsRequestScreens.h>
#include <app/common/sns/SnsParamList.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/sns/SocialTransport.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vireo;
using namespace vireo::gui;

gui::GuiManager* fuzzManager() {
    if (GuiManager* manager = api::getGuiManager()) return manager;
    static GuiManager* own = [] {
        if (!GuiMemoryAllocator::createHeap() || !createProductIds()) __builtin_trap();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        auto* manager = new GuiManager();
        setGuiManager(manager);
        manager->initialize();
        manager->update(0.016f);
        db::DatabaseConfig::createInstance();
        db::DatabaseConfig::instance()->setFlag(17, true);
        db::DatabaseMenu::createInstance();
        return manager;
    }();
    return own;
}

// The replies, read from the bytes once per input; the workers only read them.
struct Replies {
    std::vector<std::pair<std::string, std::string>> post, profile;
    std::int32_t claimed = 0;
    std::vector<std::uint8_t> records;  // raw entries, at most 16 of 112 bytes
    std::uint8_t status[sizeof(sns::SocialReply)] = {};
    std::int32_t postResult = 0, profileResult = 0, statusResult = 0;
};
Replies gReplies;

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string bytes(std::size_t n) {
        n = std::min(n, size_ - at_);
        std::string out(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return out;
    }
    bool more() const { return at_ < size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Up to count entries: a name of a length byte and a value of a length byte, either possibly
// holding zero bytes or cut by the end of the input.
void readList(Reader& in, std::vector<std::pair<std::string, std::string>>* out) {
    const std::uint8_t count = in.byte() % 12;
    static const char* const kNames[] = {"image_id", "flag_0",   "name",    "e_weapon",   "comment",
                                         "twitter_id", "subject", "title",  "caption",    "message",
                                         "category", "item_id",  "online_id", "like_count", "num_posts",
                                         "nickname"};
    constexpr std::uint8_t kNameCount = sizeof kNames / sizeof kNames[0];
    for (std::uint8_t i = 0; i < count && in.more(); ++i) {
        const std::uint8_t pick = in.byte();
        std::string name = pick < 200 ? kNames[pick % kNameCount] : in.bytes(pick % 20);
        out->emplace_back(name, in.bytes(in.byte()));
    }
}

std::int32_t fromFlags(std::uint8_t value) {
    return value < 200 ? 0 : std::int32_t(value % 20);
}

class FuzzTransport final : public sns::SocialTransport {
public:
    std::int32_t connect() override { return 0; }
    std::int32_t checkLogin() override { return 0; }
    std::int32_t readPost(std::int64_t, sns::SnsParamList* out) override {
        for (const auto& [n, v] : gReplies.post) out->addBytes(n.c_str(), v.data(), v.size());
        return gReplies.postResult;
    }
    std::int32_t readProfile(const char*, sns::SnsParamList* out) override {
        for (const auto& [n, v] : gReplies.profile) out->addBytes(n.c_str(), v.data(), v.size());
        return gReplies.profileResult;
    }
    std::int32_t getUserStatus(const std::int32_t*, std::int32_t, sns::SocialPostRecord* out, std::int32_t capacity,
                               std::int32_t* received, sns::SocialReply* status) override {
        const std::size_t room = std::size_t(capacity) * sizeof(sns::SocialPostRecord);
        if (!gReplies.records.empty())
            std::memcpy(out, gReplies.records.data(), std::min(room, gReplies.records.size()));
        std::memcpy(status, gReplies.status, sizeof gReplies.status);
        *received = gReplies.claimed;
        return gReplies.statusResult;
    }
};

sns::SocialTransport* fuzzTransport(std::int32_t) {
    return new FuzzTransport();
}

// Frames until the screen is idle again (its messages are dismissed by closing them), at most
// two seconds.
void runToEnd(GuiManager* manager, tarka::common::SnsRequestScreen* screen) {
    screen->open(false, true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        manager->update(0.016f);
        if (GuiProduct* message = screen->messageWindow())
            if (screen->requestState() != tarka::common::SnsRequestScreen::kStateRunning) message->close(true);
        if (screen->requestState() == tarka::common::SnsRequestScreen::kStateIdle &&
            screen->stateByte() == GuiProduct::kClosed)
            return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    __builtin_trap();  // a screen that never ends its request
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    GuiManager* manager = fuzzManager();
    Reader in(data, size);
    gReplies = Replies{};
    gReplies.postResult = fromFlags(in.byte());
    gReplies.profileResult = fromFlags(in.byte());
    gReplies.statusResult = fromFlags(in.byte());
    readList(in, &gReplies.post);
    readList(in, &gReplies.profile);
    std::uint8_t claimed[4];
    for (std::uint8_t& b : claimed) b = in.byte();
    std::memcpy(&gReplies.claimed, claimed, sizeof claimed);
    const std::string status = in.bytes(sizeof gReplies.status);
    std::memcpy(gReplies.status, status.data(), status.size());
    const std::string records = in.bytes(16 * sizeof(sns::SocialPostRecord));
    gReplies.records.assign(records.begin(), records.end());

    sns::setTransportFactory(&fuzzTransport);
    auto* read = new tarka::common::SnsReadPost(1, 0);
    runToEnd(manager, read);
    auto* profile = new tarka::common::SnsReadProf("fuzz", read->handOverChannel());
    runToEnd(manager, profile);
    // The profile window filled from what the read took in.
    auto* window = new tarka::common::SnsProfileWindow();
    tarka::common::SnsProfileWindow::fillFromProfileList(window, profile->profileList());
    manager->destroyProduct(window->getId(), true);
    manager->destroyProduct(read->getId(), true);
    manager->destroyProduct(profile->getId(), true);
    manager->update(0.016f);

    sns::SnsParamList post, profileList;
    for (const auto& [n, v] : gReplies.post) post.addBytes(n.c_str(), v.data(), v.size());
    for (const auto& [n, v] : gReplies.profile) profileList.addBytes(n.c_str(), v.data(), v.size());
    auto* menu = new tarka::common::SnsNpcMenu(nullptr, db::SnsPostSlots::formatDecimalName(0));
    menu->applyReadPost(post);
    menu->applyProfile(profileList, (gReplies.profileResult & 1) != 0);
    menu->showItemDescription();
    menu->checkPurchase();
    manager->destroyProduct(menu->getId(), true);
    manager->update(0.016f);
    sns::setTransportFactory(nullptr);
    db::snsPostSlots().emptyAll();
    return 0;
}
