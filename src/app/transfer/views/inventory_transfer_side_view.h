#pragma once

#include <QWidget>

class TransferInventoryProvider;

// The transfer screen's side panel: the day's transfers, or the stock of the
// selected row's product. It observes the provider and rebuilds itself.
class InventoryTransferSideView : public QWidget {
    Q_OBJECT
public:
    explicit InventoryTransferSideView(TransferInventoryProvider &provider, QWidget *parent = nullptr);
    ~InventoryTransferSideView() override;
};
