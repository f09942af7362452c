#pragma once

#include "widgets/history/history_card.h"

#include <QDate>
#include <QFrame>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class CommonHistoryView;
class PurchaseReturnController;
class QLabel;
template <class T>
class CommonSingleSelectDropdown;

// One past return of the list: time and amount, supplier, return number,
// date, item count and settlement. It takes the keys: Enter or Space opens
// it, Up and Down move to the card above or below.
class ReturnHistoryCard : public HistoryCard {
    Q_OBJECT
public:
    ReturnHistoryCard(const QJsonObject &record, double height, double width, QWidget *parent = nullptr);

    QLabel *timeLabel() const { return m_time; }
    QLabel *amountLabel() const { return m_amount; }
    QLabel *supplierLabel() const { return m_supplier; }
    QLabel *returnNoLabel() const { return m_returnNo; }
    QLabel *dateLabel() const { return m_date; }
    QLabel *itemsLabel() const { return m_items; }
    QLabel *statusLabel() const { return m_status; }

    // The card's texts (the time and the date empty when "createdTime" cannot be read).
    static QString timeText(const QJsonObject &record);
    static QString dateText(const QJsonObject &record);
    static QString amountText(const QJsonObject &record);

private:
    QLabel *m_time = nullptr;
    QLabel *m_amount = nullptr;
    QLabel *m_supplier = nullptr;
    QLabel *m_returnNo = nullptr;
    QLabel *m_date = nullptr;
    QLabel *m_items = nullptr;
    QLabel *m_status = nullptr;
};

// The list of the day's past purchase or expiry returns beside the return
// form, six a page, in the history frame. It redraws whenever the controller
// notifies a change of the list, its day, type, page or loading.
class ReturnHistory : public QWidget {
    Q_OBJECT
public:
    static inline const QString kNoData = QStringLiteral("No Return History available for this Date");

    explicit ReturnHistory(PurchaseReturnController &controller, bool isExpiryReturn, QWidget *parent = nullptr);
    ~ReturnHistory() override;

    void buildView();
    // The title follows the kind of return the form holds (a draft of the
    // other kind switches it).
    void setExpiryReturn(bool isExpiryReturn);
    static QString titleFor(bool isExpiryReturn);

    CommonHistoryView *historyView() const { return m_history; }
    CommonSingleSelectDropdown<QString> *dateTypeDropdown() const { return m_dateType; }
    // The cards of the page shown, top to bottom.
    QList<ReturnHistoryCard *> cards() const;
    // The text of a day without returns; null while there are some.
    QLabel *emptyLabel() const;
    // The spinner shown while the day loads; null otherwise.
    QWidget *loadingIndicator() const;

private:
    struct Shown {
        QList<QJsonObject> records;
        QDate day;
        QString dateType;
        int currentPage = 0;
        bool loading = false;
        bool operator==(const Shown &other) const = default;
    };
    Shown current() const;
    QWidget *buildRows(int first, int end);
    void focusCard(int place);

    QPointer<PurchaseReturnController> m_controller;
    double m_height;
    double m_width;
    CommonHistoryView *m_history = nullptr;
    CommonSingleSelectDropdown<QString> *m_dateType = nullptr;
    QPointer<QWidget> m_list;
    Shown m_shown;
};
