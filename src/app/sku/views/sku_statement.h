#pragma once

#include <QColor>
#include <QCoroTask>
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <optional>

class CommonStructureView;
class QLabel;
class QTableView;
class SkuStatementModel;

// The stock ledger of one SKU over a range of days: an opening line worked
// out here, the movements the server reports, and the closing balance.
class SKUStatementScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kViewIdle = 0xFFE2F0D9;
    static constexpr QRgb kViewBusy = 0xFFF44336;
    static constexpr qint64 kDefaultRangeSeconds = 2592000;

    SKUStatementScreen(QString skuID, QString skuName, QWidget *parent = nullptr);

    // Earliest and latest days the pickers offer.
    static QDate firstPickableDate() { return QDate(2022, 1, 1); }
    static QDate lastPickableDate();
    // The request's address; every value percent-encoded.
    static QString statementAddress(const QString &fromDate, const QString &toDate, const QString &skuID);
    // A day as the screen shows it and the request sends it ("05-Mar-25"), and back.
    static QString dateText(const QDate &date);
    static QDate dateOf(const QString &text);

    // Today and today minus 30 days.
    void intialiseDate();
    // Asks for the current range; only the latest request's reply is applied.
    QCoro::Task<void> fetchDataByDateRange();
    QCoro::Task<void> selectFromDate();
    QCoro::Task<void> selectToDate();
    // Takes a picked day for one end of the range; false (with the message)
    // when it would reverse the range.
    bool takeFromDate(const QDate &day);
    bool takeToDate(const QDate &day);

    // The movements of a reply; throws when one is not an object.
    static QList<QJsonObject> readStatement(const QJsonArray &reply);
    // Shows the movements of an accepted reply and their closing balance.
    void showRecords(QList<QJsonObject> records);

    // A SKU picked in the top bar's search replaces the statement by its view.
    void onRecordPicked(const QJsonObject &record);

    QString skuID() const { return m_skuID; }
    QString fromDate() const { return m_from; }
    QString toDate() const { return m_to; }
    QString total() const { return m_total; }
    SkuStatementModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }
    QPushButton *fromButton() const { return m_fromButton; }
    QPushButton *toButton() const { return m_toButton; }
    QPushButton *viewButton() const { return m_viewButton; }
    QLabel *totalLabel() const { return m_totalLabel; }
    QColor viewColour() const { return m_viewColour; }

private:
    QCoro::Task<void> viewPressed();
    void setViewColour(const QColor &colour);
    void showRange();

    QString m_skuID;
    QString m_skuName;
    QString m_from;
    QString m_to;
    QString m_total;
    QColor m_viewColour{kViewIdle};
    quint64 m_latestRequest = 0;

    SkuStatementModel *m_model = nullptr;
    QTableView *m_table = nullptr;
    QPushButton *m_fromButton = nullptr;
    QPushButton *m_toButton = nullptr;
    QPushButton *m_viewButton = nullptr;
    QLabel *m_totalLabel = nullptr;
    CommonStructureView *m_scaffold = nullptr;
};
