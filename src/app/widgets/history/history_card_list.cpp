/*
 * Builds one of three contents in its constructor: a spinner, an empty text or a scrolling column
 * of cards. Loading is tested before the count, so a panel still loading never claims to have no
 * records. The cards come from the caller's makeCard, and their moveRequested signals lead back to
 * focusCard, which looks the target up among the child cards. There is no update method here: a
 * changed list needs a new widget.
 */
#include "widgets/history/history_card_list.h"

#include "widgets/busy_spinner.h"
#include "widgets/history/history_card.h"
#include "widgets/styles.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

HistoryCardList::HistoryCardList(const Look &look, bool loading, int count, int first, int end,
                                 const CardMaker &makeCard)
{
    setObjectName(look.name + QStringLiteral("List"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QColor grey(AppColors::grey);
    if (loading) {
        // The spinner is 2% of width plus height, at least 16: 1000 by 800 gives 36, while 400 by
        // 200 would give 12 and is raised to 16.
        auto *spinner =
            new BusySpinner(qMax(16.0, 0.02 * (look.width + look.height)), Styles::loadingColor(), 2, this);
        spinner->setObjectName(look.name + QStringLiteral("Loading"));
        column->addStretch(1);
        column->addWidget(spinner, 0, Qt::AlignCenter);
        column->addStretch(1);
        return;
    }
    if (count <= 0) {
        auto *none = new QLabel(look.emptyText, this);
        none->setTextFormat(Qt::PlainText);
        none->setObjectName(look.name + QStringLiteral("Empty"));
        Styles::getBodyStyle(look.width, look.height, grey).applyTo(none);
        none->setAlignment(Qt::AlignCenter);
        none->setWordWrap(true);
        column->addStretch(1);
        column->addWidget(none);
        column->addStretch(1);
        return;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(look.name + QStringLiteral("Scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes no focus itself, which leaves the keys to the cards.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget(scroll);
    content->setObjectName(look.name + QStringLiteral("Cards"));
    auto *cardsColumn = new QVBoxLayout(content);
    cardsColumn->setContentsMargins(0, 0, 0, 0);
    cardsColumn->setSpacing(0);
    // Indexes count through the whole record list, not the page. With 8 records, first 6 and end
    // 12, records 6 and 7 get cards; 8 to 11 become blanks or, without keepPageHeight, end the
    // loop at 8.
    for (int index = std::max(0, first); index < end; ++index) {
        if (index >= count) {
            if (!look.keepPageHeight)
                break;
            auto *blank = new QWidget(content);
            blank->setObjectName(look.name + QStringLiteral("Blank"));
            cardsColumn->addWidget(blank);
            continue;
        }
        HistoryCard *card = makeCard(index, content);
        if (!card)
            continue;
        // Places start at 0 on each page: on a page from 6, record 7 has place 1, so Up asks for
        // place 0.
        const int place = index - std::max(0, first);
        connect(card, &HistoryCard::moveRequested, this, [this, place](int step) { focusCard(place + step); });
        cardsColumn->addWidget(card);
        auto *rule = new QFrame(content);
        rule->setFrameShape(QFrame::HLine);
        rule->setStyleSheet(QStringLiteral("color: %1;").arg(Styles::cssColor(grey)));
        cardsColumn->addWidget(rule);
    }
    // The content is stretched to the viewport, so this takes the spare height and keeps a short
    // page at the top.
    cardsColumn->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll);
}

// Searches the child widgets on each call; the list is empty while the spinner or the empty text
// shows.
QList<HistoryCard *> HistoryCardList::cards() const
{
    // In the order they were made, which is the page's order.
    return findChildren<HistoryCard *>();
}

void HistoryCardList::focusCard(int place)
{
    const QList<HistoryCard *> shown = cards();
    // Up on the first card or Down on the last asks for a place outside the list, and the focus
    // stays where it is.
    if (place >= 0 && place < shown.size())
        shown.at(place)->setFocus(Qt::OtherFocusReason);
}
