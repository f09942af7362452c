#pragma once

#include <QObject>

class QWidget;

// Draws the focus colour as a frame around the control that has the
// keyboard focus (fields, check and radio boxes, choosers; the buttons turn
// the focus colour themselves), over what the control paints, so the clerk
// sees after every Tab where the keys go. One per application, installed on it.
class FocusFrame : public QObject {
    Q_OBJECT
public:
    static constexpr int kWidth = 2;

    // Installs the application's one frame; calling it again does nothing.
    static void install();
    // Whether the frame is drawn on this widget while it has the focus.
    static bool isFramed(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FocusFrame(QObject *parent);
};
