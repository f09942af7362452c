#include "gallery/gallery_registry.h"
#include "core/network/api_constants.h"
#include "core/utils/json_values.h"
#include "startup/services/login_services.h"
#include "widgets/dialogs/overlay_dialog.h"

#include <QLabel>

#include <QScrollArea>
#include <QTabWidget>
#include <algorithm>

namespace {
QList<GallerySection> &all()
{
    static QList<GallerySection> list;
    return list;
}
} // namespace

bool GalleryRegistry::add(const QString &title, std::function<QWidget *()> build)
{
    all().append({title, std::move(build)});
    return true;
}

QList<GallerySection> GalleryRegistry::sections()
{
    QList<GallerySection> list = all();
    std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.title < b.title; });
    return list;
}

QWidget *buildWidgetGallery()
{
    auto *tabs = new QTabWidget;
    for (const auto &section : GalleryRegistry::sections()) {
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setWidget(section.build());
        tabs->addTab(scroll, section.title);
    }
    return tabs;
}

QLabel *dialogPreview(OverlayDialog &dialog)
{
    dialog.resize(1280, 800);
    auto *label = new QLabel;
    label->setPixmap(dialog.card()->grab());
    return label;
}

QCoro::Task<bool> signInGalleryToStandIn(QPointer<QLabel> status)
{
    const QString phone = qEnvironmentVariable("BRIVANA_DEMO_PHONE", QStringLiteral("9876543210"));
    const QString password = qEnvironmentVariable("BRIVANA_DEMO_PASSWORD", QStringLiteral("demo@123"));
    const QJsonObject reply = co_await LoginServices::loginUserBrivanaWebVersion(phone, password, status);
    const QString cookie = reply.value(QStringLiteral("cookie")).toString();
    const QString storeID = jsonText(reply.value(QStringLiteral("storeID")));
    if (reply.contains(QStringLiteral("error")) || cookie.isEmpty() || storeID.isEmpty()) {
        if (status)
            status->setText(QStringLiteral("Sign-in failed at ") + ApiConstants::URL());
        co_return false;
    }
    HeaderMap &headers = ApiConstants::prodDBHeaders();
    headers.insert(QStringLiteral("cookie"), cookie);
    headers.insert(QStringLiteral("userID"), jsonText(reply.value(QStringLiteral("userID"))));
    headers.insert(QStringLiteral("storeID"), storeID);
    if (status)
        status->setText(QStringLiteral("Signed in to store ") + storeID + QStringLiteral(" at ") + ApiConstants::URL());
    co_return true;
}
