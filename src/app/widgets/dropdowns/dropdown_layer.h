#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

// A drop-down panel laid over the whole window and kept attached to the
// control that opened it. With a barrier, the layer covers the window and a
// click outside the panel is swallowed and reported; without one, only the
// panel is laid over the window and a press outside both the panel and the
// anchor is reported while the press itself goes on to its target.
class DropdownLayer : public QWidget {
    Q_OBJECT
public:
    // Where the panel goes: its top-left corner in window coordinates, given the
    // anchor's rectangle in window coordinates and the panel's size.
    using Placement = std::function<QPoint(const QRect &anchorInWindow, const QSize &panelSize)>;

    DropdownLayer(QWidget *anchor, QWidget *panel, Placement placement, bool barrier);
    ~DropdownLayer() override;

    QWidget *panel() const { return m_panel; }
    QWidget *anchor() const { return m_anchor; }
    bool hasBarrier() const { return m_barrier; }

    // Lays the layer and the panel out again (the anchor moved, the panel grew).
    void reposition();

    // Common placements.
    static Placement belowLeft(int gap = 0);  // panel's top-left at the anchor's bottom-left
    static Placement belowRight(int gap = 0); // panel's top-right at the anchor's bottom-right

Q_SIGNALS:
    void outsideClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void watchAncestors();

    QPointer<QWidget> m_anchor;
    QPointer<QWidget> m_window;
    QWidget *m_panel = nullptr;
    Placement m_placement;
    bool m_barrier = false;
    QList<QPointer<QWidget>> m_watched;
};
