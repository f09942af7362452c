#pragma once

#include "purchase/views/purchase_grid_cells.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QSet>
#include <QVector>
#include <optional>

class PurchaseInvoiceProvider;
class QTimer;
struct PurchaseInvoiceRowData;

// The invoice's rows as the grid's table: row i is the invoice state's row i.
// The rows belong to the invoice state and change under it; the table follows
// their notifications once per turn of the event loop, so a calculation's
// several notifications give one pass, and tells the view only of the rows
// whose shown figures, texts or messages changed.
class PurchaseInvoiceItemsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The columns with the sales column; without it every column after Sales moves one left.
    enum Column { SNo, ItemName, Pack, Hsn, Batch, Exp, Qty, Free, Mrp, PRate, PDisc1, PDisc2, Gst, Amt, Margin,
                  Sales, Delete, AllColumns };
    // The message under a cell, when it shows one.
    static constexpr int MessageRole = Qt::UserRole + 1;
    // The sales column's prices, as a QStringList in cell order.
    static constexpr int PricesRole = Qt::UserRole + 2;
    // The last margin is loading.
    static constexpr int LoadingRole = Qt::UserRole + 3;

    explicit PurchaseInvoiceItemsModel(PurchaseInvoiceProvider *invoice, QObject *parent = nullptr);

    PurchaseInvoiceProvider *invoice() const;
    QList<PurchaseInvoiceRowData> *rows() const;
    PurchaseGridSwitches switches() const;
    bool showsSales() const { return m_showSales; }

    // The column shown at a section, and the section of a column (-1 when hidden).
    Column columnAt(int section) const;
    int sectionOf(Column column) const;
    static std::optional<PurchaseGridCol> navColumnOf(Column column);
    static Column columnOf(PurchaseGridCol col);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // A cell whose check shows its message: typed in, or checked with the form.
    void markChecked(int row, PurchaseGridCol col);
    void markAllChecked();
    bool isChecked(int row, PurchaseGridCol col) const;
    // The item cell's message after the form's check, or none.
    void setItemMessage(int row, std::optional<QString> message);

    // Asks for a pass on the next turn of the event loop (once, however often asked).
    void scheduleFollow();
    // The pass itself: rows added or removed at the end, changed rows redrawn.
    void followNow();
    // Passes made since construction, for the view's tests of repaint counts.
    int passes() const { return m_passes; }

Q_SIGNALS:
    // After a pass that added or removed rows or changed the switches.
    void shapeChanged();
    // After a pass that told the view of the rows first to last.
    void rowsRedrawn(int first, int last);

private:
    struct Shown {
        QStringList texts;
        QString pack;
        QString skuID;
        double amount = 0;
        double margin = 0;
        std::optional<double> lastMargin;
        bool loading = false;
        bool sellLoose = false;
        bool newRow = false;
        double prices[4] = {0, 0, 0, 0};
        QStringList messages;
        bool operator==(const Shown &other) const;
    };
    Shown shownOf(int row) const;
    QString messageOf(int row, PurchaseGridCol col) const;

    QPointer<PurchaseInvoiceProvider> m_invoice;
    QVector<Shown> m_shown;
    QSet<quint64> m_checked; // row << 8 | column
    QHash<int, QString> m_itemMessages;
    PurchaseGridSwitches m_switches;
    bool m_showSales = false;
    QTimer *m_followTimer = nullptr;
    int m_passes = 0;
};
