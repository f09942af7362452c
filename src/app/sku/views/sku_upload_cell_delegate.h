#pragma once

#include <QStyledItemDelegate>

// Draws and edits the cells of the upload grid: a text with its check
// message under it, a line edit for the text cells (every keystroke goes to
// the model, so the name and the checks follow the typing), the compact
// choice box for trade status and GST (open as soon as it is made, so the
// keyboard reaches the choices), and the delete icon of the last column.
class SkuUploadCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kTextHeight = 38;
    static constexpr int kMessageHeight = 16;
    static constexpr int kRowHeight = kTextHeight + kMessageHeight;

    explicit SkuUploadCellDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    static bool isChoiceColumn(int column);
};
