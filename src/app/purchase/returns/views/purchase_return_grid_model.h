#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVector>

class PurchaseReturnController;
struct PurchaseReturnGridRowModel;

// The return's rows as the grid's table: row i is the controller's row i. The
// rows belong to the controller; follow() brings the table up to date after a
// change and tells the view only of the rows whose texts or editing changed.
class PurchaseReturnGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { SNo, SkuName, Pack, Hsn, Batch, Expiry, Qty, Free, Mrp, PRate, PDisc, Gst, Amount, InvoiceNo,
                  Delete, ColumnCount };

    struct ColumnSpec {
        QString title;
        double widthShare; // of the screen's content width
        QString key;       // object name of the cell's editor
    };
    static const ColumnSpec &spec(Column column);

    explicit PurchaseReturnGridModel(PurchaseReturnController &controller, QObject *parent = nullptr);

    PurchaseReturnController &controller() const { return m_controller; }

    // Whether the cell takes input now (the delete button: whether it is shown).
    bool isCellEditable(int row, Column column) const;
    // Whether an edit of the column changes the row's amount and the totals.
    static bool recomputes(Column column);
    // The columns that have an editor on the rows on screen, in the order Tab visits them.
    static const QList<Column> &editorColumns();
    // The row's text of a column; nothing for S.No. and the delete button.
    static QString *textOf(PurchaseReturnGridRowModel &row, Column column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Rows added or removed at the end, changed rows redrawn.
    void follow();
    // Removes row i from the return, the view told first so the other rows keep their editors.
    void removeRowAt(int row);

private:
    struct Shown {
        QStringList texts;
        quint32 editable = 0; // bit per column
        bool operator==(const Shown &other) const = default;
    };
    Shown shownOf(int row) const;

    PurchaseReturnController &m_controller;
    QVector<Shown> m_shown;
};
