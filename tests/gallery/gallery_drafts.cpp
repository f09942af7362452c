/*
 * Builds a gallery page with three draft dropdowns: one closed, one that opens its panel by
 * itself, and one with an empty list and a refresh handler. The dropdowns get pointers to lists
 * held in function-local statics, so the same data serves each build of the page. Choosing a draft
 * does nothing, and the delete handlers answer false.
 */
#include "gallery/gallery_registry.h"
#include "purchase/models/purchase_return_draft_model.h"
#include "sales/model/sales_draft_model.h"
#include "widgets/drafts/drafts_drop_down_widget.h"
#include "widgets/responsive.h"

#include <QFormLayout>
#include <QTimer>

namespace {
// The dropdowns list these; they must outlive every gallery page.
QList<SalesDraftModel> &salesDrafts()
{
    // The lambda runs once, on the first call; later calls return the same list, with any change
    // made to it since.
    static QList<SalesDraftModel> list = [] {
        QList<SalesDraftModel> l;
        SalesDraftModel a;
        a.draftID = QStringLiteral("D1");
        a.name = QStringLiteral("Asha Rao");
        a.mobileNo = QStringLiteral("+919800000001");
        a.itemCount = 3;
        a.totalAmount = 245.5;
        // Leaves the phone number, item count and amount at their defaults, to show a draft with
        // few details.
        SalesDraftModel b;
        b.draftID = QStringLiteral("D2");
        b.name = QStringLiteral("Walk-in customer");
        l << a << b;
        return l;
    }();
    return list;
}

QList<PurchaseReturnDraftModel> &noDrafts()
{
    static QList<PurchaseReturnDraftModel> list;
    return list;
}

// Answers a delete request with false and leaves the lists alone.
QCoro::Task<bool> refuse()
{
    co_return false;
}

QWidget *buildDrafts()
{
    if (!Responsive::isInitialized())
        Responsive::init(1280);
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    auto *sales = new DraftsDropDownWidget(
        QStringLiteral("Sales Drafts"), &salesDrafts(), [](int) {}, 800, 1280, AppIcons::Kind::Drafts,
        DraftsDropDownWidget::DeleteFn<SalesDraftModel>([](SalesDraftModel, QWidget *) { return refuse(); }));
    form->addRow(QStringLiteral("Sales drafts"), sales);
    auto *open = new DraftsDropDownWidget(
        QStringLiteral("Invoice Drafts"), &salesDrafts(), [](int) {}, 800, 1280, AppIcons::Kind::FileCopy,
        DraftsDropDownWidget::DeleteFn<SalesDraftModel>([](SalesDraftModel, QWidget *) { return refuse(); }));
    form->addRow(QStringLiteral("Open (panel shows once on screen)"), open);
    // A zero timer fires once control is back in the event loop, by when the page can be on
    // screen. With the dropdown as context the call is dropped if it is destroyed first, and the
    // visibility test skips a page that was built but is not showing.
    QTimer::singleShot(0, open, [open] {
        if (open->isVisible())
            open->showOverlay();
    });
    form->addRow(QStringLiteral("Return drafts with refresh"),
                 new DraftsDropDownWidget(
                     QStringLiteral("Expiry Return Drafts"), &noDrafts(), [](int) {}, 800, 1280,
                     AppIcons::Kind::FileCopy,
                     DraftsDropDownWidget::DeleteFn<PurchaseReturnDraftModel>(
                         [](PurchaseReturnDraftModel, QWidget *) { return refuse(); }),
                     [] {}));
    return page;
}
} // namespace

static const bool reg = GalleryRegistry::add(QStringLiteral("Drafts dropdown"), [] { return buildDrafts(); });
