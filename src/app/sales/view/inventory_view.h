#pragma once

#include "core/models/side_view_inventory_model.h"
#include "core/models/side_view_poduct_model.h"

#include <QFrame>
#include <QImage>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class ElidedLabel;
class QCheckBox;
class QLabel;
class QPropertyAnimation;
class QTableWidget;
class QToolButton;
class SkuPictureBox;

// The stock panel of one SKU: picture, name, marketer, rack and box, the
// "Sell Loose" choice and the table of its batches with their margins. It
// shows its values and keeps nothing between builds.
class InventoryView : public QFrame {
    Q_OBJECT
public:
    // Above this many batches a link under the table scrolls to its end.
    static constexpr int kBatchesBeforeLink = 8;
    static constexpr int kScrollToEndMs = 300;

    // height and width are the window's; excludedBatch is a batch number
    // whose margin is not shown ("-").
    InventoryView(double height, double width, SideViewPoductModel header, QList<SideViewInventoryModel> batches,
                  std::function<void()> onClose, std::optional<QString> excludedBatch = std::nullopt,
                  QWidget *parent = nullptr);

    // The margin column's text of a batch line: its margin with "%", or "-"
    // alone where no margin is shown.
    static QString marginText(const SideViewInventoryModel &batch, const std::optional<QString> &excludedBatch);

    SkuPictureBox *pictureBox() const { return m_picture; }
    ElidedLabel *nameLabel() const { return m_name; }
    ElidedLabel *marketerLabel() const { return m_marketer; }
    // Null when the SKU has neither rack nor box.
    QLabel *rackBoxLabel() const { return m_rackBox; }
    QFrame *rackBoxSeparator() const { return m_separator; }
    QCheckBox *sellLooseBox() const { return m_sellLoose; }
    QToolButton *closeButton() const { return m_close; }
    QTableWidget *batchTable() const { return m_table; }
    // Null while there are kBatchesBeforeLink batches or fewer.
    QWidget *itemsLink() const { return m_itemsLink; }
    QLabel *itemsLinkLabel() const { return m_itemsLinkLabel; }
    // Scrolls the batch table to its last batch (the link's action).
    void scrollBatchesToEnd();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildBatchTable(double height, double width);

    SideViewPoductModel m_header;
    QList<SideViewInventoryModel> m_batches;
    std::function<void()> m_onClose;
    std::optional<QString> m_excluded;

    SkuPictureBox *m_picture = nullptr;
    ElidedLabel *m_name = nullptr;
    ElidedLabel *m_marketer = nullptr;
    QLabel *m_rackBox = nullptr;
    QFrame *m_separator = nullptr;
    QCheckBox *m_sellLoose = nullptr;
    QToolButton *m_close = nullptr;
    QTableWidget *m_table = nullptr;
    QWidget *m_itemsLink = nullptr;
    QLabel *m_itemsLinkLabel = nullptr;
    QPropertyAnimation *m_scroll = nullptr;
};
