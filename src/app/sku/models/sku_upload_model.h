#pragma once

#include "sku/models/sku.h"

#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QString>

// Every row of the SKU bulk upload, drawn or not, with the check message of
// each cell. The view only renders and forwards edits; the texts, the names
// and the checks live here.
class SkuUploadModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        SerialNo,
        SkuName,
        CompanyName,
        ProductName,
        Variant,
        Strength,
        Pack,
        Salt,
        PackagingType,
        TradeStatus,
        Hsn,
        Gst,
        Delete,
        ColumnCount
    };
    // The cell's check message, empty when it passes or was not checked.
    static constexpr int MessageRole = Qt::UserRole + 1;

    static const QString kRequiredMessage;    // "this is required"
    static const QString kHsnRequiredMessage; // "This field is required"
    static const QString kHsnFormatMessage;   // "Value should be a number with 4, 6, or 8 digits"

    // The checks as the cells run them: empty when the text passes.
    static QString requiredCheck(const QString &text);
    static QString hsnCheck(const QString &text);

    explicit SkuUploadModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Replaces every row in one reset; messages are cleared.
    void setRows(QList<Sku> rows);
    const QList<Sku> &rows() const { return m_rows; }
    // Appends an empty row; its index.
    int addRow();
    // Removes the row; emits lastRowRemoved() when none is left.
    void removeRow(int row);
    void clear();

    QString cellMessage(int row, int column) const;
    // The tooltip every HSN cell shows: the message of the last HSN check.
    QString hsnMessage() const { return m_hsnMessage; }

    // Runs every cell check of every row, Product Name's included; true when
    // all pass, else the first failing row is given.
    bool validateAll(int *firstInvalidRow = nullptr);

    // The value a column edits; nothing for S. No., SKU Name and the delete column.
    static std::optional<Sku::Field> fieldOfColumn(int column);

signals:
    void lastRowRemoved();
    void hsnMessageChanged();

private:
    QString checkCell(const Sku &sku, int column) const;
    void setMessage(int row, int column, const QString &message);
    void setHsnMessage(const QString &message);
    void recomposeAllNames();

    QList<Sku> m_rows;
    QList<QMap<int, QString>> m_messages; // per row, failing cells only
    QString m_hsnMessage;
};
