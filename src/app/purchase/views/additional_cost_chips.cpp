/*
 * Draws an invoice's additional costs as a row of small focusable chips and lets the user remove
 * them by mouse or keyboard. Each chip holds its cost's index and a copy of the cost, and asks the
 * PurchaseInvoiceProvider to remove it. The provider's changed signal leads to buildView, which
 * compares the costs with those last drawn and, if they differ, replaces all the chips and puts
 * the focus back. Arrow keys travel as moveRequested from a chip to the row, which knows the
 * neighbours.
 */
#include "purchase/views/additional_cost_chips.h"

#include "purchase/controllers/purchase_invoice_provider.h"
#include "widgets/app_icons.h"
#include "widgets/styles.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

namespace {

// A half-filled cost, with just a name or just an amount, does not count as shown, and neither
// does one made of blanks.
bool isShown(const AdditionalCost &cost)
{
    return !cost.name.trimmed().isEmpty() && !cost.amount.trimmed().isEmpty();
}

} // namespace

// QList::value gives a default cost for an index out of range, so the constructor copes with a
// stale index.
AdditionalCostChip::AdditionalCostChip(PurchaseInvoiceProvider *invoice, int index, QWidget *parent)
    : QFrame(parent), m_invoice(invoice), m_index(index),
      m_cost(invoice ? invoice->additionalCosts().value(index) : AdditionalCost())
{
    setObjectName(QStringLiteral("additionalCostChip"));
    setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 4, 2);
    row->setSpacing(4);
    m_text = new QLabel(chipText(m_cost), this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setObjectName(QStringLiteral("chipText"));
    row->addWidget(m_text);
    // m_close stays null in view mode or without an invoice, and removeCost reads that as "removal
    // not allowed"; the icon therefore also decides whether Delete works.
    if (invoice && !invoice->isViewMode()) {
        m_close = new QToolButton(this);
        m_close->setObjectName(QStringLiteral("chipClose"));
        m_close->setAutoRaise(true);
        // The chip itself takes the keys; one Tab stop per chip.
        m_close->setFocusPolicy(Qt::NoFocus);
        m_close->setToolTip(QStringLiteral("Remove (Delete)"));
        m_close->setIcon(AppIcons::icon(AppIcons::Kind::Close, QColor(AppColors::grey)));
        m_close->setIconSize(QSize(12, 12));
        m_close->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
        connect(m_close, &QToolButton::clicked, this, &AdditionalCostChip::removeCost);
        row->addWidget(m_close);
    }
    applyLook();
}

QString AdditionalCostChip::chipText(const AdditionalCost &cost)
{
    return QStringLiteral("Add: ") + cost.name.trimmed() + QStringLiteral(" Rs. ") + cost.amount.trimmed();
}

void AdditionalCostChip::applyLook()
{
    // The class name in the selector keeps the border and background off the child label and
    // button.
    setStyleSheet(QStringLiteral("AdditionalCostChip { background: rgba(255, 255, 255, 128); border-radius: 12px;"
                                 " border: %1; }")
                      .arg(hasFocus() ? QStringLiteral("2px solid %1").arg(QColor(AppColors::focus).name())
                                      : QStringLiteral("1px solid #BCAAA4")));
}

void AdditionalCostChip::removeCost()
{
    if (!m_invoice || !m_close)
        return;
    // The list may have changed since the chip was made. If costs A, B, C become B, C, the old
    // chip of B still has index 1, where C now stands; the comparison with its copy stops it from
    // removing C.
    const QList<AdditionalCost> &costs = m_invoice->additionalCosts();
    if (m_index < 0 || m_index >= costs.size() || !(costs.at(m_index) == m_cost))
        return;
    m_invoice->removeAdditionalCost(m_index);
}

void AdditionalCostChip::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        QFrame::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        event->accept();
        // Focus moves to a neighbouring chip after a removal, so a held key would otherwise delete
        // one cost after another.
        if (!event->isAutoRepeat())
            removeCost();
        return;
    case Qt::Key_Left:
        event->accept();
        Q_EMIT moveRequested(-1);
        return;
    case Qt::Key_Right:
        event->accept();
        Q_EMIT moveRequested(1);
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void AdditionalCostChip::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
    applyLook();
}

