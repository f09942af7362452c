#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class PurchaseListController;
class QPushButton;
class QToolButton;

// One supplier group of the purchase order: the return arrow for the whole
// group, a line per item with its own return arrow, and "Create Purchase".
class SupplierContent : public QWidget {
    Q_OBJECT
public:
    SupplierContent(PurchaseListController &controller, QString groupName, QWidget *parent = nullptr);

    const QString &groupName() const { return m_group; }
    QToolButton *groupReturnButton() const { return m_groupReturn; }
    const QList<QToolButton *> &rowReturnButtons() const { return m_rowReturns; }
    QPushButton *createPurchaseButton() const { return m_create; }
    // Column widths for a window width: S.No., quantity and the gap between columns.
    struct Widths {
        int sNo;
        int quantity;
        int gap;
    };
    static Widths widthsFor(double windowWidth);

private:
    PurchaseListController &m_controller;
    QString m_group;
    QToolButton *m_groupReturn = nullptr;
    QList<QToolButton *> m_rowReturns;
    QPushButton *m_create = nullptr;
};

// The purchase order tab: a strip of supplier tabs over the selected group's content.
class PurchaseOrderPanel : public QWidget {
    Q_OBJECT
public:
    explicit PurchaseOrderPanel(PurchaseListController &controller, QWidget *parent = nullptr);

    class ScrollableTabBar *tabBar() const { return m_bar; }
    SupplierContent *currentContent() const;
    // Builds the strip and the groups again when they changed, while the tab is in front.
    void refresh();
    // The tab came to the front (true) or went behind.
    void setActive(bool active);

private:
    void showGroup(int index);

    PurchaseListController &m_controller;
    class QVBoxLayout *m_layout = nullptr;
    class ScrollableTabBar *m_bar = nullptr;
    class QStackedWidget *m_pages = nullptr;
    QStringList m_shownGroups;
    QList<QStringList> m_shownRows;
    QStringList m_shownBusy;
    bool m_active = false;
};
