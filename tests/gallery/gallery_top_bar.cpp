/*
 * Builds two gallery pages, one with the top bar in both side panel states and one with the
 * notifications dialog in three situations. The dialog reads session-wide values, so a scoped
 * object swaps in sample values while a preview is made and restores the former ones afterwards.
 * The top bar page makes no such swap and works on the live values. Both pages are registered
 * during static initialisation and built later through their lambdas.
 */
#include "core/controllers/top_bar_controller.h"
#include "core/controllers/top_bar_notifications.h"
#include "core/session/store_details.h"
#include "gallery/gallery_registry.h"
#include "widgets/frame/top_bar.h"
#include "widgets/frame/top_bar_notifications_dialog.h"
#include "widgets/responsive.h"

#include <QFormLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>

namespace {

QJsonArray sampleDrafts()
{
    QJsonArray drafts;
    // Class template deduction turns the literals into const char pointers, so pairs with texts of
    // different lengths still have one type and fit in one list.
    for (const auto &[id, invoice] : {std::pair{"PD-101", "INV-2231"}, std::pair{"PD-102", "GST/88"}})
        drafts.append(QJsonObject{{QStringLiteral("draftID"), QLatin1String(id)},
                                  {QStringLiteral("invoiceNo"), QLatin1String(invoice)}});
    return drafts;
}

// Sets sample notification values, for a role that may open purchase drafts,
// for as long as it lives, then puts the real ones back.
struct SampleNotifications {
    // These initialisers run before the constructor body, so the members hold the former values by
    // the time the samples are written.
    qint64 in = TopBarNotifications::session().deliveryInCount;
    qint64 by = TopBarNotifications::session().deliveryByCount;
    QJsonArray drafts = TopBarNotifications::session().purchaseDrafts;
    QMap<QString, QJsonValue> roles = StoreDetails::uiComponentRoleControl;
    SampleNotifications(qint64 sampleIn, qint64 sampleBy, const QJsonArray &sampleDrafts)
    {
        TopBarNotifications::session().deliveryInCount = sampleIn;
        TopBarNotifications::session().deliveryByCount = sampleBy;
        TopBarNotifications::session().purchaseDrafts = sampleDrafts;
        // Just this one key is replaced, but the whole map was saved, so the destructor also
        // removes the key again if it was absent before.
        StoreDetails::uiComponentRoleControl.insert(QStringLiteral("purchase"), 1);
    }
    ~SampleNotifications()
    {
        // Changes made to these values by others during the object's life are overwritten here.
        // Nested objects restore correctly because they are destroyed in reverse order.
        TopBarNotifications::session().deliveryInCount = in;
        TopBarNotifications::session().deliveryByCount = by;
        TopBarNotifications::session().purchaseDrafts = drafts;
        StoreDetails::uiComponentRoleControl = roles;
    }
};

QWidget *buildTopBars()
{
    if (!Responsive::isInitialized())
        Responsive::init(1280);
    auto *page = new QWidget;
    // The bar spreads over a whole window's width.
    page->setMinimumWidth(1280);
    auto *form = new QFormLayout(page);
    // The bell's badge shows the live values; a section with nothing yet shows none.
    form->addRow(QStringLiteral("Side panel open"), new TopBar(QStringLiteral("Sell"), false));
    form->addRow(QStringLiteral("Side panel collapsed"), new TopBar(QStringLiteral("Inventory"), true));
    return page;
}

QWidget *buildNotificationsDialog()
{
    if (!Responsive::isInitialized())
        Responsive::init(1280);
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    {
        // The samples are declared before the dialog, so the dialog is destroyed while they are
        // still in place. The block ends their life before the next case saves the session values.
        const SampleNotifications none(0, 0, {});
        TopBarNotificationsDialog dialog(nullptr);
        form->addRow(QStringLiteral("Nothing new"), dialogPreview(dialog));
    }
    {
        const SampleNotifications some(2, 1, sampleDrafts());
        TopBarNotificationsDialog dialog(nullptr);
        form->addRow(QStringLiteral("Orders and drafts"), dialogPreview(dialog));
    }
    {
        // Both counts are zero while two drafts remain, which separates the drafts from the
        // deliveries.
        const SampleNotifications draftsOnly(0, 0, sampleDrafts());
        TopBarNotificationsDialog dialog(nullptr);
        form->addRow(QStringLiteral("Drafts only"), dialogPreview(dialog));
    }
    return page;
}

} // namespace

static const bool regBars = GalleryRegistry::add(QStringLiteral("Top bar"), [] { return buildTopBars(); });
static const bool regDialog =
    GalleryRegistry::add(QStringLiteral("Top bar notifications"), [] { return buildNotificationsDialog(); });
