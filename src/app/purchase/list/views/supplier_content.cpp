/*
 * Shows the purchase order as a bar of supplier tabs above one page for the selected group.
 * PurchaseOrderPanel compares the model's groups with the ones it last showed and, if they differ,
 * replaces the bar and the page. SupplierContent reads the model once, in its constructor, and
 * does not update itself, so a change reaches the screen only through a new page. Its buttons pass
 * the group name, and for a single row its place in the group, to the controller. The panel does
 * nothing in refresh() until setActive(true) has been called.
 */
#include "purchase/list/views/supplier_content.h"

#include "core/utils/fire_and_forget.h"
#include "purchase/list/controllers/purchase_list_controller.h"
#include "purchase/models/purchase_order_model.h"
#include "purchase/models/purchase_view_model.h"
#include "widgets/app_icons.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"
#include "widgets/tabs/scrollable_tab_bar.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The mask removes the alpha byte and the padding keeps leading zeros, as in 0xFF000A14 giving
// "#000a14".
QString hex(QRgb colour)
{
    return QStringLiteral("#%1").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// The arrow's picture, read once for the whole group: every arrow shares it.
QIcon returnArrowIcon()
{
    QIcon icon(QStringLiteral(":/assets/images/left-arrow.svg"));
    if (icon.isNull())
        icon = AppIcons::icon(AppIcons::Kind::ArrowBack, QColor(AppColors::brown));
    return icon;
}

// The caller passes the icon in, so a page with many rows loads the picture once.
QToolButton *returnArrow(const QString &name, const QIcon &icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(icon);
    button->setToolTip(QStringLiteral("Back to the purchase list"));
    button->setFocusPolicy(Qt::StrongFocus);
    button->setStyleSheet(QStringLiteral("QToolButton:hover { background: %1; border-radius: 4px; }"
                                         " QToolButton:focus { background: %2; border-radius: 4px; }")
                              .arg(hex(AppColors::paleGreen), hex(AppColors::focus)));
    return button;
}

QLabel *bold(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Starts from the label's own font, so its family and size stay and only the weight changes.
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

// The limit belongs to the wide set: 1200 takes the first, 1199 the second. The constructor asks
// once, so a page already built keeps its widths when the window is resized.
SupplierContent::Widths SupplierContent::widthsFor(double windowWidth)
{
    return windowWidth >= 1200 ? Widths{60, 120, 16} : Widths{50, 100, 12};
}

SupplierContent::SupplierContent(PurchaseListController &controller, QString groupName, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_group(std::move(groupName))
{
    setObjectName(QStringLiteral("supplierContent"));
    const Widths widths = widthsFor(Responsive::windowSize(this).width());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);

    auto *scroll = new QScrollArea(this);
    // Lets the body follow the width of the scroll area, which gives the stretching name column
    // its room.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *grid = new QGridLayout(body);
    grid->setHorizontalSpacing(widths.gap);
    grid->setColumnMinimumWidth(1, widths.sNo);
    grid->setColumnMinimumWidth(3, widths.quantity);
    grid->setColumnStretch(2, 1);

    const QIcon arrow = returnArrowIcon();
    const QPointer<SupplierContent> self(this);
    m_groupReturn = returnArrow(QStringLiteral("groupReturn"), arrow, body);
    connect(m_groupReturn, &QToolButton::clicked, this, [self] {
        if (self)
            self->m_controller.returnGroup(self->m_group);
    });
    grid->addWidget(m_groupReturn, 0, 0);
    grid->addWidget(bold(QStringLiteral("S.No."), body), 0, 1);
    grid->addWidget(bold(QStringLiteral("SKU Name"), body), 0, 2);
    grid->addWidget(bold(QStringLiteral("Buying Quantity"), body), 0, 3);

    const PurchaseViewModel &model = m_controller.model();
    // Stays empty when the model has no group of this name; the page then shows its headings
    // alone.
    QList<int> items;
    for (const PurchaseViewModel::SupplierGroup &group : model.supplierItemMapPurchaseOrder())
        if (group.first == m_group)
            items = group.second;
    for (int i = 0; i < items.size(); ++i) {
        const PurchaseOrderModel &item = model.allPurchaseItems().at(items.at(i));
        QToolButton *back = returnArrow(QStringLiteral("rowReturn%1").arg(i), arrow, body);
        // i is the row's place in this group, not the index in allPurchaseItems(): with items 4
        // and 9, the arrow of item 9 sends 1. It is fixed when the page is built, so the page has
        // to be replaced once the group's rows change.
        connect(back, &QToolButton::clicked, this, [self, i] {
            if (self)
                self->m_controller.returnRow(self->m_group, i);
        });
        m_rowReturns.append(back);
        grid->addWidget(back, i + 1, 0);
        grid->addWidget(new QLabel(QString::number(i + 1), body), i + 1, 1);
        auto *name = new QLabel(body);
        name->setObjectName(QStringLiteral("skuName"));
        const QFontMetrics metrics(name->font());
        // The name is cut at 720 pixels, two lines of 360, whatever width the column really has.
        // The height limit below holds two lines, and the tooltip keeps the full name.
        name->setText(metrics.elidedText(item.medicineNameInput, Qt::ElideRight, 2 * 360));
        name->setWordWrap(true);
        name->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
        name->setToolTip(item.medicineNameInput);
        grid->addWidget(name, i + 1, 2);
        grid->addWidget(new QLabel(item.buyingQuantityInput, body), i + 1, 3);
    }
    // The empty grid row after the last item takes the spare height, so a short group stays at the
    // top instead of spreading out.
    grid->setRowStretch(int(items.size()) + 1, 1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    m_create = new QPushButton(QStringLiteral("Create Purchase"), this);
    m_create->setObjectName(QStringLiteral("createPurchase"));
    m_create->setFocusPolicy(Qt::StrongFocus);
    m_create->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 8px 18px;"
                                           " border-radius: 4px; } QPushButton:disabled { background: %2; }"
                                           " QPushButton:focus { border: 2px solid %3; }")
                                .arg(hex(AppColors::teal), hex(AppColors::grey), hex(AppColors::focus)));
    // Disabled while its draft is saved, so one press makes one draft.
    m_create->setEnabled(!m_controller.isCreatingDraft(m_group));
    // The button's state dates from when the page was built, so the press asks the controller
    // again before it starts a draft.
    connect(m_create, &QPushButton::clicked, this, [self] {
        if (self && !self->m_controller.isCreatingDraft(self->m_group))
            fireAndForget(self->m_controller.createPurchase(self->m_group), QStringLiteral("createPurchase"));
    });
    bottom->addWidget(m_create);
    outer->addLayout(bottom);
}

// ---- the purchase order tab ----

PurchaseOrderPanel::PurchaseOrderPanel(PurchaseListController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("purchaseOrderPanel"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    refresh();
}

SupplierContent *PurchaseOrderPanel::currentContent() const
{
    return m_pages ? qobject_cast<SupplierContent *>(m_pages->currentWidget()) : nullptr;
}

// Switching on catches up with changes made while the tab was behind; switching off leaves the
// built page as it is.
void PurchaseOrderPanel::setActive(bool active)
{
    m_active = active;
    refresh();
}

void PurchaseOrderPanel::refresh()
{
    // The groups are built when their tab is in front: a list of thousands opens without them.
    if (!m_active)
        return;
    const PurchaseViewModel &model = m_controller.model();
    QStringList groups;
    QList<QStringList> rows;
    QStringList busy;
    for (const PurchaseViewModel::SupplierGroup &group : model.supplierItemMapPurchaseOrder()) {
        groups << group.first;
        QStringList texts;
        for (const int i : group.second) {
            const PurchaseOrderModel &item = model.allPurchaseItems().at(i);
            // The separator keeps neighbouring fields apart: without it, ID "1" with name "2A"
            // would equal ID "12" with name "A". Only these three fields are compared, so anything
            // more that a page shows has to be added here to be kept up to date.
            texts << item.skuID + QLatin1Char('\x1f') + item.medicineNameInput + QLatin1Char('\x1f')
                    + item.buyingQuantityInput;
        }
        rows << texts;
        // Part of the comparison because a page sets its Create button only when built; a draft
        // that starts or ends has to lead to a new page.
        if (m_controller.isCreatingDraft(group.first))
            busy << group.first;
    }
    if (m_bar && groups == m_shownGroups && rows == m_shownRows && busy == m_shownBusy)
        return;
    // Remembers the selection by name, before the old names are overwritten, since its index may
    // shift: if A leaves A, B, C while C is selected, C moves from 2 to 1. A group that is gone
    // falls back to the first tab.
    const QString selected = m_bar && m_bar->currentIndex() >= 0 ? m_shownGroups.value(m_bar->currentIndex()) : QString();
    m_shownGroups = groups;
    m_shownRows = rows;
    m_shownBusy = busy;
    // Asked before the old widgets are hidden, because hiding a focused widget moves the focus
    // away.
    const bool hadFocus = isAncestorOf(focusWidget());
    // Later: the press that changed the groups may still be running inside them.
    for (QWidget *old : {static_cast<QWidget *>(m_bar), static_cast<QWidget *>(m_pages)})
        if (old) {
            // Deletion waits for the event loop, so the old widget is hidden and taken out of the
            // layout at once to make room for the new one.
            old->hide();
            m_layout->removeWidget(old);
            old->deleteLater();
        }
    m_bar = nullptr;
    m_pages = nullptr;
    if (groups.isEmpty())
        return;
    m_bar = new ScrollableTabBar(groups, this);
    m_bar->setObjectName(QStringLiteral("supplierTabs"));
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("supplierPages"));
    // Only the selected group is built: a long order has many groups.
    connect(m_bar, &ScrollableTabBar::currentChanged, this, [this](int index) { showGroup(index); });
    m_bar->setCurrentIndex(qMax(0, groups.indexOf(selected)));
    // Needed when setting the index changed nothing and so gave no signal. If the signal did come,
    // the group's page is already there and showGroup() returns at once.
    showGroup(m_bar->currentIndex());
    m_layout->addWidget(m_bar);
    m_layout->addWidget(m_pages, 1);
    if (hadFocus)
        if (ScrollableTab *tab = m_bar->tabAt(m_bar->currentIndex()))
            tab->setFocus();
}

void PurchaseOrderPanel::showGroup(int index)
{
    if (!m_pages || index < 0 || index >= m_shownGroups.size())
        return;
    // The name is enough here: when a group's rows change, refresh() puts a new stack in place,
    // and that starts without a page.
    if (auto *shown = currentContent(); shown && shown->groupName() == m_shownGroups.at(index))
        return;
    const bool hadFocus = m_pages->isAncestorOf(focusWidget());
    // removeWidget() takes a page out of the stack without deleting it, so it is hidden and
    // deleted later, as a press inside it may still be running.
    while (QWidget *old = m_pages->widget(0)) {
        m_pages->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    // The stack is empty by now, so the added page becomes its current one, where currentContent()
    // finds it.
    m_pages->addWidget(new SupplierContent(m_controller, m_shownGroups.at(index), m_pages));
    if (hadFocus)
        m_bar->tabAt(index)->setFocus();
}
