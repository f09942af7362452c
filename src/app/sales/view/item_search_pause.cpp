#include "sales/view/item_search_pause.h"

#include <QTimer>

// The timer is the owner's own child, as the screen's other timers are.
ItemSearchPause::ItemSearchPause(int pauseMs, QObject *owner) : QObject(owner), m_timer(new QTimer(owner))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(pauseMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Taken first: the search may start the next pause.
        std::function<void()> search = std::move(m_search);
        m_search = nullptr;
        if (search)
            search();
    });
}

void ItemSearchPause::restart(std::function<void()> search)
{
    m_search = std::move(search);
    m_timer->start();
}

void ItemSearchPause::stop()
{
    m_timer->stop();
    m_search = nullptr;
}

bool ItemSearchPause::isPending() const
{
    return m_timer->isActive();
}
