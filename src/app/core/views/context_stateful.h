#pragma once

#include "core/navigation/timer_manager.h"

#include <QWidget>

// Base of most screens: build() brings the screen up to date through buildView();
// the first build creates the screen's inactivity timer.
class ContextStateful : public QWidget {
    Q_OBJECT
public:
    explicit ContextStateful(QWidget *parent = nullptr);
    ~ContextStateful() override;

    void build();
    TimerManager *timerManager() const { return m_timerManager; }

protected:
    virtual void buildView() = 0;

private:
    TimerManager *m_timerManager = nullptr;
};
