/*
 * Puts the app's process-wide state back to known values and gives one test a shown window with a
 * navigator. The constructor resets the globals first, then makes the state objects, the window
 * and the navigator, and registers the last two for global lookup. The destructor withdraws those
 * registrations before it deletes what they point to.
 */
#include "support/app_fixture.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/network/api_constants.h"
#include "root/app_states.h"
#include "root/app_wiring.h"
#include "core/session/session_utils.h"
#include "startup/services/login_services.h"
#include "core/session/app_context.h"
#include "core/session/session_context.h"
#include "core/session/store_details.h"
#include "core/session/store_settings.h"
#include "core/utils/app_paths.h"
#include "core/utils/preferences.h"
#include "core/views/flash_bar.h"

#include <QCoreApplication>
#include <QVBoxLayout>

// Static, so it also works without a window. The folder scratchDir names has to stay in place for
// as long as the paths set here are used.
void AppFixture::resetGlobals(const QString &scratchDir)
{
    wireSubsystems();
    SessionUtils::setBoundedLogoutWaitForTesting(SessionUtils::kBoundedLogoutWait);
    SessionUtils::resetSignedInForTesting();
    LoginServices::setSignInTimeoutForTesting(LoginServices::kSignInTimeout);
    Logger::resetForTesting();
    AppPaths::setDocumentsDirOverride(scratchDir + QStringLiteral("/documents"));
    AppPaths::setAppSupportDirOverride(scratchDir + QStringLiteral("/support"));
    Preferences::useFileForTesting(scratchDir + QStringLiteral("/preferences.ini"));
    SessionContext::resetForTesting();
    StoreSettings::resetToDefaults();
    StoreDetails::termsAndCondtion.clear();
    StoreDetails::uiComponentRoleControl.clear();
    AppContext::reportsSelectedTabIndex = -1;
    ApiConstants::resetHeadersForTesting();
    // Refused at once (nothing listens on port 0), whatever the environment
    // points at: a test that talks REST points the app at its own server.
    ApiConstants::setBaseUrl(QStringLiteral("http://127.0.0.1:0/"));
    // A window left from before must not stay registered; the constructor names its own once it is
    // made.
    FlashBar::setFallback(nullptr);
}

AppFixture::AppFixture()
{
    resetGlobals(m_dir.path());
    m_states = std::make_unique<AppStates>();
    m_window = std::make_unique<QWidget>();
    m_window->resize(1200, 800);
    auto *layout = new QVBoxLayout(m_window.get());
    m_nav = new Navigator(m_window.get());
    layout->addWidget(m_nav);
    GlobalKeyService::setNavigator(m_nav);
    FlashBar::setFallback(m_window.get());
    m_window->show();
}

AppFixture::~AppFixture()
{
    GlobalKeyService::setNavigator(nullptr);
    FlashBar::setFallback(nullptr);
    m_window.reset();
    // Objects handed to deleteLater() would otherwise wait for an event loop; they go here, while
    // the state objects still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_states.reset();
}

QWidget *AppFixture::pushPage(const QString &name)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    m_nav->push(page);
    return page;
}
