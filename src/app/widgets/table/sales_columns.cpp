/*
 * Builds the header cells of a sales grid as parentless widgets: one per column name, then a
 * delete cell unless the small form is asked for. Heights, the delete cell's width and text sizes
 * are worked out once during the call, so existing cells do not follow a later change of size.
 */
#include "widgets/table/sales_columns.h"

#include "widgets/app_icons.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QLabel *headerLabel(const QString &text, double size, int weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    TextStyle{Qt::black, size, weight}.applyTo(label);
    label->setAlignment(Qt::AlignCenter);
    return label;
}
} // namespace

QList<QWidget *> createColumnsSalesCustomer(const QStringList &columnNames, double height, double width,
                                            bool isViewMode, std::function<void()> onTapDelete, bool smallSales)
{
    QList<QWidget *> cells;
    // A height of 1080 gives 86.4, rounded to 86; a tiny or zero height still gives 1.
    const int cellHeight = qMax(1, qRound(0.08 * height));
    for (const QString &name : columnNames) {
        auto *cell = new QWidget;
        cell->setObjectName(QStringLiteral("column:") + name);
        cell->setFixedHeight(cellHeight);
        auto *column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // This stretch and its twin after the texts centre them vertically in the fixed height.
        column->addStretch(1);
        QLabel *title = headerLabel(name, Responsive::f(4), 700, cell);
        column->addWidget(title);
        // Matched on the exact column name, so any other spelling gets a plain title.
        if (name == QStringLiteral("Quantity")) {
            auto *parts = new QHBoxLayout;
            parts->setSpacing(4);
            parts->addStretch(1);
            for (const QString &part : {QStringLiteral("Bulk"), QStringLiteral("|"), QStringLiteral("Loose")})
                parts->addWidget(headerLabel(part, Responsive::f(3), 400, cell));
            parts->addStretch(1);
            column->addLayout(parts);
        } else if (name == QStringLiteral("Aux") && smallSales) {
            title->setWordWrap(true);
        }
        column->addStretch(1);
        cells.append(cell);
    }
    // The small form ends here and never uses onTapDelete.
    if (smallSales)
        return cells;

    auto *deleteCell = new QWidget;
    deleteCell->setObjectName(QStringLiteral("column:delete"));
    deleteCell->setFixedSize(qMax(1, qRound(0.05 * width)), cellHeight);
    auto *row = new QHBoxLayout(deleteCell);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    auto *icon = new QToolButton(deleteCell);
    icon->setObjectName(QStringLiteral("deleteAllRows"));
    icon->setAutoRaise(true);
    // Clicking the icon must not take the keyboard focus from where it is.
    icon->setFocusPolicy(Qt::NoFocus);
    icon->setCursor(Qt::PointingHandCursor);
    const int iconSize = qMax(1, qRound(Responsive::f(4.5)));
    icon->setIcon(AppIcons::icon(AppIcons::Kind::Delete, QColor(AppColors::grey)));
    icon->setIconSize(QSize(iconSize, iconSize));
    icon->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0px; }"));
    // Only the icon is hidden; the cell keeps its fixed width.
    icon->setVisible(!isViewMode);
    // The connection holds its own copy of the callback, so whatever that captured must live as
    // long as the icon. Calling an empty std::function would throw, hence the check.
    QObject::connect(icon, &QToolButton::clicked, icon, [onTapDelete] {
        if (onTapDelete)
            onTapDelete();
    });
    row->addWidget(icon);
    cells.append(deleteCell);
    return cells;
}
