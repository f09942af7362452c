#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// The orange message bar at the bottom of the purchase screen, with a
// "Dismiss" action; at most one per window, a new one replaces it.
class PurchaseMessageBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kVisibleMs = 5000;

    static PurchaseMessageBar *show(QWidget *context, const QString &text, int visibleMs = kVisibleMs);
    // Hides the bar of the context's window and any flash bar there.
    static void hideAll(QWidget *context);
    static PurchaseMessageBar *current(QWidget *context);

    QString text() const;
    QPushButton *dismissButton() const { return m_dismiss; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PurchaseMessageBar(QWidget *window, const QString &text, int visibleMs);
    void place();

    QLabel *m_label = nullptr;
    QPushButton *m_dismiss = nullptr;
};
