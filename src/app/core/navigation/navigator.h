#pragma once

#include <QPointer>
#include <QStackedWidget>
#include <QVariantList>
#include <QWidget>

// The page stack of the main window. Pages are owned by the navigator and
// deleted (later) when removed, so a QPointer to a removed page goes null.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);

    void push(QWidget *page);
    // Replaces the current page (the old one is removed; back does not return
    // to it). The old page is hidden and unmounted at once and deleted after
    // the new one has been drawn.
    void replaceCurrent(QWidget *page);
    // Removes every page and shows this one.
    void replaceAll(QWidget *page);
    void pop();
    // Whether there is a page under the current one to go back to.
    bool canPop() const { return count() > 1; }

    // Pushes the screen registered under the name (ScreenFactory); the
    // arguments stay on the page as its route arguments.
    QWidget *pushNamed(const QString &screenClass, const QVariantList &arguments = {});
    // A page's route: the name the screen factory gave it, the arguments it was pushed with.
    static QString routeName(const QWidget *page);
    static QVariantList routeArguments(const QWidget *page);

    QWidget *currentPage() const;
    int depth() const { return count(); }
    QList<QWidget *> pages() const;

Q_SIGNALS:
    void pageChanged(QWidget *page);

private:
    enum class Deletion { NextTurn, AfterNextPaint };
    void discard(QWidget *page, Deletion when = Deletion::NextTurn);
};
