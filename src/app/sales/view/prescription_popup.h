#pragma once

#include <QCoroTask>
#include <QDialog>

class QPushButton;

// "Prescription Needed!": the bill holds Narcotic or Schedule H/H1 items.
// "Ignore" closes it with true, "Browse" (the clerk attaches a file) with false.
class PrescriptionPopup : public QDialog {
    Q_OBJECT
public:
    PrescriptionPopup(double width, double height, QWidget *parent = nullptr);

    // Opens the popup over the context's window and waits: true for
    // "Ignore", false for "Browse", nothing when it was closed otherwise.
    static QCoro::Task<std::optional<bool>> open(QWidget *context, double width, double height);
    using QDialog::open;

    QPushButton *ignoreButton() const { return m_ignore; }
    QPushButton *browseButton() const { return m_browse; }

    static const QString kTitle;

private:
    QPushButton *m_ignore = nullptr;
    QPushButton *m_browse = nullptr;
};
