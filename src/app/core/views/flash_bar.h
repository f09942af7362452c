#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

// Floating result message at the bottom of the window: red for a warning,
// green for a success, dark grey for a plain note; at most one visible, a new
// one replaces it at once.
void showWarningFlashBar(QWidget *context, const QString &text);
void showSuccessFlashBar(QWidget *context, const QString &text);
void showPlainFlashBar(QWidget *context, const QString &text);

class FlashBar : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Warning, Success, Plain };
    static constexpr int kVisibleMs = 2000;
    static constexpr int kCloseActionAbove = 200;

    FlashBar(QWidget *window, Kind kind, const QString &text);

    Kind kind() const { return m_kind; }
    QString text() const;
    bool hasCloseAction() const;
    QPushButton *closeButton() const { return m_close; }

    // The bar currently shown in this window, if any.
    static FlashBar *current(QWidget *window);
    // Fallback window when the caller's screen is gone (set by the root view).
    static void setFallback(QWidget *window);
    static QWidget *fallback();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    Kind m_kind;
    QLabel *m_label = nullptr;
    QPushButton *m_close = nullptr;
    QTimer *m_timer = nullptr;
};
