#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class HistoryCard;
class QLabel;

// The list area of a history panel: a spinner while loading, the empty text when there are
// no records, or a scrolling column of one page of cards with a rule under each, Up and Down
// moving between them. Its parts are named after the panel ("<name>List", "<name>Loading",
// "<name>Empty", "<name>Scroll", "<name>Cards", "<name>Blank").
class HistoryCardList : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString name;
        QString emptyText;
        double width = 0;
        double height = 0;
        // Places past the last record keep the page's height with a blank.
        bool keepPageHeight = false;
    };
    // makeCard gives the card of the record at index, placed in parent.
    using CardMaker = std::function<HistoryCard *(int index, QWidget *parent)>;

    HistoryCardList(const Look &look, bool loading, int count, int first, int end, const CardMaker &makeCard);

    QList<HistoryCard *> cards() const;
    // Moves the keys to the card at that place of the page, if there is one.
    void focusCard(int place);
};
