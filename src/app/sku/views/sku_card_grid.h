#pragma once

#include "sku/views/grid_item_widget.h"

#include <QListView>
#include <QPoint>

class QTimer;
class SkuCardModel;

// The SKU list's grid: cards over a SkuCardModel in icon mode. It asks for the
// next page once the third card from the end is laid out in its viewport,
// refreshes when dragged down beyond its top, and reports clicks on a card and
// on its buttons.
class SkuCardGrid : public QListView {
    Q_OBJECT
public:
    static constexpr int kSpacing = 10;
    static constexpr double kAspectRatio = 1.2; // width to height
    static constexpr int kMinCardSource = 200;  // window width per card column
    // How far beyond the top a drag must pull to refresh.
    static constexpr int kPullDistance = 80;

    explicit SkuCardGrid(QWidget *parent = nullptr);

    void setCardModel(SkuCardModel *model);
    SkuCardModel *cardModel() const { return m_model; }
    GridItemWidget *cards() const { return m_delegate; }

    // The largest card width for a window of this width, and the card size
    // that fills a grid of this width.
    static double maxCardWidth(double windowWidth);
    static QSize cardSizeFor(double windowWidth, int gridWidth);

    // The part of the card under a viewport point, and its row (-1: none).
    GridItemWidget::Part partAt(const QPoint &viewportPoint, int *row = nullptr) const;
    QRect cardRect(int row) const;

    // Checks at once whether the next page is due (normally right after each frame).
    void checkNextPage();

Q_SIGNALS:
    void pageWanted(int page);
    void cardClicked(int row);
    void editClicked(int row);
    void statementClicked(int row);
    void refreshRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateCardSize();
    void scheduleCheck();
    void updateHover(const QPoint &viewportPoint);
    void updateSpinnerTimer();

    SkuCardModel *m_model = nullptr;
    GridItemWidget *m_delegate = nullptr;
    QTimer *m_check = nullptr;
    QTimer *m_spinner = nullptr;
    int m_angle = 0;
    bool m_pressed = false;
    bool m_dragged = false;
    bool m_pressAtTop = false;
    QPoint m_pressPos;
};
