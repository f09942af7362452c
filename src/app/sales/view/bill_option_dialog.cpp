#include "sales/view/bill_option_dialog.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "sales/controllers/bill_print_filler.h"
#include "sales/model/sales_tab_model.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/focus_helper.h"
#include "widgets/rounded_frame.h"
#include "widgets/styles.h"

#include <QVBoxLayout>

BillOptionDialog::BillOptionDialog(double width, double height, std::shared_ptr<SalesTabModel> tab, QWidget *parent)
    : OverlayDialog(parent), m_width(width), m_height(height), m_tab(tab)
{
    setWindowTitle(QStringLiteral("Print"));
    // No frame of its own: only the box shows over the page. The veil is all
    // but clear, not clear, so a click beside the box still reaches the
    // dialog (fully clear pixels of a translucent window may let it through).
    setVeilColor(QColor(0, 0, 0, 1));
    auto *card = new RoundedFrame;
    card->setObjectName(QStringLiteral("billOptionBox"));
    card->setFill(QColor(kBoxGreen));
    card->setRadius(12);
    // Holds the focus while no button has it.
    card->setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addStretch(1);
    setCard(card);
    if (tab) {
        if (tab->hasSalesBill)
            addOption(QStringLiteral("GST Invoice"), &BillPrintFiller::openSalesBill);
        if (tab->hasAuxBill)
            addOption(QStringLiteral("Other Product Information"), &BillPrintFiller::openSalesAuxBill);
        if (tab->hasReturnBill)
            addOption(QStringLiteral("Return Slip"), &BillPrintFiller::openReturnBill);
        if (tab->hasReturnAuxBill)
            addOption(QStringLiteral("Return Aux Slip"), &BillPrintFiller::openReturnAuxBill);
    }
    column->addStretch(1);
}

QPushButton *BillOptionDialog::button(const QString &label) const
{
    for (QPushButton *b : m_buttons)
        if (b->text() == label)
            return b;
    return nullptr;
}

void BillOptionDialog::layoutCard()
{
    QWidget *c = card();
    if (!c)
        return;
    const QSize size(qMax(200, qRound(0.3 * m_width)), qMax(160, qRound(0.5 * m_height)));
    c->setFixedSize(size);
    c->move((width() - size.width()) / 2, (height() - size.height()) / 2);
}

void BillOptionDialog::showEvent(QShowEvent *event)
{
    OverlayDialog::showEvent(event);
    // Back from a preview: the button that opened it; at first: "GST Invoice" only.
    if (m_lastPressed)
        FocusHelper::requestFocusSafely(m_lastPressed);
    else if (QPushButton *gst = button(QStringLiteral("GST Invoice")))
        FocusHelper::requestFocusSafely(gst);
    else if (card())
        FocusHelper::requestFocusSafely(card());
}

void BillOptionDialog::addOption(const QString &label, void (*open)(QWidget *, const SalesTabModel &))
{
    auto *button = new FocusableButton(m_width, m_height, QColor(AppColors::teal), {}, label, false, card());
    button->setObjectName(label);
    button->setMinimumHeight(40);
    static_cast<QVBoxLayout *>(card()->layout())->addWidget(button);
    m_buttons.append(button);
    button->setAction([this, open, button] {
        const std::shared_ptr<SalesTabModel> tab = m_tab.lock();
        if (!tab) {
            Logger::writeLog(QStringLiteral("SALES      |  bill choice of a closed tab dropped"));
            reject();
            return;
        }
        m_lastPressed = button;
        Navigator *navigator = GlobalKeyService::navigator();
        QWidget *below = navigator ? navigator->currentPage() : nullptr;
        open(parentWidget(), *tab);
        QWidget *preview = navigator ? navigator->currentPage() : nullptr;
        if (preview && preview != below)
            watchPreview(below, preview, button);
    });
}

void BillOptionDialog::watchPreview(QWidget *below, QWidget *preview, QPushButton *from)
{
    const QPointer<Navigator> navigator(GlobalKeyService::navigator());
    if (!navigator)
        return;
    // The choice waits beneath the preview page.
    hide();
    const QPointer<QWidget> under(below);
    const QPointer<QWidget> page(preview);
    const QPointer<QPushButton> button(from);
    auto *watch = new QObject(this);
    auto settle = [this, watch, under, page, navigator, button] {
        if (page && navigator && navigator->pages().contains(page.data()))
            return;
        // Settled once, whichever of the page change and the page's end comes first.
        if (watch->property("settled").toBool())
            return;
        watch->setProperty("settled", true);
        watch->deleteLater();
        if (!navigator || !under || navigator->currentPage() != under.data()) {
            // Left for another page: the choice has nothing to come back to.
            reject();
            return;
        }
        m_lastPressed = button;
        show();
    };
    connect(navigator.data(), &Navigator::pageChanged, watch, settle);
    // A page replaced by another is removed after the change is announced.
    connect(preview, &QObject::destroyed, watch, settle);
}
