#pragma once

#include "transfer/models/transfer_records.h"

#include <QWidget>

class CommonSearchBase;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class TransferInventoryProvider;
template <class T>
class CommonSearch;

// The "Transfer To" store picker: an expanded panel with the store search and the chosen
// store's address, or a collapsed tab with the store's name.
class TransferToHeader : public QWidget {
    Q_OBJECT
public:
    static inline const QString kLabel = QStringLiteral("Transfer To");

    explicit TransferToHeader(TransferInventoryProvider &provider, QWidget *parent = nullptr);
    void refresh();

    // The stores the search offers for a text.
    static QList<Transfer::Store> storeOptions(const TransferInventoryProvider &provider, const QString &text);

    QLineEdit *storeField() const;
    CommonSearchBase *storeSearch() const;
    QLabel *addressLabel() const { return m_address; }
    QLabel *storeErrorLabel() const { return m_error; }
    QToolButton *collapseTab() const { return m_collapse; }
    QToolButton *expandTab() const { return m_expand; }
    bool isExpandedShown() const;

private:
    TransferInventoryProvider &m_provider;
    QStackedWidget *m_forms = nullptr;
    CommonSearch<Transfer::Store> *m_search = nullptr;
    QLabel *m_address = nullptr;
    QLabel *m_error = nullptr;
    QToolButton *m_collapse = nullptr;
    QToolButton *m_expand = nullptr;
};
