#include "core/navigation/navigator.h"

#include "core/navigation/screen_factory.h"

#include <QTimer>

namespace {
const char *const kUnmounted = "_brivanaUnmounted";
}

Navigator::Navigator(QWidget *parent) : QStackedWidget(parent) {}

void Navigator::push(QWidget *page)
{
    if (!page)
        return;
    setCurrentIndex(addWidget(page));
    page->setFocus();
    Q_EMIT pageChanged(page);
}

void Navigator::replaceCurrent(QWidget *page)
{
    if (!page)
        return;
    QWidget *old = currentPage();
    push(page);
    if (old && old != page)
        discard(old, Deletion::AfterNextPaint);
}

void Navigator::replaceAll(QWidget *page)
{
    if (!page)
        return;
    const QList<QWidget *> old = pages();
    push(page);
    for (QWidget *w : old)
        if (w != page)
            discard(w);
}

QWidget *Navigator::pushNamed(const QString &screenClass, const QVariantList &arguments)
{
    QWidget *page = ScreenFactory::create(screenClass, arguments);
    page->setProperty("routeArguments", arguments);
    push(page);
    return page;
}

QString Navigator::routeName(const QWidget *page)
{
    return page ? page->property("screenClass").toString() : QString();
}

QVariantList Navigator::routeArguments(const QWidget *page)
{
    return page ? page->property("routeArguments").toList() : QVariantList();
}

void Navigator::pop()
{
    if (count() <= 1)
        return;
    QWidget *old = currentPage();
    discard(old);
    setCurrentIndex(count() - 1);
    Q_EMIT pageChanged(currentPage());
}

QWidget *Navigator::currentPage() const
{
    return count() ? widget(count() - 1) : nullptr;
}

QList<QWidget *> Navigator::pages() const
{
    QList<QWidget *> list;
    for (int i = 0; i < count(); ++i)
        list << widget(i);
    return list;
}

void Navigator::discard(QWidget *page, Deletion when)
{
    // Unmounted and hidden at once: replies still in flight see it gone.
    page->setProperty(kUnmounted, true);
    removeWidget(page);
    page->hide();
    if (when == Deletion::NextTurn) {
        page->deleteLater();
        return;
    }
    // A replaced screen is deleted once the page that took its place has been
    // drawn: tearing down a billing screen takes as long as drawing the next
    // one, and the cashier need not wait for it. It stays a child of the
    // stack until then, so it never outlives the window.
    QTimer::singleShot(0, page, [page] { page->deleteLater(); });
}
