#pragma once

#include "core/models/side_view_inventory_model.h"

#include <QList>
#include <optional>
#include <QPointer>
#include <QString>
#include <QWidget>

class HistoryView;
class InventoryView;
class QStackedLayout;
class TransferInventoryProvider;

// The transfer screen's side panel: the day's transfers, or the stock of the
// selected row's product. It observes the provider and rebuilds itself.
class InventoryTransferSideView : public QWidget {
    Q_OBJECT
public:
    explicit InventoryTransferSideView(TransferInventoryProvider &provider, QWidget *parent = nullptr);
    ~InventoryTransferSideView() override;

    void buildView();

    HistoryView *historyView() const { return m_history; }
    // The selected row's stock; null while the history shows.
    InventoryView *inventoryView() const;
    bool isShowingHistory() const;

private:
    // What the stock panel was built from, so it is rebuilt only when that changes.
    struct Stock {
        QString skuID;
        QString skuImage;
        QString productName;
        QString company;
        QString rackNo;
        QString boxNo;
        QList<SideViewInventoryModel> batches;
        bool operator==(const Stock &other) const = default;
    };
    // The selected row's stock; nothing when the history shows.
    std::optional<Stock> selectedStock() const;

    QPointer<TransferInventoryProvider> m_provider;
    QStackedLayout *m_stack = nullptr;
    HistoryView *m_history = nullptr;
    QPointer<InventoryView> m_inventory;
    std::optional<Stock> m_shown;
};
