#pragma once

#include <QDialog>
#include <QList>
#include <memory>

class QPushButton;
class SalesTabModel;

// The bill choice of a tab with two or more bills: one button per bill the
// tab has, each opening that bill's preview. "GST Invoice" takes the focus
// first when it is offered.
class BillOptionDialog : public QDialog {
    Q_OBJECT
public:
    BillOptionDialog(double width, double height, std::shared_ptr<SalesTabModel> tab, QWidget *parent = nullptr);

    // The buttons in the order shown.
    QList<QPushButton *> buttons() const { return m_buttons; }
    // The button with this label, or null.
    QPushButton *button(const QString &label) const;

private:
    void addOption(const QString &label, void (*open)(QWidget *, const SalesTabModel &));

    std::weak_ptr<SalesTabModel> m_tab;
    QList<QPushButton *> m_buttons;
};
