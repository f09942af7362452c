#pragma once

#include "printing/styling/print_text_style.h"

#include <QList>
#include <QString>
#include <optional>

class QPainter;
class QRect;
class QWidget;

// One column of an on-screen bill grid: its name, and its width in pixels
// when it has one of its own (the others share what is left equally).
struct BillGridColumn {
    QString name;
    std::optional<double> width;

    bool operator==(const BillGridColumn &) const = default;
};

// The item grid columns, in order, sized from the window width.
QList<BillGridColumn> getColumnHeadersListSales(double windowWidth);
QList<BillGridColumn> getColumnHeadersListSalesAux(double windowWidth);
QList<BillGridColumn> getColumnHeadersListPurchaseReturn(double windowWidth);

// Widths of the columns filling totalWidth: given widths kept, the rest shared
// equally (never below zero); whole pixels summing to totalWidth.
QList<int> billGridColumnWidths(const QList<BillGridColumn> &columns, int totalWidth);

// Whether a grid column's cells are bold.
bool textInGridBool(const QString &columnName);

// A grid header cell: the column's name centred in the store's header look,
// cut with an ellipsis when too long.
QWidget *gridColumnWidget(const QString &text, QWidget *parent = nullptr);
// How a header cell paints its name in a rectangle (also the bill grid's header row).
void paintGridColumnHeader(QPainter &painter, const QRect &rect, const QString &text);
// The header look of the signed-in store.
PrintTextStyle gridColumnHeaderStyle();
