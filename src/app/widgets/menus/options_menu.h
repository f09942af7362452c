#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

class QKeyEvent;

// One entry of an options menu: a clickable green text of at most two lines, cut with an
// ellipsis, underlined while it has the keys.
class OptionsMenuEntry : public QAbstractButton {
    Q_OBJECT
public:
    explicit OptionsMenuEntry(const QString &text, QWidget *parent = nullptr);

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

// The content of a page scaffold's options box: a column of entries. By keys: Down and Up
// walk the entries (round), Enter or Space chooses one, Esc asks to close the menu.
class OptionsMenu : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString label;
        QString objectName;
    };
    explicit OptionsMenu(const QList<Entry> &entries, QWidget *parent = nullptr);

    QList<OptionsMenuEntry *> entries() const { return m_entries; }

    // Gives the keys to the first entry.
    void focusFirstEntry();

Q_SIGNALS:
    // The entry at the position was chosen.
    void entryChosen(int index);
    // Esc in the menu.
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void moveFocus(int step);

    QList<OptionsMenuEntry *> m_entries;
};
