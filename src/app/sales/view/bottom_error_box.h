#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;

// The red-bordered box of validation messages under a bill grid: one line
// "• message" per message, in the order given, scrolling when they do not
// fit. It shows what it is given; the screens leave it out while there are
// no messages.
class BottomErrorBox : public QWidget {
    Q_OBJECT
public:
    // height, width: the window's.
    BottomErrorBox(const QStringList &errors, double height, double width, QWidget *parent = nullptr);

    QStringList errors() const { return m_errors; }
    // The lines as shown.
    QStringList shownLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_errors;
    QList<QLabel *> m_lines;
};
