#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QScrollArea;
class QScrollBar;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QVariantAnimation;
class QHBoxLayout;

// One tab of the bar: truck icon, a gap of 4 and the text at size 16 on one
// line, cut with an ellipsis. Focusable: Enter or Space selects it.
class ScrollableTab : public QWidget {
    Q_OBJECT
public:
    ScrollableTab(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // The text as it fits in the tab now.
    QString shownText() const;
    QColor labelColor() const;

    static constexpr int kHeight = 46;
    static constexpr int kIconSize = 18;
    static constexpr int kIconGap = 4;
    static constexpr int kTextSize = 16;
    static constexpr int kIndicator = 3;

Q_SIGNALS:
    void activated();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QRectF textRect() const;
    QString m_text;
    bool m_selected = false;
};

// Horizontal strip of tabs, one per supplier, with arrow buttons at its
// ends while the strip can scroll further that way. The arrows follow the
// scroll offset, so they appear only once the strip has been scrolled.
// Each tab is 0.095 × the window width. Left and Right on a focused tab
// select the neighbouring tab.
class ScrollableTabBar : public QWidget {
    Q_OBJECT
public:
    static constexpr double kTabWidthFactor = 0.095;
    static constexpr int kArrowStep = 200;
    static constexpr int kArrowMs = 300;
    static constexpr int kLeadingGap = 8;

    explicit ScrollableTabBar(const QStringList &tabs, QWidget *parent = nullptr);

    QStringList tabs() const { return m_texts; }
    int count() const { return int(m_tabs.size()); }
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);

    // Keeps the pages and the bar in step both ways; the pages must hold one page per tab.
    void bindTo(QStackedWidget *pages);
    void bindTo(QTabWidget *pages);

    bool showLeftArrow() const { return m_showLeft; }
    bool showRightArrow() const { return m_showRight; }
    // The strip's scroll offset.
    QScrollBar *scrollController() const;
    QToolButton *leftArrow() const { return m_left; }
    QToolButton *rightArrow() const { return m_right; }
    ScrollableTab *tabAt(int index) const;
    QScrollArea *strip() const { return m_strip; }
    // Animates the offset by delta (negative: left), stopping at either end.
    void scrollByAnimated(int delta);
    bool isAnimating() const;
    int tabWidth() const;

Q_SIGNALS:
    void currentChanged(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateArrows();
    void updateTabWidths();
    void selectFromKeyboard(int index);

    QStringList m_texts;
    QList<ScrollableTab *> m_tabs;
    int m_current = -1;
    bool m_showLeft = false;
    bool m_showRight = false;
    QToolButton *m_left = nullptr;
    QToolButton *m_right = nullptr;
    QScrollArea *m_strip = nullptr;
    QWidget *m_content = nullptr;
    QVariantAnimation *m_animation = nullptr;
    QPointer<QWidget> m_window;
};
