#pragma once

#include <QDialog>
#include <QPointer>

// A dialog drawn inside the caller's window: a frameless layer over the
// whole window with a veil, holding one card. Open it with awaitDialog
// (core/utils/dialog_await.h); it is never deleted on close.
class OverlayDialog : public QDialog {
    Q_OBJECT
public:
    enum class Placement { Centre, TopLeft };

    explicit OverlayDialog(QWidget *context, QWidget *card = nullptr);

    // The card the dialog shows; the dialog takes ownership.
    void setCard(QWidget *card);
    QWidget *card() const { return m_card; }

    void setVeilColor(const QColor &color);
    QColor veilColor() const { return m_veil; }
    // A click on the veil (outside the card) rejects the dialog.
    void setDismissOnOutsideClick(bool dismiss) { m_dismissOutside = dismiss; }
    bool dismissOnOutsideClick() const { return m_dismissOutside; }
    // Centre, or with the card's top-left corner at the given offset.
    void setPlacement(Placement placement, const QPointF &offset = {});

    // The logical size of the window the dialog covers.
    QSizeF areaSize() const;
    QWidget *context() const { return m_context; }

protected:
    // Called when the covered area changes; place and size the card here.
    virtual void layoutCard();
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void coverWindow();

    QPointer<QWidget> m_context;
    QPointer<QWidget> m_window;
    QWidget *m_card = nullptr;
    QColor m_veil;
    bool m_dismissOutside = true;
    Placement m_placement = Placement::Centre;
    QPointF m_offset;
};
