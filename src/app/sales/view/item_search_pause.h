#pragma once

#include <QObject>
#include <functional>

class QTimer;

// The pause of a billing screen's item search: every key restarts it, and
// once the keys stop for the whole pause the last search given runs, once.
// The screen owns it, so nothing runs after the screen has gone.
class ItemSearchPause : public QObject {
    Q_OBJECT
public:
    ItemSearchPause(int pauseMs, QObject *owner);

    // A key: the pending search is replaced and the pause starts again.
    void restart(std::function<void()> search);
    // Nothing pending any more.
    void stop();
    bool isPending() const;
    QTimer *timer() const { return m_timer; }

private:
    QTimer *m_timer = nullptr;
    std::function<void()> m_search;
};
