#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <QList>
#include <QPointer>
#include <memory>

class FocusableButton;
class QPushButton;
class SalesTabModel;

// The bill choice of a tab with two or more bills: one button per bill the
// tab has ("GST Invoice", "Other Product Information", "Return Slip",
// "Return Aux Slip", in that order), each opening that bill's preview as a
// page. The choice waits beneath the preview and comes back when the
// preview closes, so another bill can be opened. "GST Invoice" takes the
// focus first when it is offered. Escape or a click beside the box closes it.
class BillOptionDialog : public OverlayDialog {
    Q_OBJECT
public:
    // width, height: the window's.
    BillOptionDialog(double width, double height, std::shared_ptr<SalesTabModel> tab, QWidget *parent = nullptr);

    // The buttons in the order shown.
    QList<QPushButton *> buttons() const { return m_buttons; }
    // The button with this label, or null.
    QPushButton *button(const QString &label) const;

    static constexpr QRgb kBoxGreen = 0xFFE2F0D9;

protected:
    void layoutCard() override;
    void showEvent(QShowEvent *event) override;

private:
    void addOption(const QString &label, void (*open)(QWidget *, const SalesTabModel &));
    // The preview opened over `below` has gone: the choice shows again, or
    // closes when that page is gone too.
    void watchPreview(QWidget *below, QWidget *preview, QPushButton *from);

    double m_width;
    double m_height;
    std::weak_ptr<SalesTabModel> m_tab;
    QList<QPushButton *> m_buttons;
    QPointer<QPushButton> m_lastPressed;
};
