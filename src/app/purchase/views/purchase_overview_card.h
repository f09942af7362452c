#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSizeF>
#include <QString>
#include <QWidget>

class ElidedLabel;
class FittedLabel;
class QLabel;
class QMovie;
class RaisedButton;

// One card of the purchase home: a title bar, a header bar of two columns, and up to five
// rows of a list (the first key's value as text, the second's as a figure with two
// decimals); or the loading picture, "No data available", or why the list could not be
// loaded. A card that leads further has a "View More" pill under it.
class PurchaseOverviewCard : public QWidget {
    Q_OBJECT
public:
    struct Columns {
        QString firstHeader;
        QString secondHeader;
        QString firstKey;
        QString secondKey;
    };
    static constexpr int kMaxRows = 5;
    static const QString kNoData;
    static const QString kLoadFailed;
    static const QString kNotRefreshed;

    PurchaseOverviewCard(const QString &title, Columns columns, bool viewMore, QWidget *parent = nullptr);
    ~PurchaseOverviewCard() override;

    // The card's design height for a window h high: 0.35 h below 600, 0.28 h below 800,
    // else 0.22 h; at least 200 and at most 0.4 h.
    static double heightFor(double windowHeight);
    // A row's second value as the card prints it: read as a number, two decimals; 0.00
    // for an absent value or one that is no number.
    static QString figureText(const QJsonValue &value);

    // Sizes the bars from the design height and the loading picture from the window.
    void setSizes(double designHeight, const QSizeF &window);
    // What the body shows; failed: the latest load got no usable answer.
    void showRows(const QList<QJsonObject> &rows, bool loading, bool failed);

    QString title() const { return m_titleText; }
    bool showsLoading() const;
    // The body's message, empty while it shows rows or the loading picture.
    QString bodyMessage() const;
    // The rows as shown: first cell, second cell.
    QList<QPair<QString, QString>> shownRows() const;
    QString firstCellToolTip(int row) const;
    // Null for a card without the pill.
    RaisedButton *viewMoreButton() const { return m_viewMore; }
    QMovie *loadingMovie() const { return m_movie; }

Q_SIGNALS:
    void viewMoreRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Row {
        QWidget *box = nullptr;
        ElidedLabel *first = nullptr;
        QLabel *second = nullptr;
    };
    void placeChildren();

    QString m_titleText;
    Columns m_columns;
    double m_designHeight = 200;
    FittedLabel *m_title = nullptr;
    QWidget *m_header = nullptr;
    QLabel *m_firstHeader = nullptr;
    QLabel *m_secondHeader = nullptr;
    QWidget *m_headerLine = nullptr;
    QLabel *m_loading = nullptr;
    QMovie *m_movie = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_notice = nullptr;
    QList<Row> m_rows;
    int m_shownRows = 0;
    RaisedButton *m_viewMore = nullptr;
};
