#pragma once

#include <QWidget>

enum class BackendState { unknown, running, stopped, issue };

// Round badge showing the health of the REST service; a click offers to
// restart the local backend program or to check again.
class BackendStatusIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BackendStatusIndicator(QWidget *parent = nullptr);

    BackendState backendState() const { return m_backendState; }

private:
    BackendState m_backendState = BackendState::unknown;
};
