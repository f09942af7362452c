#pragma once

#include <QColor>
#include <QMargins>
#include <QString>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;
class RoundedFrame;

// The raised card an overlay dialog shows, with its column; the title rows the dialogs share.
struct DialogCard {
    RoundedFrame *card = nullptr;
    QVBoxLayout *column = nullptr;

    static DialogCard raised(const QString &objectName, const QColor &fill, int radius,
                             const QMargins &margins, int spacing);

    // A coloured band across the card's top, its upper corners following the card's.
    // Returns the band's row, for the title and whatever stands beside it.
    QHBoxLayout *addTitleBand(const QString &objectName, const QColor &colour, int radius);

    // The title on the left and a close button on the right, above the content.
    QToolButton *addClosableTitle(QLabel *title, const QString &closeObjectName);
};
