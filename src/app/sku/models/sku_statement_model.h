#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>

// The stock movements of one SKU as the statement table shows them: an
// opening-balance line built from the first movement, then one line per
// movement; no line at all without movements.
class SkuStatementModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Date, Party, Incoming, Outgoing, Balance, ColumnCount };
    static constexpr QRgb kOddLine = 0xFFE0E0E0;
    static constexpr QRgb kEvenLine = 0xFFF5F5F5;

    explicit SkuStatementModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setRecords(QList<QJsonObject> records);
    const QList<QJsonObject> &records() const { return m_records; }

    // "purchase", "saleReturn", "manualInventoryUpload" and "inventoryTransferIn" bring stock in.
    static bool isIncoming(const QString &transactionType);
    // A number as the reply gave it: 12 as "12", 12.5 as "12.5", a text as it is.
    static QString numberText(const QJsonValue &value);
    // The balance before the first movement: packs and loose units.
    static QString openingBalance(const QJsonObject &first);
    static QString openingLoose(const QJsonObject &first);
    // "dd-MMM-yy HH:mm" of an ISO 8601 date-time, in the time written in it;
    // empty when it is none.
    static QString dateText(const QJsonValue &value);
    // The total line: "12 strips 4 tablets" from the last movement.
    static QString closingTotal(const QJsonObject &last);
    // The text of one cell of a movement line.
    static QString cellText(const QJsonObject &record, int column);

private:
    QList<QJsonObject> m_records;
};
