/*
 * Presents the stock movements of one SKU as a table, with an opening balance line above them.
 * Each movement carries the balance left after it, so the opening figures are found by undoing the
 * first movement, and the rest of the table shows the stored figures without summing. Table row 0
 * is the opening line and row n shows record n - 1. The transaction type decides whether a
 * quantity is shown as coming in or going out.
 */
#include "sku/models/sku_statement_model.h"

#include "core/logging/logger.h"
#include "core/utils/value_parsing.h"

#include <QColor>
#include <QDateTime>
#include <QLocale>

namespace {

const QString kPipe = QStringLiteral("|");

// Gives empty text for a missing key and for any value that is not a text, numbers included.
QString stringOf(const QJsonObject &record, const char *key)
{
    const QJsonValue value = record.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

QString formatNumber(double value)
{
    // Shortest text that reads back the same value, never with an exponent for
    // the figures a stock statement holds.
    QString text = QLocale::c().toString(value, 'f', 6);
    // Six decimals are written and the trailing zeros cut: 12.5 goes from "12.500000" to "12.5",
    // and 100 from "100.000000" over "100." to "100". The cut stops at the point, so the zeros of
    // a whole number stay. Digits past the sixth decimal are rounded away.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A tiny negative such as -0.0000001, which sums of fractions can leave, is rounded to
    // "-0.000000" and trimmed to "-0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

// Joins packs and loose units, such as "5|3". A missing figure leaves its side empty, so 5 packs
// without a loose figure give "5|".
QString pair(const QJsonObject &record, const char *packs, const char *loose)
{
    return SkuStatementModel::numberText(record.value(QLatin1String(packs))) + kPipe
           + SkuStatementModel::numberText(record.value(QLatin1String(loose)));
}

} // namespace

SkuStatementModel::SkuStatementModel(QObject *parent) : QAbstractTableModel(parent) {}

int SkuStatementModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || m_records.isEmpty())
        return 0;
    // The extra row is the opening balance line.
    return int(m_records.size()) + 1;
}

int SkuStatementModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Every type not named here, an empty or unknown one included, counts as going out. The answer
// sets both the column of a movement and the sign used for the opening balance.
bool SkuStatementModel::isIncoming(const QString &transactionType)
{
    // Stock received from another store of the business comes in too; counted as going out it
    // would make the opening balance and the columns wrong.
    return transactionType == QLatin1String("purchase") || transactionType == QLatin1String("saleReturn")
           || transactionType == QLatin1String("manualInventoryUpload")
           || transactionType == QLatin1String("inventoryTransferIn");
}

QString SkuStatementModel::numberText(const QJsonValue &value)
{
    if (value.isDouble())
        return formatNumber(value.toDouble());
    if (value.isString())
        return value.toString();
    return {};
}

// Undoes the first movement: a purchase of 10 that left 30 means 20 before it, and a sale of 10
// that left 30 means 40.
QString SkuStatementModel::openingBalance(const QJsonObject &first)
{
    const double balance = parseDouble(first.value(QStringLiteral("balance")));
    const double quantity = parseDouble(first.value(QStringLiteral("quantity")));
    return formatNumber(isIncoming(stringOf(first, "transactionType")) ? balance - quantity : balance + quantity);
}

// Loose units are undone on their own, with nothing carried to or from the packs: a sale of 4
// tablets that left 6 gives 10.
QString SkuStatementModel::openingLoose(const QJsonObject &first)
{
    const double loose = parseDouble(first.value(QStringLiteral("balanceTab")));
    const double tablets = parseDouble(first.value(QStringLiteral("tablets")));
    return formatNumber(isIncoming(stringOf(first, "transactionType")) ? loose - tablets : loose + tablets);
}

QString SkuStatementModel::dateText(const QJsonValue &value)
{
    if (!value.isString() || value.toString().isEmpty())
        return {};
    // The form with milliseconds is tried first, then the plain one; a text that fits neither
    // gives an empty cell.
    QDateTime moment = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!moment.isValid())
        moment = QDateTime::fromString(value.toString(), Qt::ISODate);
    if (!moment.isValid())
        return {};
    // The clock time written in the text, whatever zone it names.
    return QLocale::c().toString(moment, QStringLiteral("dd-MMM-yy HH:mm"));
}

QString SkuStatementModel::closingTotal(const QJsonObject &last)
{
    return numberText(last.value(QStringLiteral("balance"))) + QStringLiteral(" strips ")
           + numberText(last.value(QStringLiteral("balanceTab"))) + QStringLiteral(" tablets");
}

QString SkuStatementModel::cellText(const QJsonObject &record, int column)
{
    const bool incoming = isIncoming(stringOf(record, "transactionType"));
    switch (column) {
    case Date:
        return dateText(record.value(QStringLiteral("date")));
    case Party:
        return stringOf(record, "party");
    // A movement fills one of the two quantity columns and leaves the other empty.
    case Incoming:
        return incoming ? pair(record, "quantity", "tablets") : QString();
    case Outgoing:
        return incoming ? QString() : pair(record, "quantity", "tablets");
    case Balance: {
        // Unlike the quantity columns, a missing loose balance is shown as 0, so a balance of 12
        // reads "12|0".
        QString loose = numberText(record.value(QStringLiteral("balanceTab")));
        if (loose.isEmpty())
            loose = QStringLiteral("0");
        return numberText(record.value(QStringLiteral("balance"))) + kPipe + loose;
    }
    default:
        return {};
    }
}

QVariant SkuStatementModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    if (role == Qt::BackgroundRole)
        return QColor(index.row() % 2 == 1 ? kOddLine : kEvenLine);
    if (role == Qt::TextAlignmentRole) {
        // Relies on the order of the Column enum: Incoming and the columns after it hold figures
        // and are centred, while date and party stay left.
        const bool centred = index.column() >= Incoming;
        return int((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    // Without movements rowCount is 0 and the check above has already returned, so first() has a
    // record to give.
    if (index.row() == 0) {
        const QJsonObject &first = m_records.first();
        switch (index.column()) {
        case Party:
            return QStringLiteral("Opening Balance");
        case Balance:
            return openingBalance(first) + kPipe + openingLoose(first);
        default:
            return QString();
        }
    }
    return cellText(m_records.at(index.row() - 1), index.column());
}

QVariant SkuStatementModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Indexed by the Column enum, so the titles must keep its order.
    static const char *const headers[] = {"Date", "Party", "Bought/Sell Return", "Sold/Purchase Return", "Balance"};
    if (section < 0 || section >= ColumnCount)
        return {};
    return QString::fromLatin1(headers[section]);
}

// The list is not sorted here. The opening line is worked out from the first entry and the rows
// follow the given order, so the oldest movement must come first.
void SkuStatementModel::setRecords(QList<QJsonObject> records)
{
    beginResetModel();
    m_records = std::move(records);
    endResetModel();
    if (!m_records.isEmpty()) {
        const QJsonObject &first = m_records.first();
        Logger::writeLog(QStringLiteral("calculating opening balance"));
        Logger::writeLog(QStringLiteral("openbalance is ") + openingBalance(first));
        Logger::writeLog(QStringLiteral("openbalanceTab is ") + openingLoose(first));
    }
}
