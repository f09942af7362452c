#pragma once

#include "widgets/dialogs/overlay_dialog.h"
#include "widgets/styles.h"

#include <functional>

class QLabel;
class QScrollArea;
class QToolButton;

// Frame of the larger popups: a coloured title band with a close icon, a
// scrolling body built by the caller and an optional row of the caller's
// buttons, centred over the window. It never closes itself: the close icon
// and Escape call onClose, which decides (usually reject() or done()).
class CommonPopupDialog : public OverlayDialog {
    Q_OBJECT
public:
    struct Params {
        std::function<QWidget *()> contentBuilder;
        QString title;
        std::function<void(CommonPopupDialog &popup)> onClose;
        double maxWidth = 900;
        double widthFactor = 0.85;
        bool showActions = false;
        QWidget *actions = nullptr; // the caller's row of buttons; owned by the popup
        QColor headerColor = QColor(AppColors::teal);
        QColor backgroundColor = Qt::white;
    };

    CommonPopupDialog(QWidget *context, Params params);

    // min(maxWidth, widthFactor × window width).
    static double popupWidth(double windowWidth, double maxWidth, double widthFactor);

    QWidget *body() const { return m_body; }
    QWidget *actionsRow() const { return m_actionsShown ? m_actions : nullptr; }
    QToolButton *closeButton() const { return m_close; }
    QString title() const { return m_params.title; }
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void layoutCard() override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void requestClose();

    Params m_params;
    QWidget *m_body = nullptr;
    QWidget *m_actions = nullptr;
    bool m_actionsShown = false;
    QScrollArea *m_scroll = nullptr;
    QToolButton *m_close = nullptr;
};
