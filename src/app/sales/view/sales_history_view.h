#pragma once

#include "sales/model/sales_model.h"

#include <QCoroTask>
#include <QDate>
#include <QFrame>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class CommonHistoryView;
class MainSalesControllers;
class QJsonValue;
class QLabel;
class QToolButton;
class SalesTabModel;
class SmallSalesModel;
template <class T>
class CommonSingleSelectDropdown;

// The texts of one history row, read from the record as the server keeps it.
class SalesHistoryRecordText {
public:
    // "return" and "returnAux": money paid out.
    static bool isReturn(const QString &saleType);
    // 12-hour time with AM or PM ("02:30 PM") of the record's own moment:
    // "createdTime" of a balance top-up, else "returnDateTime", else
    // "salesDatetime"; empty when that cannot be read as a date and time.
    static QString time(const QJsonObject &record);
    // The amount with two decimals: "amount" of a top-up, else "billAmount"
    // ("0.00" without one), with "-" in front for a return.
    static QString amount(const QJsonObject &record);
    // The customer of a top-up; else the medicines with their quantities.
    static QString details(const QJsonObject &record);
    // The payments, "-" in front of each refunded amount of a return.
    static QString payments(const QJsonObject &record);
    // What one quantity in brackets reads: packs, packs and loose units
    // ("2-5 Loose") or loose units alone ("5 Loose").
    static QString quantity(const QJsonValue &packs, const QJsonValue &loose, bool hasLoose);
};

// One record of the page: time and amount, medicines or customer, payments.
class SalesHistoryRow : public QFrame {
    Q_OBJECT
public:
    SalesHistoryRow(const QJsonObject &record, double height, double width, QWidget *parent = nullptr);
    // A place left blank on the page.
    SalesHistoryRow(double height, double width, QWidget *parent = nullptr);

    bool isBlank() const { return m_blank; }
    QLabel *timeLabel() const { return m_time; }
    QLabel *amountLabel() const { return m_amount; }
    QLabel *detailsLabel() const { return m_details; }
    QLabel *paymentsLabel() const { return m_payments; }

Q_SIGNALS:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void build(double height, double width);

    bool m_blank = false;
    bool m_pressed = false;
    QLabel *m_time = nullptr;
    QLabel *m_currency = nullptr;
    QLabel *m_amount = nullptr;
    QLabel *m_details = nullptr;
    QLabel *m_payments = nullptr;
};

// The day's sales, returns and balance top-ups beside the bill, six a page,
// in the revenue or the collection view. The day, mode, page and records are
// application-wide (SalesModel), so every history view shows the same; this
// view keeps only its date and the tab beside it.
class SalesHistoryView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowsPerPage = 6;
    static const QString kRevenue;
    static const QString kCollection;
    static const QString kPastBillNotLoaded;

    SalesHistoryView(double height, double width, SalesTab tab, QWidget *parent = nullptr);
    SalesHistoryView(double height, double width, std::shared_ptr<SalesTabModel> tab, QWidget *parent = nullptr);
    SalesHistoryView(double height, double width, std::shared_ptr<SmallSalesModel> tab, QWidget *parent = nullptr);
    ~SalesHistoryView() override;

    const SalesTab &tab() const { return m_tab; }
    QDate selectedDate() const { return m_selectedDate; }

    // The list of the mode shown.
    static const QList<QJsonObject> &currentList();
    // The day's total of the mode shown.
    static double currentTotal();

    // Brings the view up to the application-wide history state.
    void buildView();

    void _onPageChanged(int page);
    QCoro::Task<void> _onDateChanged(QDate date);
    QCoro::Task<void> _onRefresh();
    // The tap on record `index` of the list shown.
    QCoro::Task<void> openRecord(int index);

    // Loads the day ("yyyy-MM-dd") into the history state with the loading
    // flag raised. The flag comes down however the load ends, also when no
    // history view is left to show it; every history view is then redrawn.
    static QCoro::Task<void> loadDay(QString day, QWidget *context);
    // Today's history the same way, the date field set to today: what a
    // billing screen loads when it opens.
    static QCoro::Task<void> loadToday(QWidget *context);

    CommonHistoryView *historyView() const { return m_history; }
    CommonSingleSelectDropdown<QString> *modeDropdown() const { return m_mode; }
    QLabel *totalLabel() const { return m_total; }
    QToolButton *breakdownIcon() const { return m_breakdown; }
    // The rows of the page shown, blank places included.
    QList<SalesHistoryRow *> rows() const;
    // The text shown for a day without records; null while there are records.
    QLabel *emptyLabel() const;

private:
    QWidget *_buildFilterAndTotalSection();
    QWidget *_buildSalesHistoryList(int first, int end);
    void onModeChosen(const QString &mode);
    QCoro::Task<void> openPastBill(QJsonObject record);

    double m_height;
    double m_width;
    SalesTab m_tab;
    QDate m_selectedDate;
    QPointer<MainSalesControllers> mainSalesCtrl;
    CommonHistoryView *m_history = nullptr;
    CommonSingleSelectDropdown<QString> *m_mode = nullptr;
    QLabel *m_total = nullptr;
    QToolButton *m_breakdown = nullptr;
    QPointer<QWidget> m_list;
};
