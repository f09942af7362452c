#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

class QKeyEvent;

namespace InventoryHome {

// One entry of the "+" menu: a clickable green text of at most two lines, cut with an
// ellipsis, underlined while it has the keys.
class PlusMenuEntry : public QAbstractButton {
    Q_OBJECT
public:
    explicit PlusMenuEntry(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The lines as drawn at the present width.
    QStringList shownLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// The content of the inventory home's options box: "Add Inventory" opens the add-inventory
// screen, "Create Transfer Order" a new stock transfer order, each by its screen name. By keys:
// Down and Up walk the entries, Enter or Space opens one, Esc closes the menu.
class InventoryPlusOptionsMenu : public QWidget {
    Q_OBJECT
public:
    static const QString kAddInventoryScreen;
    static const QString kCreateTransferScreen;

    explicit InventoryPlusOptionsMenu(QWidget *parent = nullptr);

    PlusMenuEntry *addInventoryEntry() const { return m_entries.at(0); }
    PlusMenuEntry *createTransferEntry() const { return m_entries.at(1); }
    QList<PlusMenuEntry *> entries() const { return m_entries; }

    // Gives the keys to the first entry.
    void focusFirstEntry();

Q_SIGNALS:
    // An entry was chosen: the screen it opens.
    void screenChosen(const QString &screenClass);
    // Esc in the menu.
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void moveFocus(int step);

    QList<PlusMenuEntry *> m_entries;
};

} // namespace InventoryHome
