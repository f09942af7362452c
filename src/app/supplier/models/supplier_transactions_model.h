#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <vector>

// The purchases and returns of one supplier as its view's table shows them: the rows of
// the last load in server order, the rows shown after the column filters and an optional
// sort, and each filterable column's choices, worked out once per load.
class SupplierTransactionsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        InvoiceDate,
        InvoiceNo,
        InvoiceType,
        InvoiceAmount,
        UploadDate,
        UploadBy,
        PaidAmount,
        PaymentStatus,
        PayAction, // the row's payment control, on unpaid purchases
        ColumnCount
    };
    static constexpr int kDataColumns = PayAction;
    static constexpr QRgb kReturnRow = 0xFFFFE0B2;  // light orange
    static constexpr QRgb kPurchaseRow = 0xFFFFFFFF;
    static constexpr QRgb kHoverText = 0xFF4A148C;  // dark purple
    static constexpr QRgb kPlainText = 0xFF424242;  // dark grey
    // True on the pay column's cells that offer a payment.
    static constexpr int PayableRole = Qt::UserRole + 1;

    explicit SupplierTransactionsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The column's key ("invoiceDate", ...), its header and its share of the table width.
    static QString columnKey(int column);
    static int columnOf(const QString &key); // -1 for an unknown key
    static QString columnTitle(int column);
    static double columnWidthShare(int column);
    static bool isSortable(int column);
    static bool isFilterable(int column);

    // A record with "returnNo" is a return, whatever else it holds.
    static bool isReturnRow(const QJsonObject &record);
    // The text a cell shows.
    static QString shownText(const QJsonObject &record, int column);
    // The value a column sorts and filters by: a text, or a number for the amounts as sent
    // (an amount sent as text stays a text). An unknown key gives the empty text.
    static QVariant columnValue(const QJsonObject &record, const QString &key);
    // A value as the filters compare it.
    static QString valueText(const QVariant &value);
    // Whether a purchase row still offers a payment.
    static bool isPayable(const QJsonObject &record);

    // Replaces the rows by a new load. The column filters still set apply to them, and the
    // sort is dropped (rows in server order).
    void setTransactions(QList<QJsonObject> records);
    const QList<QJsonObject> &allTransactions() const { return m_all; }
    // The rows as shown, in shown order.
    QList<QJsonObject> shownRecords() const;
    QJsonObject shownRecord(int row) const;
    int shownCount() const { return int(m_shown.size()); }

    // The accepted values of a column (empty: not filtered); each replaces the column's
    // earlier filter and rebuilds the shown rows in server order.
    void setColumnFilter(const QString &key, const QStringList &values);
    const QHash<QString, QStringList> &columnFilters() const { return m_filters; }
    void applyFilters();
    // Sorts the shown rows by a column; texts against texts and numbers against numbers,
    // any other pair counts as equal (so the order among them stays).
    void sortByColumn(const QString &key, bool ascending);
    // Back to server order, filters applied.
    void clearSorting() { applyFilters(); }
    // The shown rows whose column value contains the text, in any case; the filters
    // again for an empty text.
    void searchInColumn(const QString &key, const QString &text);

    // The distinct non-empty values of a column over every loaded row, in code-unit order.
    QStringList filterChoices(const QString &key) const;

    // Where a shown row stands among the loaded rows, and which load they came from: a
    // record changed after a reply goes back to its own row, not to whatever row stands at
    // its place by then, and not into a newer load.
    int loadedIndex(int shownRow) const;
    quint64 loadGeneration() const { return m_generation; }
    // Replaces one loaded row's record (texts, values and pay control anew); false when the
    // rows were reloaded since.
    bool replaceRecord(quint64 generation, int loadedIndex, const QJsonObject &record);
    // While a payment runs no row offers another one.
    void setPaymentsLocked(bool locked);
    bool paymentsLocked() const { return m_paymentsLocked; }

    void setHoveredRow(int row);
    int hoveredRow() const { return m_hovered; }

Q_SIGNALS:
    // The shown rows changed (load, filter, sort).
    void shownRowsChanged();

private:
    struct Row {
        QJsonObject record;
        std::array<QString, kDataColumns> texts;  // shown
        std::array<QVariant, kDataColumns> values; // sort and filter
        std::array<QString, kDataColumns> valueTexts;
        bool isReturn = false;
        bool payable = false;
    };
    void resetShown(std::vector<int> shown);
    static Row rowOf(const QJsonObject &record);

    std::vector<Row> m_rows; // server order
    QList<QJsonObject> m_all;
    std::vector<int> m_shown; // indices into m_rows
    QHash<QString, QStringList> m_filters;
    std::array<QStringList, kDataColumns> m_choices;
    int m_hovered = -1;
    quint64 m_generation = 0;
    bool m_paymentsLocked = false;
};
