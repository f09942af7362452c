/*
 * Builds a gallery page with the store switcher, reading its stores from the shared splash
 * controller and adding two samples when that list is empty.
 */
#include "gallery/gallery_registry.h"
#include "root/app_states.h"
#include "core/session/session_context.h"
#include "startup/controllers/splash_screen_controller.h"
#include "widgets/responsive.h"
#include "widgets/store/store_dropdown.h"

#include <QFormLayout>

namespace {
QWidget *buildStoreDropdown()
{
    if (!Responsive::isInitialized())
        Responsive::init(1280);
    // Sample stores only where no user has signed in.
    auto &stores = AppStates::get<SplashScreenController>()->userData.entityStores;
    if (stores.isEmpty()) {
        for (const auto &[id, shown] : {std::pair{QStringLiteral("S1"), QStringLiteral("Main Road")},
                                        std::pair{QStringLiteral("S2"), QStringLiteral("Lake View")}}) {
            EntityStore store;
            store.storeID = id;
            store.storeName = shown;
            store.dropDownValue = shown;
            // The list is a reference into shared state, so the samples remain after the page is
            // built. A second build then finds the list filled and adds no duplicates.
            stores << store;
        }
    }
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    form->addRow(QStringLiteral("Store switcher"), new StoreDropdown);
    return page;
}
} // namespace

static const bool reg = GalleryRegistry::add(QStringLiteral("Store dropdown"), [] { return buildStoreDropdown(); });