void AdditionalCostChip::focusOutEvent(QFocusEvent *event)
{
    QFrame::focusOutEvent(event);
    applyLook();
}

QWidget *showAdditionalCostWidget(int index, PurchaseInvoiceProvider *invoice, QWidget *parent)
{
    // The range test must come before at(index), which requires a valid index.
    if (!invoice || index < 0 || index >= invoice->additionalCosts().size()
        || !isShown(invoice->additionalCosts().at(index))) {
        // The placeholder gives the caller a widget to lay out for each cost, shown or not.
        auto *none = new QWidget(parent);
        none->setObjectName(QStringLiteral("additionalCostNone"));
        none->setFixedSize(0, 0);
        return none;
    }
    return new AdditionalCostChip(invoice, index, parent);
}

AdditionalCostChips::AdditionalCostChips(PurchaseInvoiceProvider *invoice, QWidget *parent)
    : QWidget(parent), m_invoice(invoice)
{
    setObjectName(QStringLiteral("additionalCostChips"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(6);
    if (invoice)
        connect(invoice, &ChangeNotifier::changed, this, &AdditionalCostChips::buildView);
    buildView();
}

QList<AdditionalCostChip *> AdditionalCostChips::chips() const
{
    QList<AdditionalCostChip *> shown;
    for (const QPointer<AdditionalCostChip> &chip : m_chips)
        if (chip)
            shown.append(chip);
    return shown;
}

void AdditionalCostChips::buildView()
{
    if (!m_invoice)
        return;
    // The invoice notifies on every keystroke: only a change of the costs redraws.
    const QList<AdditionalCost> costs = m_invoice->additionalCosts();
    // m_built forces the first pass, since an empty list outside view mode equals the initial
    // values of m_shown and m_shownViewMode.
    if (m_built && costs == m_shown && m_invoice->isViewMode() == m_shownViewMode)
        return;
    const QList<AdditionalCostChip *> before = chips();
    // Noted before the old chips are hidden, because hiding a widget takes its focus away. It
    // stays -1 when the focus is elsewhere, so a redraw does not pull it out of a field being
    // typed in.
    int focused = -1;
    for (qsizetype i = 0; i < before.size(); ++i)
        if (before.at(i)->hasFocus())
            focused = int(i);
    // A chip may be removing itself from its own key handler: it goes later.
    while (QLayoutItem *item = m_row->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        // Deleting a layout item leaves its widget alive, which is why the widget gets its own
        // deleteLater above.
        delete item;
    }
    m_chips.clear();
    m_shown = costs;
    m_shownViewMode = m_invoice->isViewMode();
    m_built = true;
    for (int i = 0; i < costs.size(); ++i) {
        QWidget *chip = showAdditionalCostWidget(i, m_invoice, this);
        // Placeholders fail this cast and stay out of m_chips, so places in chips() count visible
        // chips, not costs.
        if (auto *own = qobject_cast<AdditionalCostChip *>(chip)) {
            m_chips.append(own);
            connect(own, &AdditionalCostChip::moveRequested, this, [this, own](int step) {
                // The place is looked up when the key is pressed. Left on the first chip asks for
                // -1, which focusChip ignores.
                focusChip(int(chips().indexOf(own)) + step);
            });
        }
        m_row->addWidget(chip);
        // A child added to a parent already on screen starts hidden; it must be visible before
        // focusChip below can focus it.
        if (isVisible())
            chip->show();
    }
    m_row->addStretch(1);
    // With three chips and the last one removed, qMin(2, 1) picks the new last chip; with none
    // left the place is -1 and nothing is focused.
    if (focused >= 0)
        focusChip(qMin(focused, int(chips().size()) - 1));
}

void AdditionalCostChips::focusChip(int place)
{
    const QList<AdditionalCostChip *> shown = chips();
    if (place >= 0 && place < shown.size())
        shown.at(place)->setFocus(Qt::OtherFocusReason);
}
