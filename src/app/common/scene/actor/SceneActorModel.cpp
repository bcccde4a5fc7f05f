// The scene actor's model: set-up from its character spec, the build of its parts from the
// spec row (at once or through the main deferred-call queue), and its release.
#include <Kiva/Engine/Common/ThreadRandom.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/object/SceneObjects.h>
#include <plat/os/Clock.h>
#include <util/lib_gf/FormatString.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DelegateQueue.h>

#include <cstdlib>

namespace vireo::scene {

namespace {

constexpr std::uint32_t bit(int n) {
    return 1u << n;
}
constexpr const char* kReportFile = "SceneActor";
constexpr std::uint32_t kRolePlanner = 21;

const char* const kLadderActions[10] = {"z_ladder1_0",  "z_ladder2_0",  "z_ladder1_1r", "z_ladder1_1l",
                                        "z_ladder2_1r", "z_ladder2_1l", "z_ladder1_4r", "z_ladder1_4l",
                                        "z_ladder2_4r", "z_ladder2_4l"};

FixedName specText(const std::uint8_t* row, const char* field) {
    return SceneDataSheet::getCharaSpecRowText(row, field);
}

std::int64_t specValue(const std::uint8_t* row, const char* field) {
    return SceneDataSheet::getCharaSpecRowValue(row, field);
}

bool isPlayerActor(const SceneActor* actor) {
    const Scene* scene = Scene::getInstance();
    return scene && scene->findObject(-2) == actor;
}

DelegateQueue::Word deferredCreateModel(DelegateQueue::Word handle, DelegateQueue::Word flags,
                                        DelegateQueue::Word listener) {
    return static_cast<DelegateQueue::Word>(SceneActor::onDeferredCreateModel(
        static_cast<std::int32_t>(handle), static_cast<std::uint32_t>(flags),
        reinterpret_cast<ISceneActorModelListener*>(listener)));
}

}  // namespace

void SceneActor::setModelScaleAndSize(float scale, bool extentsScaled) {
    if (!actionController) return;
    actionController->setModelScale(scale);
    Varn::Kiva::Engine::Math::Vector size(1.0f, 1.0f, 1.0f, 1.0f);
    actionController->getMainPartBoundingExtents(&size);
    if (!extentsScaled) {
        size.x *= scale;
        size.y *= scale;
        size.z *= scale;
    }
    size.w = 1.0f;
    setSize(size);
}

std::int32_t SceneActor::setUpFromCharaSpec(const FixedName& resource, std::uint32_t flags,
                                            ISceneActorModelListener* scaleSource, bool deferred,
                                            bool lockObject) {
    releaseModel();
    const std::uint8_t* row = SceneDataSheet::findCharaSpecRow(charaSpecName);
    if (!row) {
        debugPrintf("can't find charaspec <%s> at <%s>\n", charaSpecName.c_str(), name().c_str());
        return 0;
    }
    // The object's lock guards these members against the frame; taken by the caller's choice.
    if (lockObject) lock();
    resourceName = resource;
    // The skeleton's name is the text column the loaders read as the action pack.
    skeletonResourceName = specText(row, "s10sActionPack");
    const FixedName costume = specText(row, "s4CostumeId");
    for (int i = 0; i < 4; ++i) costumeId[i] = costume.chars[i];
    costumeId[4] = '\0';
    costumeNumber = static_cast<std::int32_t>(specValue(row, "u4CostumeNum"));
    if (actionController) actionController->applySpecSize(charaSpecName, flags);
    if (scaleSource) {
        const float s = scaleSource->actorScale(this);
        if (s > 0.0f) setModelScaleAndSize(s, true);
    }
    if (lockObject) unlock();
    if (deferred) {
        DelegateQueue* queue = mainDelegateQueue();
        if (!queue) {
            static bool said = false;
            if (!said) {
                said = true;
                debugPrintf("[SceneActor] no main queue: the deferred model is built at once\n");
            }
            createModel(flags, scaleSource);
        } else {
            queue->postQueued(&deferredCreateModel, nullptr, static_cast<DelegateQueue::Word>(handle()),
                              flags, reinterpret_cast<DelegateQueue::Word>(scaleSource));
        }
    } else {
        createModel(flags, nullptr);
    }
    return 1;
}

std::int32_t SceneActor::onDeferredCreateModel(std::int32_t handle, std::uint32_t flags,
                                               ISceneActorModelListener* listener) {
    if (handle != -1) createModelDeferred(handle, flags, listener);
    return 0;
}

void SceneActor::createModelDeferred(std::int32_t handle, std::uint32_t flags,
                                     ISceneActorModelListener* listener) {
    Scene* scene = Scene::getInstance();
    SceneObject* object = scene ? scene->findObject(handle) : nullptr;
    SceneActor* actor = object ? object->asActor() : nullptr;
    if (!actor) return;
    // The build runs later than its set-up: the spec may have been rebound or its sheet
    // dropped in between, so the row is looked up again and its absence stops the build.
    if (!SceneDataSheet::findCharaSpecRow(actor->charaSpecName)) {
        debugPrintf("can't find charaspec <%s> at <%s>\n", actor->charaSpecName.c_str(),
                    actor->name().c_str());
        return;
    }
    actor->createModel(flags, listener);
    if (!(actor->objectFlagWord1 & bit(4))) {
        actor->objectFlagWord1 |= bit(4);
        api::PostCommand(handle, 39, "CreateModelDone");
    }
}

void SceneActor::createModel(std::uint32_t flags, ISceneActorModelListener* listener) {
    const std::uint64_t start = plat::os::microseconds();
    if (listener) listener->beforeCreate(this);
    const std::uint8_t* row = SceneDataSheet::findCharaSpecRow(charaSpecName);
    SceneActorActionController* c = actionController;
    // Creation flags, in the order they apply.
    if (flags & bit(10)) {
        setObjectBit(61, true);
        deleteFsmContext();
    } else {
        setObjectBit(61, false);
    }
    if (flags & bit(6)) stateFlags |= bit(9);
    if (flags & bit(14)) stateFlags |= bit(23);
    setObjectBit(45, (flags & bit(0)) != 0);
    setObjectBit(55, (flags & bit(7)) != 0);
    setObjectBit(46, (flags & bit(1)) != 0);
    modelFlags = (flags & bit(3)) ? modelFlags | bit(8) : modelFlags & ~bit(8);
    setObjectBit(51, (flags & bit(5)) != 0 || (stateFlags & bit(9)) != 0);
    setObjectBit(56, (flags & bit(8)) != 0);
    stateFlags = (flags & bit(11)) ? stateFlags | bit(19) : stateFlags & ~bit(19);
    stateFlags = (flags & bit(19)) ? stateFlags | bit(31) : stateFlags & ~bit(31);
    if (specValue(row, "u1IsBgObject") != 0 || (stateFlags & bit(9))) setObjectBit(27, true);
    if (specValue(row, "u1IsMovableFloor") != 0) setObjectBit(28, true);
    if (!(flags & bit(19)) && !(stateFlags & bit(23)) && specValue(row, "u1IsWeapon_Ex") != 0)
        reportDebugError(nullptr, kReportFile, 2025, kRolePlanner,
                         "<%s - %s>SpecでWeaponExがついているのに単体で呼び出している！！！絶賛危険です。",
                         name().c_str(), charaSpecName.c_str());
    if (flags & bit(21)) setBodyNotExpected(true);
    char loadName[64];
    char label[16];
    formatString(label, sizeof label, "act%d", static_cast<std::int32_t>(typeIndex()));
    formatString(loadName, sizeof loadName, "%s.%s", label, specText(row, "s12ModelResourceName").c_str());
    debugPrintf("[CreateActor] %s  (%s)\n", loadName, charaSpecName.c_str());
    if (name().c_str()[0] == 'p' && name().c_str()[1] == 'm') resetPosture();

    lock();
    if (c) c->setModelOffsetInUse(!(flags & bit(9)));
    syncDatabaseState();
    updateRole();
    if (flags & bit(13)) {
        modelFlags |= bit(14);
    } else if (c) {
        c->setMainModel(charaSpecName, loadName);
    }
    if ((flags & bit(2))) {
        setObjectBit(47, true);
        stateFlags |= bit(17);
    } else {
        setObjectBit(47, false);
    }
    static const char* const kWeaponElem[4] = {"s6WeaponElemId0", "s6WeaponElemId1", "s6WeaponElemId2",
                                               "s6WeaponElemId3"};
    static const char* const kNgElem[4] = {"s6NgWeaponElemId0", "s6NgWeaponElemId1", "s6NgWeaponElemId2",
                                           "s6NgWeaponElemId3"};
    for (std::int32_t slot = 0; c && slot < 4; ++slot) {
        FixedName spec{};
        if (charaHandle != -1) {
            // The database character's own weapon; its lock is taken without the actor's.
            const auto weapon = sceneActorDatabaseHooks().charaWeapon;
            unlock();
            if (!weapon || !weapon(charaHandle, slot, &spec)) spec = FixedName{};
            lock();
        } else {
            spec = SceneDataSheet::getWeaponSpec(charaSpecName, slot);
        }
        const FixedName element = specText(row, kWeaponElem[slot]);
        if (spec.isEmpty() || (element.isEmpty() && specText(row, kNgElem[slot]).isEmpty())) continue;
        const std::uint8_t* weaponRow = SceneDataSheet::findCharaSpecRow(spec);
        if (!weaponRow) {
            reportDebugError(nullptr, kReportFile, 2126, kRolePlanner, "<%s>がcharaspecにありません",
                             spec.c_str());
            continue;
        }
        if (c->getPart(slot + 1)) {
            c->attachPartByName(slot + 1, element.c_str(), 0);
            continue;
        }
        char weaponLoad[96];
        formatString(weaponLoad, sizeof weaponLoad, "%s.w%d.%s", loadName, slot,
                     specText(weaponRow, "s12ModelResourceName").c_str());
        debugPrintf("[CreateActor] %s  (%s)\n", weaponLoad, spec.c_str());
        c->createWeaponActor(slot, spec, weaponLoad, element.c_str(), 0);
    }
    // The attachment of slot 9 sits on the main model's "trans" bone. (Which mesh groups of
    // the main model stay visible with it is a column this build's spec layout lacks.)
    if (const FixedName attach = specText(row, "s10AttachSpec0"); c && !attach.isEmpty()) {
        if (const std::uint8_t* attachRow = SceneDataSheet::findCharaSpecRow(attach)) {
            char attachLoad[96];
            formatString(attachLoad, sizeof attachLoad, "%s.w%d.%s", loadName, 9,
                         specText(attachRow, "s12ModelResourceName").c_str());
            c->createWeaponActor(9, attach, attachLoad, "trans", 0);
        }
    }
    static const char* const kAcceSpec[2] = {"s8AttachAcceSpec0", "s8AttachAcceSpec1"};
    static const char* const kAcceElem[2] = {"s6AttachAcceElemId0", "s6AttachAcceElemId1"};
    for (std::int32_t i = 0; c && i < 2; ++i) {
        const FixedName spec = specText(row, kAcceSpec[i]);
        const std::uint8_t* acceRow = spec.isEmpty() ? nullptr : SceneDataSheet::findCharaSpecRow(spec);
        if (!acceRow) continue;
        char acceLoad[96];
        formatString(acceLoad, sizeof acceLoad, "%s.w%d.%s", loadName, 4 + i,
                     specText(acceRow, "s12ModelResourceName").c_str());
        c->createWeaponActor(4 + i, spec, acceLoad, specText(row, kAcceElem[i]).c_str(), 0);
    }
    if (isPlayerActor(this)) attachStyleDecoration();
    bodyTypeStep = static_cast<std::int32_t>(specValue(row, "u5BodyTypeScale"));
    if (const std::int64_t range = specValue(row, "u5BodyTypeScaleRand"); range > 0)
        bodyTypeStep += static_cast<std::int32_t>(Varn::Kiva::Engine::Common::RandomUint32() %
                                                  static_cast<std::uint64_t>(range));
    if (bodyTypeStep > 15) bodyTypeStep = 15;
    if (flags & bit(4) && c)
        for (std::int32_t i = 0; i < c->activeCount(); ++i) c->activePart(i)->setFade(0.0f, 0.0f, 0.0f, 3);
    if (flags & bit(12)) {
        if (transformKind() != 0) {
            const std::int32_t type = (flags & bit(16)) ? 3 : (flags & bit(17)) ? 1 : (flags & bit(18)) ? 4 : 0;
            transformStep(type);
        } else {
            static bool said = false;
            if (!said) {
                said = true;
                debugPrintf("[SceneActor] createModel: the appearance effect and its sound are not played yet\n");
            }
        }
    }
    if (flags & bit(15)) {
        setObjectBit(55, true);
        modelFlags |= bit(3);
        layoutFlags |= bit(10);
    }
    const FixedName initAction = specText(row, "s9InitAction");
    if (c && !initAction.isEmpty()) {
        ActionRequest request;
        request.flags |= 0x1004000u;
        request.loopLimit = 1;
        if (specValue(row, "u1InitActionLoop") != 0) {
            request.flags |= bit(7);
            request.loopLimit = -1;
        }
        c->playAction(initAction, -1, request, nullptr);
    }
    if (c && (c->hasMotion(FixedName::fromText("z_jump1_1"), false) ||
              c->hasMotion(FixedName::fromText("ag_jump1_1"), false)))
        layoutFlags |= bit(28);
    if (c) {
        Varn::Kiva::Engine::Math::Vector size = c->mainPart ? c->mainPart->getBoundingExtents()
                                                            : Varn::Kiva::Engine::Math::Vector(1.0f, 1.0f, 1.0f, 1.0f);
        const float scale = c->getModelScale();
        setSize(Varn::Kiva::Engine::Math::Vector(size.x * scale, size.y * scale, size.z * scale, 1.0f));
    }
    applyRoleCollision();
    // The new model starts where the object is to be, not at the origin.
    if (c) c->setMatrix(objectPendingMatrix(), 1);
    // Set on the object itself: its next sync clears it. Kept in the actor's view word, it
    // would hand the model the object's matrix every frame, undoing each move of its body.
    setFlagBit(kFlagBitPlacementReset, true);
    // Ladders.
    if ((objectFlagWord1 & bit(27)) || (stateFlags & bit(23)) || (objectFlagWord1 & bit(30))) {
        ladderEnabled = 0;
    } else if (isPlayerActor(this)) {
        ladderEnabled = 1;
    } else {
        bool all = true;
        for (const char* action : kLadderActions) {
            if (c && c->hasMotion(FixedName::fromText(action), false)) continue;
            all = false;
            debugPrintf("'%s'にははしご用モーション'%s'がありません。\n", loadName, action);
        }
        ladderEnabled = all ? 1 : 0;
    }
    // The blob shadow hangs on "shadow_attach", else "body_hip" (-1: neither). The spec
    // layout has no columns for the two size parameters, so they read 0; the actor keeps no
    // shadow scale of its own (its scale is the actor's).
    shadowAttachNode = -1;
    if (c && c->mainPart) {
        shadowAttachNode = c->mainPart->findElementByName("shadow_attach");
        if (shadowAttachNode < 0) shadowAttachNode = c->mainPart->findElementByName("body_hip");
    }
    const float modelScale = c ? c->modelScale : 1.0f;
    shadowSize[0] = SceneDataSheet::getCharaSpecRowFloat(row, "fShadowParam0") * modelScale;
    shadowSize[1] = SceneDataSheet::getCharaSpecRowFloat(row, "fShadowParam1") * modelScale;
    // The player built where it was saved on a ladder or a ledge takes that state up again
    // (with the state argument it holds); the record is used once.
    if (Scene* scene = Scene::getInstance(); scene && isPlayerActor(this)) {
        const Varn::Kiva::Engine::Math::Vector at = getWorldPosition();
        const std::int32_t saved = scene->savedStateAt(at.x, at.y, at.z);
        const std::int32_t argument = fsmContext ? fsmContext->stateArgument() : 0;
        if (saved == 33 || saved == 34 || saved == 35)
            requestState(34, argument, true, true);
        else if (saved == 50)
            requestState(50, argument, true, true);
        scene->clearSavedState();
    }
    setObjectBit(62, true);
    unlock();
    if (listener) listener->afterCreate(this);
    if (const Scene* scene = Scene::getInstance(); scene && scene->isPaused() && !(stateFlags & bit(23)))
        setPaused(true);
    notifyObjectEvent(2, handle(), 0);
    debugPrintf("createModel took %d[us] %s %s\n",
                static_cast<std::int32_t>(plat::os::microseconds() - start), name().c_str(),
                charaSpecName.c_str());
}

void SceneActor::applyRoleCollision() {
    SceneActorActionController* c = actionController;
    // The scene object's own active flag, which activating the object writes.
    setProxyActive((flags() & kFlagActive) != 0);
    if (c && c->mainPart) c->mainPart->setPhysicsDriven(false);
    updateRole();
    setObjectBit(2, true);
    auto fadeOut = [c] {
        if (c) c->setPartsFade(0.0f, 0.0f, 0.0f, 1);
    };
    // The main state machine sits above the scene: its state 13 is not seen here, so a hidden
    // non-player fades out whenever flag bit 31 asks for it.
    const bool hiddenFade = !(stateFlags & bit(19)) && (objectFlagWord1 & bit(31)) != 0;
    std::int32_t group = 6;
    switch (role()) {
        case 5:
            fadeOut();
            if (c) c->setPartsFade(1.0f, SceneActorActionPlayer::kFadeSpan, 0.0f, 1);
            [[fallthrough]];
        case 2:
            if (hiddenFade) fadeOut();
            [[fallthrough]];
        case 4:
            group = (modelFlags & bit(17)) ? 2 : (stateFlags & bit(9)) ? 19 : 7;
            break;
        case 3:
            group = (stateFlags & bit(9)) ? 19 : 8;
            if (roleCode >= 0) setObjectBit(2, false);
            if (hiddenFade) fadeOut();
            break;
        default:
            break;
    }
    if (c && c->mainPart) c->mainPart->setCollisionGroup(group);
    // The role's collision mode and group apply now, not with the next update.
    if (c) {
        c->updateMainCollision(false);
        c->updateMainCollision(true);
    }
    if (fsmContext) {
        fsmContext->setInitialized(c && c->mainPart && c->mainPart->getEngineActor() ? 1 : 0);
        requestState(getRootState(), 0, true, true);
    } else if (c) {
        c->setPartsState(0);
    }
    setMoveEnabled((objectFlagWord1 & bit(5)) == 0);
}

void SceneActor::releaseModel() {
    // Only a plain queued build (no flags, no listener) is taken back; any other stays and
    // runs, finding the actor by its handle.
    if (DelegateQueue* queue = mainDelegateQueue())
        queue->cancel(&deferredCreateModel, static_cast<DelegateQueue::Word>(handle()), 0, 0);
    modelFlags &= ~bit(6);
    resetGui();
    releaseCarriedLayoutA();
    releaseCarriedLayoutB();
    if (fsmContext) fsmContext->setInitialized(0);
    if (actionController) actionController->releaseEngineActors();
}

}  // namespace vireo::scene
