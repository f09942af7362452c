#pragma once

#include "purchase/models/supplier_search_model.h"

#include <QAbstractListModel>
#include <QList>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>

// The suppliers offered for the supplier field's text.
class SupplierSuggestionsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { AddressRole = Qt::UserRole + 1, GstinRole };

    explicit SupplierSuggestionsModel(QList<SupplierSearchModel> suppliers, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    const SupplierSearchModel &supplierAt(int row) const { return m_suppliers.at(row); }

private:
    QList<SupplierSearchModel> m_suppliers;
};

// One suggestion: the name in bold, the address under it (two lines at most)
// and the GSTIN at the right.
class SupplierSuggestionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kRowHeight = 56;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The supplier field's suggestion list: only the rows in view are drawn, so
// thousands of suppliers cost no more than ten. It never takes the focus; the
// field keeps the keys, and the highlighted row is the view's current one. A
// mouse press on a row picks it at once.
class SupplierSuggestionsView : public QListView {
    Q_OBJECT
public:
    using Pick = std::function<void(const SupplierSearchModel &)>;
    static constexpr int kLayoutBatch = 200;

    SupplierSuggestionsView(QList<SupplierSearchModel> suppliers, int highlighted, Pick pick, int maxWidth,
                            int maxHeight, QWidget *parent = nullptr);

    SupplierSuggestionsModel *suggestions() const { return m_model; }
    int highlightedRow() const { return currentIndex().row(); }
    // The row under a point of the viewport, or none.
    QModelIndex rowAt(const QPoint &position) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    SupplierSuggestionsModel *m_model = nullptr;
    Pick m_pick;
};
