#pragma once

#include "core/views/context_stateful.h"

#include <QPixmap>

class QLabel;
class QTextEdit;

// First screen of every session: shows the status lines of the start-up
// sequence, then hands over to the sign-in screen.
class SplashScreenView : public ContextStateful {
    Q_OBJECT
public:
    SplashScreenView(bool showMessage, const QString &message, const QString &storeIDToSwitch, QWidget *parent = nullptr);

    QString statusText() const;
    QPixmap icon() const;
    bool showMessage() const { return m_showMessage; }
    QString message() const { return m_message; }
    QString storeIDToSwitch() const { return m_storeID; }

protected:
    void buildView() override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_showMessage;
    QString m_message;
    QString m_storeID;
    bool m_started = false;
    QLabel *m_icon = nullptr;
    QLabel *m_version = nullptr;
    QTextEdit *m_status = nullptr;
};
