#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QMenu;
struct EntityStore;

// The store switcher of the top bar: shows the signed-in store and lists the
// stores of the same business; choosing another store restarts the start-up
// for that store through the splash screen.
class StoreDropdown : public QWidget {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 32;

    explicit StoreDropdown(QWidget *parent = nullptr);

    QString selectedStoreID() const { return m_selectedStoreID; }
    // The text shown: the selected store's "dropDownValue", else the first store's.
    QString shownText() const;
    QLabel *textLabel() const { return m_text; }
    // The store list while it is open.
    QMenu *menu() const;

    void showCustomDropdown();
    void handleStoreSelection(const QString &storeID);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    // Enter, Space or Down opens the list, which the arrow keys then walk.
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QString m_selectedStoreID;
    QLabel *m_text = nullptr;
    QLabel *m_arrow = nullptr;
    QPointer<QMenu> m_menu;
};
