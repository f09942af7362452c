#pragma once

#include <QImage>
#include <QScrollBar>

// A scroll bar that draws its look once for each state it shows and copies
// it on every later repaint. A tall bar's gradient and lines fill hundreds of
// scan lines, which the raster engine hands to the thread pool on every paint:
// a grid repainted on each keystroke paid for those wake-ups each time.
class CachedScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit CachedScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);
    ~CachedScrollBar() override;

    // How often the look was drawn afresh rather than copied.
    int lookDrawCount() const;

private:
    QStyle *m_cache = nullptr;
};
