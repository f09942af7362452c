#pragma once

#include "inventory/models/inventory_item.h"
#include "sku/models/sku_view_texts.h"
#include "sku/views/sku_duplicate_popup.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <chrono>

class BusySpinner;
class CommonStructureView;
class QCheckBox;
class QGridLayout;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QToolButton;

// One SKU read-only: its catalogue fields, the store's rack, box and loose
// selling, its pictures and its stock, with the ways to edit it, read its
// statement, change its stock, delete it or mark it a duplicate.
class ViewSKU : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kHeaderGreen = 0xFFE2F0D9;
    static constexpr QRgb kStockGreen = 0xFF385723;
    static constexpr int kSlideMs = 300;
    // The wait for each load without a setting.
    static constexpr std::chrono::seconds kDefaultLoadTimeout{15};

    explicit ViewSKU(QJsonObject skuMap, QWidget *parent = nullptr);
    ~ViewSKU() override;

    // Each of the view's loads waits at most this long:
    // BRIVANA_SKU_VIEW_TIMEOUT in seconds, else kDefaultLoadTimeout.
    static std::chrono::milliseconds loadTimeout();

    // The loads one after the other: stock, store-specific details, texts, pictures.
    QCoro::Task<void> fetchSkuDetails();
    QCoro::Task<void> fetchTotalInventory();
    QCoro::Task<void> loadImage();
    void populateOtherGst();
    // Brings every shown text up to date with the state.
    void buildView();

    // The delete icon: asks whether the SKU may go, then offers the popup.
    QCoro::Task<void> checkDelete();
    // The stock value: the stock again, then the inventory editing screen.
    QCoro::Task<void> openInventory();
    void openEdit();
    void openStatement();
    void onRecordPicked(const QJsonObject &record);
    // The inventory screen's callback: the stock line from its summary.
    void setStock(const InventoryItem &item);

    const QJsonObject &skuMap() const { return m_map; }
    const SkuViewTexts &texts() const { return m_texts; }
    QStringList images() const { return m_images; }
    QString stockText() const;
    bool isCheckingDelete() const { return m_checkingDelete; }
    // The value shown under a label ("Pack", "SGST %", ...); empty for an unknown label.
    QString shownValue(const QString &label) const;
    QLabel *nameLabel() const { return m_name; }
    QPushButton *stockValue() const { return m_stockValue; }
    QToolButton *statementButton() const { return m_statement; }
    QToolButton *deleteButton() const { return m_delete; }
    QCheckBox *sellLooseBox() const { return m_sellLoose; }
    QWidget *carousel() const { return m_carousel; }
    int pictureCount() const { return int(m_images.size()); }
    int pictureIndex() const { return m_pictureIndex; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    SkuDuplicatePopup *popup() const { return m_popup; }
    CommonStructureView *scaffold() const { return m_scaffold; }
    // Settles when the loads started by the first showing have ended.
    bool loadsFinished() const { return m_loadsFinished; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildBody();
    QWidget *buildImageBlock();
    QLabel *addPair(QGridLayout *grid, int row, int column, const QString &label);
    void rebuildCarousel();
    void step(int direction);
    QCoro::Task<void> offerPopup(bool canDelete);

    QJsonObject m_map;
    SkuViewTexts m_texts;
    QString m_totalQuantity;
    QString m_totalTablets;
    QStringList m_images;
    bool m_checkingDelete = false;
    bool m_shownOnce = false;
    bool m_loadsFinished = false;

    QHash<QString, QLabel *> m_values;
    QLabel *m_name = nullptr;
    QLabel *m_type = nullptr;
    QPushButton *m_stockValue = nullptr;
    QToolButton *m_statement = nullptr;
    QToolButton *m_delete = nullptr;
    BusySpinner *m_deleteSpinner = nullptr;
    QCheckBox *m_sellLoose = nullptr;
    QWidget *m_sellLooseRow = nullptr;
    QWidget *m_carousel = nullptr;
    QWidget *m_strip = nullptr;
    int m_pictureIndex = 0;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QPropertyAnimation *m_slide = nullptr;
    QPointer<SkuDuplicatePopup> m_popup;
    CommonStructureView *m_scaffold = nullptr;
};
