/*
 * Creates the timer manager on the first build() only, before buildView(), and disposes it on
 * destruction.
 */
#include "core/views/context_stateful.h"

ContextStateful::ContextStateful(QWidget *parent) : QWidget(parent) {}

ContextStateful::~ContextStateful()
{
    if (m_timerManager)
        m_timerManager->dispose();
}

void ContextStateful::build()
{
    if (!m_timerManager)
        m_timerManager = new TimerManager(this);
    buildView();
}
