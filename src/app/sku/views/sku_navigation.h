#pragma once

#include <QString>
#include <QVariantList>

class QWidget;

// How the SKU screens open one another: by screen name on the page stack.
class SkuNavigation {
public:
    // A new page above the current one.
    static QWidget *push(const QString &screenClass, const QVariantList &arguments);
    // In place of the current page.
    static QWidget *replace(const QString &screenClass, const QVariantList &arguments);
    // Closes the page when it is the one shown (back to the page below).
    static void close(QWidget *page);
};
