#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <QCoroTask>
#include <optional>

class QLabel;
class QPushButton;
class RaisedButton;

// "Prescription Needed!": the bill holds Narcotic or Schedule H/H1 items.
// "Ignore" closes it with true, "Browse" with false; a click beside it does
// not close it. "Browse" opens the host's file picker from its own press,
// before anything waits, and leaves the started pick for the caller that
// reads the file (takeStartedPick).
class PrescriptionPopup : public OverlayDialog {
    Q_OBJECT
public:
    // width, height: the window's.
    PrescriptionPopup(double width, double height, QWidget *parent = nullptr);

    // Opens the popup over the context's window and waits: true for
    // "Ignore", false for "Browse", nothing when it was closed otherwise.
    static QCoro::Task<std::optional<bool>> open(QWidget *context, double width, double height);
    using QDialog::open;

    // The file pick the last "Browse" started (its answer: the chosen path,
    // empty when cancelled), handed over once; nothing when no pick waits.
    static std::optional<QCoro::Task<QString>> takeStartedPick();

    QPushButton *ignoreButton() const;
    QPushButton *browseButton() const;
    QLabel *titleLabel() const { return m_title; }
    QList<QLabel *> messageLabels() const { return m_messages; }

    static const QString kTitle;
    static constexpr QRgb kScheduleBlue = 0xFF28589C;
    static constexpr QRgb kNarcoticPink = 0xFFF6BCCA;

protected:
    void layoutCard() override;
    void showEvent(QShowEvent *event) override;

private:
    void onBrowse();

    double m_width;
    double m_height;
    QLabel *m_title = nullptr;
    QList<QLabel *> m_messages;
    RaisedButton *m_ignore = nullptr;
    RaisedButton *m_browse = nullptr;
};
