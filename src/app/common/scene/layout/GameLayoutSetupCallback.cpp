#include "app/common/scene/layout/GameLayoutSetupCallback.h"

#include <app/common/scene/layout/LayoutInfoConvert.h>
#include <app/common/scene/layout/VireoLayoutBaseObjects.h>

#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/Display/LayoutDisplayManager.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <Kiva/Engine/Lay/Calyra/Resource/LayResourceNode.h>
#include <Kiva/Engine/Lay/Default/External/LayExternalManagerConnector.h>

namespace vireo::scene::layout {

namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
using ::vireo::scene::Layout::registerGameBaseObjectCreators;

bool GameLayoutSetupCallback(void*) {
    if (!Lay::GetLayoutMemoryBackingSpace()) {
        Lay::LayoutMemorySettings settings;
        settings.remainCheck = 0;
        Lay::CreateLayoutMemoryBackingSpace(settings);
    }
    // The game's own factory core and sound-effect creator come with its placed objects;
    // until then the library's default factory serves, with the game's base objects.
    Lay::SetLayoutObjectFactory(new (Lay::LayTag("Kiva.Lay.Factory")) Lay::Layout::LayoutObjectFactory());
    registerGameBaseObjectCreators();
    // Records are marked converted by address; a freed layout block takes its marks with it,
    // or the next block placed there would be read as already converted.
    Lay::Resource::SetLayoutDataReleaseHook(::vireo::scene::Layout::forgetRecordRange);
    Lay::SetLayoutDisplayManager(new (Lay::LayTag("Kiva.Lay.Disp")) Lay::Display::NullDisplayManager());
    Lay::SetLayoutWorld(new (Lay::LayTag("Kiva.Lay.Layout.World")) Lay::Layout::LayoutWorld());
    Lay::SetLayExternalObjectManager(new (Lay::LayTag("Kiva.Lay.Extrn"))
                                         Lay::External::LayExternalObjectManager());
    ::Varn::Kiva::Engine::Lay::Default::External::InstallDefaultExternalManagers();
    return true;
}

}  // namespace vireo::scene::layout
