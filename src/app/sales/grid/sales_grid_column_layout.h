#pragma once

#include <QLayout>
#include <QList>
#include <utility>

// One line of the main bill grid: its i-th widget fills the i-th column. The
// columns are cut from the line's width by their stretch alone, whatever the
// widgets would like to be, so the header and every row of the same width
// share one set of column edges.
class SalesGridColumnLayout : public QLayout {
    Q_OBJECT
public:
    explicit SalesGridColumnLayout(QWidget *parent = nullptr);
    ~SalesGridColumnLayout() override;

    // Left edge and width of each column of a line `width` wide, the columns
    // `spacing` apart.
    static QList<std::pair<int, int>> columnSpans(int width, int spacing);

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
    QList<QLayoutItem *> m_items;
};
