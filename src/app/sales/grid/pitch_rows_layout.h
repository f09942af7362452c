#pragma once

#include <QLayout>
#include <QList>

class QWidgetItem;

// Rows of one height stacked at a fixed pitch, of which only some have a
// widget: a bill of hundreds of rows lays out and sizes itself by the rows
// made (those in view), not by one item per row.
class PitchRowsLayout : public QLayout {
    Q_OBJECT
public:
    explicit PitchRowsLayout(QWidget *parent = nullptr);
    ~PitchRowsLayout() override;

    void setRowHeight(int height);
    int rowHeight() const { return m_rowHeight; }
    int pitch() const { return m_rowHeight + spacing(); }

    // The number of rows the layout spans, made or not.
    void setSlotCount(int count);
    int slotCount() const { return m_slotCount; }
    // Puts a row's widget at a slot (moving it if it stood elsewhere).
    void placeWidget(QWidget *widget, int slot);
    int slotOf(const QWidget *widget) const;
    QRect slotRect(int slot) const;

    // QLayout
    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect &rect) override;

private:
    struct Entry {
        QLayoutItem *item = nullptr;
        int slot = 0;
    };
    int widestMinimum() const;
    QRect slotRectIn(const QRect &area, int slot) const;
    QList<Entry> m_entries;
    int m_rowHeight = 30;
    int m_slotCount = 0;
};
