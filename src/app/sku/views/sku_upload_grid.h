#pragma once

#include <QTableView>

class QPropertyAnimation;
class SkuUploadCellDelegate;

// The table of upload rows, keyboard first: arrows and Tab move between the
// cells, Enter edits the current cell (a choice cell opens its list) or, on
// the delete column, removes the row; Delete does the same there.
class SkuUploadGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int kScrollDelayMs = 200;
    static constexpr int kScrollAnimationMs = 800;

    explicit SkuUploadGrid(QWidget *parent = nullptr);

    SkuUploadCellDelegate *cellDelegate() const { return m_delegate; }
    // Makes the row current and, after a short pause, glides to the end of the grid.
    void scrollToAddedRow(int row);
    // Makes the row current at its first text cell and brings it into view at once.
    void showRow(int row);
    void setColumnShares();
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }

Q_SIGNALS:
    void deleteRequested(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    SkuUploadCellDelegate *m_delegate = nullptr;
    QPropertyAnimation *m_scroll = nullptr;
};
