#include <app/common/gui/product/tarka/field/NamePlate.h>

#include <app/common/gui/GuiManager.h>
#include <app/common/gui/GuiResourceProvider.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/Scene.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstdio>
#include <cstring>

namespace vireo::gui::tarka::field {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

void sayOnce(bool& said, const char* what) {
    if (said) return;
    said = true;
    debugPrintf("[NamePlate] %s: absent\n", what);
}

bool gSaidMission = false, gSaidSns = false;

}  // namespace

NamePlate::NamePlate() : GuiProduct("#NamePlate") {
    Printer::GetInstance()->Print(3, "NamePlate() 0x%016llx", addressOf(this));
    kind = kScreenKind;
    setFlags(kFlagKeepsRunning, true);
    setFlags(kFlagFocusable, false);
}

NamePlate::~NamePlate() { Printer::GetInstance()->Print(3, "~NamePlate() 0x%016llx", addressOf(this)); }

std::int32_t NamePlate::create(const CreateArgs* args, const char* node) {
    GuiManager* manager = getGuiManager();
    if (!manager || !args || args->actor < 0) return -1;
    actor_ = args->actor;
    value_ = args->value;
    std::snprintf(node_, sizeof node_, "%s", node ? node : "");
    auto* root = new GuiFrame();
    setRoot(root);
    GuiResourceProvider* provider = manager->getProvider(kResource);
    plate_ = provider ? provider->createParts(kPlatePart) : nullptr;
    if (plate_) {
        root->appendChild(plate_);
        label_ = util::findLabel(GuiActionObject::findById(plate_, kNameLabel));
    } else {
        debugPrintf("[NamePlate] part %d of \"gr_btlparts01\" is missing: an empty plate\n", int(kPlatePart));
    }
    requestUpdateName();
    root->setOwnerProduct(this);
    setState(kCreatedClosed);
    close(true);
    setState(kCreatedClosed);
    follow();
    manager->addProduct(this);
    return getId();
}

std::int32_t NamePlate::requestUpdateName() {
    const char* text = scene::api::GetObjectDisplayName(actor_);
    const std::string next = text ? text : "";
    if (next == name_ && (label_ == nullptr || label_->textId == name_.c_str())) return 0;
    name_ = next;
    if (label_) {
        label_->textId = name_.c_str();
        label_->flags |= kObjectDirty;
    }
    return 1;
}

void NamePlate::requestUpdateMissionLevel() { sayOnce(gSaidMission, "the mission star level on a name plate"); }

std::int32_t NamePlate::requestUpdateSnsGoodLevel() {
    sayOnce(gSaidSns, "the social marks on a name plate");
    return 0;
}

void NamePlate::update(float ms) {
    follow();
    GuiProduct::update(ms);
}

void NamePlate::follow() {
    GuiComponent* root = getRoot();
    if (!root) return;
    Varn::Kiva::Engine::Math::Matrix44 m;
    m.setIdentity();
    Vector at{0.0f, 0.0f, 0.0f, 1.0f};
    bool placed = false;
    if (node_[0] && scene::api::GetObjectNodeMatrixByName(actor_, &m, FixedName::fromText(node_))) {
        at = Vector{m[3].x, m[3].y, m[3].z, 1.0f};
        placed = true;
    } else if (scene::api::GetObjectMatrix(actor_, &m)) {
        at = Vector{m[3].x, m[3].y + kHeadHeight, m[3].z, 1.0f};
        placed = true;
    }
    scene::Scene* scene = scene::Scene::getInstance();
    float screen[2] = {};
    onScreen_ = placed && scene != nullptr && scene->projectToScreen(screen, at, 0.0f, 0.0f) != 0;
    root->setHidden(!onScreen_);
    if (!onScreen_) return;
    root->position = Vector{screen[0], screen[1], 0.0f, 1.0f};
    root->flags |= kObjectDirty;
}

}  // namespace vireo::gui::tarka::field
