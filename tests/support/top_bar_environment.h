#pragma once

#include "core/controllers/top_bar_controller.h"
#include "core/network/api_constants.h"
#include "core/session/store_details.h"
#include "core/views/flash_bar.h"
#include "support/app_fixture.h"
#include "support/fake_platform_services.h"
#include "support/scripted_server.h"
#include "widgets/responsive.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <memory>

// What the top bar's tests start from: the application fixture with fake
// platform services, a scripted server standing in for the REST service (and
// the version document), a 1200 wide window, no notifications yet and a
// role that may open purchase drafts.
struct TopBarEnvironment {
    std::unique_ptr<ScriptedServer> server = std::make_unique<ScriptedServer>();
    std::unique_ptr<AppFixture> fixture = std::make_unique<AppFixture>();
    FakePlatform platform = FakePlatform::install();

    TopBarEnvironment()
    {
        ApiConstants::setBaseUrl(server->baseUrl());
        TopBarController::setVersionDetailsUrl(server->baseUrl() + QStringLiteral("versionDetails/"));
        TopBarValues::resetForTesting();
        // A user whose role may open the purchase drafts it is told of.
        StoreDetails::uiComponentRoleControl.insert(QStringLiteral("purchase"), 1);
        Responsive::resetForTesting();
        Responsive::init(1200);
    }
    ~TopBarEnvironment()
    {
        fixture.reset();
        server.reset();
        TopBarController::setVersionDetailsUrl(QString());
        TopBarValues::resetForTesting();
    }
};

inline QJsonObject purchaseDraft(const QString &draftID, const QString &invoiceNo)
{
    return QJsonObject{{QStringLiteral("draftID"), draftID}, {QStringLiteral("invoiceNo"), invoiceNo}};
}

// Drafts "D-1" … "D-n" of invoices "INV-1" … "INV-n".
inline QJsonArray numberedDrafts(int n)
{
    QJsonArray list;
    for (int i = 1; i <= n; ++i)
        list.append(purchaseDraft(QStringLiteral("D-%1").arg(i), QStringLiteral("INV-%1").arg(i)));
    return list;
}

// The texts of the flash bars shown now, in every window (a dialog's and the main one).
inline QStringList visibleFlashTexts()
{
    QStringList texts;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *bar = qobject_cast<FlashBar *>(w); bar && bar->isVisible())
            texts << bar->text();
    return texts;
}
