#pragma once

#include <QAbstractButton>
#include <functional>

namespace InventoryByExpiry {

// The small return button of a batch row: the return arrow mirrored left to
// right, grey, cyan while the pointer is over it. A click calls onTap with
// the item it was made for.
class ReturnIconButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSize = 24;
    static constexpr int kIconSize = 16;

    explicit ReturnIconButton(std::function<void()> onTap, QWidget *parent = nullptr);
    template <class Item>
    ReturnIconButton(Item item, std::function<void(const Item &)> onTap, QWidget *parent = nullptr)
        : ReturnIconButton(
              [item = std::move(item), onTap = std::move(onTap)] {
                  if (onTap)
                      onTap(item);
              },
              parent)
    {
    }

    bool isHovered() const { return m_hovered; }
    QColor currentColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::function<void()> m_onTap;
    bool m_hovered = false;
};

} // namespace InventoryByExpiry
