#pragma once

#include "core/controllers/top_bar_controller.h"
#include "widgets/dialogs/overlay_dialog.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class NotificationLine;

// The bell's dialog near the top-right corner: the online orders as one line
// to the store's order page, the purchase drafts prepared from uploaded
// invoices (open or delete each) and a refresh. It keeps nothing of its own:
// it shows and writes the values the top bar controller keeps. Rebuilt in
// place after a refresh or a deletion; Esc or a click outside closes it.
class TopBarNotificationsDialog : public OverlayDialog {
    Q_OBJECT
public:
    // The purchase drafts' status change lives above the shared widgets; the
    // root supplies it at start (draft ID, invoice number, screen, draft type).
    using DraftStatusService = std::function<QCoro::Task<std::optional<QJsonDocument>>(
        QString draftID, QString invoiceNo, QWidget *context, QString draftType)>;
    static void setDraftStatusService(DraftStatusService service);
    static void setNotificationService(TopBarController::NotificationService service);

    static constexpr int kMaxSide = 300;
    static constexpr int kListHeight = 200;

    explicit TopBarNotificationsDialog(QWidget *context);

    // Brings the lines up to date with the shared values, keeping the focus where it can.
    void rebuild();

    // The order page of the store, in the default browser; the dialog stays open.
    void openOrderList();
    // Closes the dialog, then opens the purchase invoice screen on the draft when online.
    QCoro::Task<void> openDraft(QString draftID);
    // Asks, then closes the draft on the server and drops it from the list.
    QCoro::Task<void> deleteDraft(QString draftID, QString invoiceNo);
    // Fetches the notifications now and stores them without sound.
    QCoro::Task<void> _refreshNotifications();

    static QString orderListUrl();
    // The purchase drafts this user's role may open; none for a role without
    // purchases, whose clerk could not act on them.
    static QJsonArray shownDrafts();

    QToolButton *refreshButton() const { return m_refresh; }
    // Null when not shown.
    QLabel *emptyLabel() const { return m_empty; }
    NotificationLine *orderLine() const { return m_orderLine; }
    QList<NotificationLine *> draftLines() const { return m_draftLines; }

Q_SIGNALS:
    // The counts or the drafts changed through this dialog; the bar that opened it redraws.
    void valuesChanged();

protected:
    void layoutCard() override;
    void showEvent(QShowEvent *event) override;

private:
    // Where messages go: this dialog while it is shown, else the bar that opened it.
    QWidget *messageContext();
    void focusFirstLine();

    QToolButton *m_refresh = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QLabel *m_empty = nullptr;
    NotificationLine *m_orderLine = nullptr;
    QList<NotificationLine *> m_draftLines;
    bool m_refreshing = false;
};

// One focusable line of the dialog: a click, Enter, Return or Space activates
// it; a draft line also ends with a close button.
class NotificationLine : public QWidget {
    Q_OBJECT
public:
    NotificationLine(const QString &text, bool withClose, QWidget *parent = nullptr);

    QString text() const;
    QString key() const { return m_key; }
    void setKey(const QString &key) { m_key = key; }
    QToolButton *closeButton() const { return m_close; }

Q_SIGNALS:
    void activated();
    void closeRequested();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QLabel *m_label = nullptr;
    QToolButton *m_close = nullptr;
    QString m_key;
};
