/*
 * Moves the cursor to the registered search field after a short wait and keeps a bypass flag
 * raised around that move. Registering, clearing and focusing share one static pointer that turns
 * null when its field is destroyed. A focus request copies the pointer, checks it, raises the flag
 * and checks again when the timer fires. It then asks for the focus and lowers the flag through a
 * second timer. A failed check empties the slot, so a later request needs a new registration
 * first.
 */
#include "shortcuts/services/global_search_focus_service.h"

#include "core/logging/logger.h"
#include "widgets/focus_helper.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>
#include <exception>

namespace {
QPointer<QLineEdit> &registered()
{
    static QPointer<QLineEdit> node;
    return node;
}

void log(const QString &line)
{
    Logger::writeLog(QStringLiteral("GLOBAL_SEARCH_FOCUS: ") + line, true);
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

bool mounted(const QLineEdit *node)
{
    return node->window() && node->window()->isVisible();
}

// "nodeNull=…, canRequest=…, bypass=…" of the kept node.
QString nodeState(const QLineEdit *node)
{
    return QStringLiteral("nodeNull=") + flag(!node) + QStringLiteral(", canRequest=")
           + (node ? flag(FocusHelper::canTakeFocus(node)) : QStringLiteral("null")) + QStringLiteral(", bypass=")
           + flag(GlobalSearchFocusService::focusBypassActive);
}

// Empties the slot only while it still holds the given node, so a field registered during the wait
// is kept when the older one turns out unusable.
void forget(const QPointer<QLineEdit> &node)
{
    if (registered() == node)
        registered() = nullptr;
}
} // namespace

void GlobalSearchFocusService::setSearchFocusNode(QLineEdit *node)
{
    registered() = node;
    Logger::writeLog(QStringLiteral("GLOBAL_SEARCH_FOCUS: Search focus node set"));
}

void GlobalSearchFocusService::clear(QLineEdit *node)
{
    log(QStringLiteral("clear() called"));
    if (node && registered() == node)
        registered() = nullptr;
    focusBypassActive = false;
}

QLineEdit *GlobalSearchFocusService::searchFocusNode()
{
    return registered().data();
}

// The null test comes first because mounted() dereferences the node.
bool GlobalSearchFocusService::_isUsableFocusNode(const QLineEdit *node)
{
    return node && mounted(node) && FocusHelper::canTakeFocus(node);
}

void GlobalSearchFocusService::focusOnSearchBar()
{
    // A copy, so the sequence stays with the field it began with even if another one registers
    // during the wait.
    const QPointer<QLineEdit> node = registered();
    log(QStringLiteral("focusOnSearchBar called - ") + nodeState(node));
    if (!_isUsableFocusNode(node)) {
        log(QStringLiteral("ABORTING - Invalid focus node - null: ") + flag(!node) + QStringLiteral(", mounted: ")
            + (node ? flag(mounted(node)) : QStringLiteral("null")) + QStringLiteral(", canRequest: ")
            + (node ? flag(FocusHelper::canTakeFocus(node)) : QStringLiteral("null")));
        forget(node);
        return;
    }
    log(QStringLiteral("Starting focus bypass sequence with 200ms delay"));
    focusBypassActive = true;
    // Timed on the application, not the field: a field gone meanwhile must still end the bypass.
    QTimer::singleShot(kFocusDelayMs, QCoreApplication::instance(), [node] {
        log(QStringLiteral("After delay - ") + nodeState(node));
        // The field may have been destroyed or hidden during the wait, so the first check no
        // longer counts.
        if (!_isUsableFocusNode(node)) {
            log(QStringLiteral("Focus node INVALID after delay - this is the problem!"));
            forget(node);
            focusBypassActive = false;
            return;
        }
        try {
            log(QStringLiteral("Focusing on search bar (bypass active)"));
            FocusHelper::requestFocusSafely(node);
            // The hold starts after the request, so a single sequence keeps the flag up for about
            // 200 + 100 = 300 ms.
            QTimer::singleShot(kBypassHoldMs, QCoreApplication::instance(), [] {
                focusBypassActive = false;
                log(QStringLiteral("Bypass disabled, focus block restored"));
            });
        } catch (const std::exception &error) {
            log(QStringLiteral("Error requesting focus: ") + QString::fromUtf8(error.what()));
            forget(node);
            focusBypassActive = false;
        }
    });
}
