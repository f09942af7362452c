/*
 * Builds the shared parts of a card dialog from Qt widgets and layouts. raised() makes the card
 * and its column, and both title helpers append to that column, so they need a card from raised()
 * and belong before the content that goes below them. The struct carries bare pointers, so copies
 * refer to the same widgets.
 */
#include "widgets/dialogs/dialog_card.h"

#include "widgets/buttons/close_icon_button.h"
#include "widgets/rounded_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

DialogCard DialogCard::raised(const QString &objectName, const QColor &fill, int radius,
                              const QMargins &margins, int spacing)
{
    DialogCard result;
    // Created without a parent: whoever receives the card has to place it under one or delete it.
    result.card = new RoundedFrame;
    result.card->setObjectName(objectName);
    result.card->setFill(fill);
    result.card->setRadius(radius);
    result.card->setElevation(6);
    result.column = new QVBoxLayout(result.card);
    result.column->setContentsMargins(margins);
    result.column->setSpacing(spacing);
    return result;
}

QHBoxLayout *DialogCard::addTitleBand(const QString &objectName, const QColor &colour, int radius)
{
    auto *band = new RoundedFrame(card);
    band->setObjectName(objectName);
    band->setFill(colour);
    band->setRadii(radius, 0);
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(16, 10, 16, 10);
    column->addWidget(band);
    return row;
}

QToolButton *DialogCard::addClosableTitle(QLabel *title, const QString &closeObjectName)
{
    auto *row = new QHBoxLayout;
    title->setParent(card);
    row->addWidget(title, 1);
    QToolButton *close = closeIconButton(Qt::black, 20, card);
    close->setObjectName(closeObjectName);
    row->addWidget(close, 0, title->wordWrap() ? Qt::AlignTop : Qt::Alignment());
    column->addLayout(row);
    return close;
}
