#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

// Header cells of the sales bill grids, one per name in the given order,
// each 0.08 × height high; "Quantity" shows "Bulk | Loose" under its name.
// Unless smallSales, one more cell 0.05 × width wide follows, holding the
// grey delete icon (hidden in view mode) that runs onTapDelete.
// Cells are unparented; the grid adopts them. Object names: "column:<name>"
// and "column:delete"; the icon itself is "deleteAllRows".
QList<QWidget *> createColumnsSalesCustomer(const QStringList &columnNames, double height, double width,
                                            bool isViewMode = false, std::function<void()> onTapDelete = {},
                                            bool smallSales = false);
