// The application frame: the module column and the two page scaffolds.
#include "core/session/session_context.h"
#include "core/session/store_details.h"
#include "gallery/gallery_registry.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/frame/side_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds with a role that may open every module of a completed store, then
// puts the session back as it was.
template <class Build>
QWidget *withDemoRole(const QString &migrationStatus, Build build)
{
    // These are copies, not references, so the changes below do not touch them.
    const auto savedRoles = StoreDetails::uiComponentRoleControl;
    const QString savedStatus = SessionContext::currentMigrationStatus;
    // Inserting replaces the value of a key that is already there and leaves other keys alone. All
    // ten keys named here get the value 1 for the time of the build.
    for (const char *key : {"sales", "delivery", "inventory", "purchase", "customer", "sku", "performance", "report",
                            "setup", "promotions"})
        StoreDetails::uiComponentRoleControl.insert(QString::fromLatin1(key), QJsonValue(1));
    SessionContext::currentMigrationStatus = migrationStatus;
    // Only what the widget reads while it is being constructed sees the demo role and status;
    // anything it reads later comes from the restored session. The builders return different
    // widget types, which convert to QWidget here.
    QWidget *built = build();
    // Puts the whole map back, which also removes keys that were not there before.
    StoreDetails::uiComponentRoleControl = savedRoles;
    SessionContext::currentMigrationStatus = savedStatus;
    return built;
}

// Sets a caption above a column. The stretch factor of 1 gives the spare height to the column, so
// the caption keeps its own height.
QWidget *captioned(const QString &caption, QWidget *column)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(new QLabel(caption));
    layout->addWidget(column, 1);
    return box;
}

// Shows the module column four times. Each one is built in its own demo session, which is undone
// before the next begins, so the status of one cannot reach another.
QWidget *buildSideIcons()
{
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->addWidget(captioned(QStringLiteral("Sell"), withDemoRole(QStringLiteral("completed"), [] {
                                 return new SideIcons(QStringLiteral("Sell"));
                             })));
    row->addWidget(captioned(QStringLiteral("Customer (Chat)"), withDemoRole(QStringLiteral("completed"), [] {
                                 return new SideIcons(QStringLiteral("Chat"));
                             })));
    row->addWidget(captioned(QStringLiteral("POS set-up"), withDemoRole(QStringLiteral("completed"), [] {
                                 return new SideIcons(QStringLiteral("loginSetup"));
                             })));
    // The one column built with a status other than "completed". The ten role keys are set as for
    // the others, so they do not account for a difference in what it shows.
    row->addWidget(captioned(QStringLiteral("During migration"), withDemoRole(QStringLiteral("firstSkuMapping"), [] {
                                 return new SideIcons(QStringLiteral("Inventory"));
                             })));
    row->addStretch(1);
    return page;
}

// The stretch at the end holds the label, the search box and the button at the top when the
// scaffold gives the content more height.
QWidget *demoContent()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->addWidget(new QLabel(QStringLiteral("Inventory of the store")));
    auto *search = new QLineEdit;
    search->setPlaceholderText(QStringLiteral("Search a SKU"));
    column->addWidget(search);
    column->addWidget(new QPushButton(QStringLiteral("Export")));
    column->addStretch(1);
    return content;
}

QWidget *buildScaffold()
{
    return withDemoRole(QStringLiteral("completed"), [] {
        CommonStructureView::Options options;
        options.isCollapsible = true;
        options.sideWidget = new QLabel(QStringLiteral("  Batch history"));
        options.optionWidget = new QLabel(QStringLiteral("Add inventory"));
        options.optionsWidth = 180;
        options.optionsHeight = 60;
        // The handler flips a static flag: true becomes false, and the next call makes it true
        // again. Being static, the flag is shared by all scaffolds of this class and outlives the
        // page.
        return new CommonStructureView(demoContent(), {}, [] {
            CommonStructureView::setShowOptionWidget(!CommonStructureView::showOptionWidget);
        }, QStringLiteral("Inventory"), true, options);
    });
}

QWidget *buildPromotionsFrame()
{
    return withDemoRole(QStringLiteral("completed"), [] {
        return new CommonStructureViewNew(new QLabel(QStringLiteral("No campaigns yet")), {}, {},
                                          QStringLiteral("Manage Promotions"), true);
    });
}

} // namespace

// The variables exist so that their initialisers run at start-up. Initialisers within one source
// file run from top to bottom, so the three pages are added in this order.
static const bool regIcons = GalleryRegistry::add(QStringLiteral("Side icons"), buildSideIcons);
static const bool regScaffold = GalleryRegistry::add(QStringLiteral("Page scaffold"), buildScaffold);
static const bool regPromotions = GalleryRegistry::add(QStringLiteral("Page scaffold (promotions)"), buildPromotionsFrame);
