#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class DropdownLayer;
class QLabel;
class QListWidget;
struct EntityStore;

// The store switcher of the top bar: shows the signed-in store and lists the
// stores of the same business; choosing another store restarts the start-up
// for that store through the splash screen. The list is laid over the window
// itself rather than opened as a window of its own, so it shows wherever the
// window does (a virtual screen without a window manager composites no
// pop-up window over the main one).
class StoreDropdown : public QWidget {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 32;

    explicit StoreDropdown(QWidget *parent = nullptr);

    QString selectedStoreID() const { return m_selectedStoreID; }
    // The text shown: the selected store's "dropDownValue", else the first store's.
    QString shownText() const;
    QLabel *textLabel() const { return m_text; }
    // The store list while it is open (null when closed): one row per store,
    // its text the store's "dropDownValue", its Qt::UserRole data the "storeID".
    QListWidget *list() const;
    bool isListShown() const;

    // Opens the list under the control, the keys in it on its first store.
    void showCustomDropdown();
    // Closes the list without a choice; the keys come back to the control.
    void closeList();
    void handleStoreSelection(const QString &storeID);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    // Enter, Space or Down opens the list, which Down and Up then walk, Enter
    // chooses from and Escape closes.
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void choose(const QString &storeID);

    QString m_selectedStoreID;
    QLabel *m_text = nullptr;
    QLabel *m_arrow = nullptr;
    QPointer<DropdownLayer> m_layer;
    QPointer<QListWidget> m_list;
};
