/*
 * Draws the bell's card from the session's shared notification values and writes changes back to
 * them. rebuild() recreates the lines from those values, and each line's signals lead to opening
 * the order page, opening a draft or deleting one. Deleting and refreshing are coroutines: they
 * wait for a service, store the result in the session that asked, then call rebuild() and emit
 * valuesChanged(). The dialog, its context or the session may end during any wait, so each is held
 * through a QPointer and tested or replaced by a fallback afterwards. Both services are empty
 * until their static setters have been called.
 */
#include "widgets/frame/top_bar_notifications_dialog.h"

#include "core/calculations/number_text.h"
#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/network/api_constants.h"
#include "core/platform/platform_services.h"
#include "core/controllers/top_bar_notifications.h"
#include "core/session/session_context.h"
#include "core/session/session_providers.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/frame/top_bar_icon_button.h"
#include "widgets/network_state.h"
#include "widgets/rounded_frame.h"
#include "widgets/styles.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <stdexcept>

namespace {

// The function-local static is built on first use, so a setter may run at any point of start-up.
// It begins as an empty std::function, which deleteDraft() tests before calling.
TopBarNotificationsDialog::DraftStatusService &draftStatusService()
{
    static TopBarNotificationsDialog::DraftStatusService service;
    return service;
}

TopBarController::NotificationService &notificationService()
{
    static TopBarController::NotificationService service;
    return service;
}

const QColor kGrey(AppColors::grey);

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(Styles::cssColor(QColor(0xE0, 0xE0, 0xE0))));
    return line;
}

// Walks up from the context itself to the nearest enclosing Navigator. A null context skips the
// loop and gets the global navigator, which may itself be null, so callers test the result.
Navigator *navigatorFor(QWidget *context)
{
    for (QWidget *w = context; w; w = w->parentWidget())
        if (auto *nav = qobject_cast<Navigator *>(w))
            return nav;
    return GlobalKeyService::navigator();
}

// The whole number of a count, sent as a number or as its text.
qint64 strictCount(const QJsonObject &reply, const QString &key)
{
    const std::optional<qint64> value = NumberText::toWhole(reply.value(key));
    if (!value)
        throw std::invalid_argument(("\"" + key + "\" is not a whole number: "
                                     + NumberText::textOf(reply.value(key)))
                                        .toStdString());
    return *value;
}

} // namespace

void TopBarNotificationsDialog::setDraftStatusService(DraftStatusService service)
{
    draftStatusService() = std::move(service);
}

void TopBarNotificationsDialog::setNotificationService(TopBarController::NotificationService service)
{
    notificationService() = std::move(service);
}

// Without withClose no button is made and closeButton() stays null, as for the order line. Code
// that uses closeButton() must therefore keep to draft lines.
NotificationLine::NotificationLine(const QString &text, bool withClose, QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 6, 2, 6);
    row->setSpacing(4);
    m_label = new QLabel(text, this);
    m_label->setTextFormat(Qt::PlainText); // invoice numbers come from the server as they are
    m_label->setWordWrap(true);
    TextStyle{Qt::black, 13, 400}.applyTo(m_label);
    // The stretch gives the text all spare width, which keeps the close button at the right edge
    // while long text wraps.
    row->addWidget(m_label, 1);
    if (withClose) {
        m_close = new TopBarIconButton(AppIcons::Kind::Close, kGrey, 16, this);
        m_close->setToolTip(QStringLiteral("Delete"));
        // The button handles its own mouse clicks, so pressing it emits closeRequested() without
        // also activating the line.
        connect(m_close, &QToolButton::clicked, this, &NotificationLine::closeRequested);
        row->addWidget(m_close, 0, Qt::AlignVCenter);
    }
}

QString NotificationLine::text() const
{
    return m_label->text();
}

// Activation waits for the release and requires it to fall inside the line, so a press can be
// cancelled by dragging away before letting go.
void NotificationLine::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT activated();
}

void NotificationLine::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Auto-repeat is excluded so that holding the key down activates the line once instead of
    // opening the same target repeatedly.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !event->isAutoRepeat()) {
        event->accept();
        Q_EMIT activated();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Draws nothing without focus. With focus it fills a rounded rectangle, inset by 1 px, at alpha 90
// of 255 (about 35%), and the child label is painted on top of it.
void NotificationLine::paintEvent(QPaintEvent *)
{
    if (!hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor focus(AppColors::focus);
    focus.setAlpha(90);
    p.setPen(Qt::NoPen);
    p.setBrush(focus);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
}

// Losing and gaining focus both schedule a repaint, because paintEvent() decides from hasFocus()
// whether the highlight is there.
void NotificationLine::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void NotificationLine::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// The title row and the empty body are made once and survive every rebuild(). The refresh button
// lives outside the body, so it keeps its focus and state while the lines are replaced.
TopBarNotificationsDialog::TopBarNotificationsDialog(QWidget *context) : OverlayDialog(context)
{
    setObjectName(QStringLiteral("topBarNotificationsDialog"));
    setWindowTitle(QStringLiteral("Notifications"));
    auto *card = new RoundedFrame;
    card->setObjectName(QStringLiteral("notificationsCard"));
    card->setFill(Qt::white);
    card->setRadius(6);
    card->setElevation(6);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(0);

    auto *titleRow = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Notifications"), card);
    TextStyle{Qt::black, 16, 700}.applyTo(title);
    titleRow->addWidget(title, 1);
    m_refresh = new TopBarIconButton(AppIcons::Kind::Refresh, Qt::black, 20, card);
    m_refresh->setObjectName(QStringLiteral("notificationsRefresh"));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        // One refresh at a time; presses meanwhile are ignored.
        if (!m_refreshing)
            fireAndForget(_refreshNotifications(), QStringLiteral("notifications refresh"));
    });
    titleRow->addWidget(m_refresh);
    column->addLayout(titleRow);
    column->addSpacing(8);

    m_body = new QWidget(card);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    column->addWidget(m_body);
    column->addWidget(divider(card));

    // The card must be set before rebuild(), which ends in layoutCard(), and that returns early
    // while there is no card to measure.
    setCard(card);
    rebuild();
}

// An "environment" header of exactly "prod" gives isProd=true, and any other value or a missing
// header gives isProd=false. The store is the session's current one at the moment of the call.
QString TopBarNotificationsDialog::orderListUrl()
{
    const bool isProd = ApiConstants::prodDBHeaders().value(QStringLiteral("environment")) == QLatin1String("prod");
    return ApiConstants::onlineURL() + QStringLiteral("filter_orders/?isProd=")
           + (isProd ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral("&storeID=")
           + SessionContext::currentStoreID;
}

QJsonArray TopBarNotificationsDialog::shownDrafts()
{
    // The role filters what is shown and leaves the shared list untouched. rebuild() counts these
    // filtered drafts, so a role without purchases sees "No new notifications" when there are no
    // orders, even if drafts are stored.
    if (!UIComponentEntitlementController::getUIControlForRole(QStringLiteral("purchase")))
        return {};
    return TopBarNotifications::session().purchaseDrafts;
}

void TopBarNotificationsDialog::rebuild()
{
    // Where the focus was, so it can come back to the same draft (or the line now in its place).
    QString focusedKey;
    int focusedIndex = -1;
    bool focusOnClose = false;
    bool focusInBody = false;
    // The focus must be read before the old lines are hidden, since hiding a focused widget moves
    // the focus elsewhere. The test covers a line and its children, so focus on a close button
    // also counts.
    if (QWidget *f = QApplication::focusWidget(); f && m_body->isAncestorOf(f)) {
        focusInBody = true;
        for (int i = 0; i < m_draftLines.size(); ++i)
            if (m_draftLines[i] == f || m_draftLines[i]->isAncestorOf(f)) {
                focusedKey = m_draftLines[i]->key();
                focusedIndex = i;
                focusOnClose = m_draftLines[i]->closeButton() == f;
            }
    }

    // Takes the items out of the layout until none is left. The widgets are hidden at once but
    // deleted later, because one of them may still be handling the event that led here. The layout
    // item is not a QObject and is deleted directly.
    while (QLayoutItem *item = m_bodyLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // These pointers would otherwise refer to widgets already due for deletion, and
    // focusFirstLine() and the accessors read them.
    m_empty = nullptr;
    m_orderLine = nullptr;
    m_draftLines.clear();

    const TopBarNotifications &values = TopBarNotifications::session();
    // Both delivery counts are merged into one line: 2 and 3 show as "Filter Orders  5". With no
    // orders but some drafts, neither branch runs and the draft list stands alone.
    const qint64 orders = values.deliveryInCount + values.deliveryByCount;
    const QJsonArray drafts = shownDrafts();
    if (orders + drafts.size() == 0) {
        m_empty = new QLabel(QStringLiteral("No new notifications"), m_body);
        m_empty->setObjectName(QStringLiteral("noNotifications"));
        m_empty->setContentsMargins(0, 6, 0, 6);
        TextStyle{Qt::black, 13, 400}.applyTo(m_empty);
        m_bodyLayout->addWidget(m_empty);
    } else if (orders > 0) {
        m_orderLine = new NotificationLine(QStringLiteral("Filter Orders  ") + QString::number(orders), false, m_body);
        m_orderLine->setObjectName(QStringLiteral("filterOrdersLine"));
        connect(m_orderLine, &NotificationLine::activated, this, &TopBarNotificationsDialog::openOrderList);
        m_bodyLayout->addWidget(m_orderLine);
        m_bodyLayout->addWidget(divider(m_body));
    }

    // Tab order is chained by hand as the lines appear: refresh, order line if there is one, then
    // each draft followed by its close button. "previous" is the last link so far.
    QWidget *previous = m_orderLine ? static_cast<QWidget *>(m_orderLine) : m_refresh;
    setTabOrder(m_refresh, previous);
    if (!drafts.isEmpty()) {
        auto *scroll = new QScrollArea(m_body);
        scroll->setObjectName(QStringLiteral("draftList"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        // Keeps the scroll area itself out of the Tab chain, so that Tab goes from one line to the
        // next.
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The list is 200 px high whatever the number of drafts, and longer lists scroll inside
        // it. This leaves room for the title and the order line within the card's 300 px limit.
        scroll->setFixedHeight(kListHeight);
        auto *list = new QWidget;
        list->setObjectName(QStringLiteral("draftLines"));
        list->setStyleSheet(QStringLiteral("#draftLines { background: white; }"));
        scroll->viewport()->setStyleSheet(QStringLiteral("background: white;"));
        // In the dialog before the lines join its Tab chain.
        scroll->setWidget(list);
        auto *lines = new QVBoxLayout(list);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(0);
        for (int i = 0; i < drafts.size(); ++i) {
            const QJsonObject draft = drafts.at(i).toObject();
            const QString draftID = draft.value(QStringLiteral("draftID")).toString();
            const QString invoiceNo = draft.value(QStringLiteral("invoiceNo")).toString();
            if (i > 0)
                lines->addWidget(divider(list));
            auto *line = new NotificationLine(QStringLiteral("Your purchase draft of invoiceNo. ") + invoiceNo
                                                  + QStringLiteral(" is ready for review"),
                                              true, list);
            // The key lets the next rebuild() recognise the same draft again after its line has
            // been recreated or has moved.
            line->setKey(draftID);
            // The ID is captured by value, so the handler does not depend on the line's index or
            // on the shared list, which may have changed by the time of the click.
            connect(line, &NotificationLine::activated, this,
                    [this, draftID] { fireAndForget(openDraft(draftID), QStringLiteral("open purchase draft")); });
            connect(line, &NotificationLine::closeRequested, this, [this, draftID, invoiceNo] {
                fireAndForget(deleteDraft(draftID, invoiceNo), QStringLiteral("delete purchase draft"));
            });
            lines->addWidget(line);
            setTabOrder(previous, line);
            setTabOrder(line, line->closeButton());
            previous = line->closeButton();
            m_draftLines << line;
        }
        lines->addStretch(1);
        m_bodyLayout->addWidget(scroll);
    }
    layoutCard();
    // Lines added to a shown card appear on the next turn of the loop; measure again then.
    QTimer::singleShot(0, this, &TopBarNotificationsDialog::layoutCard);

    // Focus outside the body, for example on the refresh button, was not disturbed and is left
    // where it is.
    if (!focusInBody)
        return;
    NotificationLine *target = nullptr;
    for (NotificationLine *line : std::as_const(m_draftLines))
        if (line->key() == focusedKey)
            target = line;
    // The focused draft is gone, so the line now at its index takes over, or the last one. Of
    // three drafts, deleting index 1 focuses the former third, now at 1; deleting index 2 gives
    // min(2, 1) = 1. The focus then goes to the line and not to its close button, so a repeated
    // key press does not ask to delete the next draft.
    if (!target && focusedIndex >= 0 && !m_draftLines.isEmpty())
        target = m_draftLines.at(qMin(focusedIndex, m_draftLines.size() - 1)), focusOnClose = false;
    if (target)
        (focusOnClose ? static_cast<QWidget *>(target->closeButton()) : target)->setFocus(Qt::OtherFocusReason);
    else if (m_orderLine)
        m_orderLine->setFocus(Qt::OtherFocusReason);
    else
        m_refresh->setFocus(Qt::OtherFocusReason);
}

// The width is 90% of the area up to 300 px: an area 320 px wide gives 288, one 1000 px wide gives
// 300. The height follows from that width, because wrapped text needs more lines on a narrow card.
void TopBarNotificationsDialog::layoutCard()
{
    QWidget *c = card();
    if (!c)
        return;
    const QSizeF area = areaSize();
    const int w = qMin(kMaxSide, qMax(1, qRound(area.width() * 0.9)));
    // Drops the layout's cached sizes, so that the height is measured from the lines as they are
    // now.
    if (c->layout())
        c->layout()->invalidate();
    // A layout without height-for-width items answers -1, and the size hint is used instead.
    const int needed = c->layout() ? c->layout()->heightForWidth(w) : -1;
    const int h = qMin(kMaxSide, needed > 0 ? needed : c->sizeHint().height());
    c->setFixedSize(w, qMax(1, h));
    // 5% of the window below the top and 5% from the right edge.
    c->move(qRound(width() - 0.05 * area.width()) - w, qRound(0.05 * area.height()));
}

void TopBarNotificationsDialog::showEvent(QShowEvent *event)
{
    OverlayDialog::showEvent(event);
    focusFirstLine();
}

// Picks the first thing to act on: the order line, else the first draft, else the refresh button,
// so the keyboard works as soon as the dialog appears.
void TopBarNotificationsDialog::focusFirstLine()
{
    if (m_orderLine)
        m_orderLine->setFocus(Qt::OtherFocusReason);
    else if (!m_draftLines.isEmpty())
        m_draftLines.first()->setFocus(Qt::OtherFocusReason);
    else
        m_refresh->setFocus(Qt::OtherFocusReason);
}

// Decided at each call, because the dialog may have been closed while a coroutine was waiting. A
// message placed on a hidden dialog would not be seen.
QWidget *TopBarNotificationsDialog::messageContext()
{
    if (isVisible())
        return this;
    return context();
}

void TopBarNotificationsDialog::openOrderList()
{
    const QUrl url(orderListUrl());
    if (UrlLauncher *urls = PlatformServices::urls())
        urls->openUrl(url);
    else
        Logger::writeLog(QStringLiteral("No URL launcher to open ") + url.toString());
}

QCoro::Task<void> TopBarNotificationsDialog::openDraft(QString draftID)
{
    // The dialog closes first; from here on only the bar's context is used.
    const QPointer<QWidget> context(this->context());
    done(QDialog::Accepted);
    const bool online = co_await stateOfNetwork();
    if (!online) {
        showWarningFlashBar(context, QStringLiteral("Go Online to use this feature."));
        co_return;
    }
    // The context may have been destroyed during the network check. The QPointer is then null and
    // navigatorFor() goes straight to the global navigator.
    Navigator *navigator = navigatorFor(context);
    if (!navigator) {
        Logger::writeLog(QStringLiteral("No navigator to open purchase draft ") + draftID);
        co_return;
    }
    navigator->pushNamed(QStringLiteral("PurchaseInvoiceMainView"), {draftID});
}

// The strings are taken by value because a coroutine keeps its parameters across each co_await,
// while a reference could outlive the caller's string.
QCoro::Task<void> TopBarNotificationsDialog::deleteDraft(QString draftID, QString invoiceNo)
{
    QPointer<TopBarNotificationsDialog> self(this);
    const bool confirmed = co_await WarningDialog::show(this, QStringLiteral("Delete Draft"),
                                                        QStringLiteral("Are you sure you want to delete this draft?"),
                                                        QStringLiteral("Delete"));
    // The dialog can be destroyed while the question is open, so members and "this" may be used
    // again after this test and no further than the next wait.
    if (!confirmed || !self)
        co_return;
    // The local copy lives in the coroutine's frame, so replacing the service during the call does
    // not destroy the function being run.
    const DraftStatusService service = draftStatusService();
    if (!service) {
        showWarningFlashBar(self->messageContext(), QStringLiteral("Failed to delete draft. Please try again."));
        co_return;
    }
    // The list of the session that asked: a later one's is not touched.
    const QPointer<TopBarNotifications> session = TopBarNotifications::current();
    const std::optional<QJsonDocument> reply = co_await service(draftID, invoiceNo, this, QStringLiteral("aiUpload"));
    QWidget *where = self ? self->messageContext() : nullptr;
    // No reply means failure: the draft stays in the list and the dialog is not rebuilt, so the
    // user can try again.
    if (!reply) {
        showWarningFlashBar(where, QStringLiteral("Failed to delete draft. Please try again."));
        co_return;
    }
    // A periodic fetch may have replaced the list meanwhile: drop the draft wherever it now stands.
    if (session) {
        QJsonArray remaining;
        for (const QJsonValue &draft : std::as_const(session->purchaseDrafts))
            if (draft.toObject().value(QStringLiteral("draftID")).toString() != draftID)
                remaining.append(draft);
        session->purchaseDrafts = remaining;
    }
    // The shared list has been updated by now even if the dialog is gone. Only the redraw and the
    // signal need a living dialog.
    if (!self)
        co_return;
    self->rebuild();
    Q_EMIT self->valuesChanged();
}

QCoro::Task<void> TopBarNotificationsDialog::_refreshNotifications()
{
    QPointer<TopBarNotificationsDialog> self(this);
    const QPointer<QWidget> barContext(context());
    // Set before the first wait. The refresh button's handler reads it, whereas a direct call to
    // this coroutine is not held back by it.
    m_refreshing = true;
    bool ok = false;
    QString error;
    // The values of the session that asked: a reply after its end is dropped.
    const QPointer<TopBarNotifications> session = TopBarNotifications::current();
    try {
        const TopBarController::NotificationService service = notificationService();
        if (!service)
            throw std::runtime_error("no notification service");
        if (session)
            session->asked = true;
        // An empty reply, or a session that ended meanwhile, stores nothing and leaves ok false,
        // so the failure message is shown without an exception.
        const std::optional<QJsonObject> reply = co_await service();
        if (reply && session) {
            TopBarNotifications &values = *session;
            // Stored one by one: a bad count keeps what was stored before it.
            values.deliveryInCount = strictCount(*reply, QStringLiteral("count_delivery_in"));
            values.deliveryByCount = strictCount(*reply, QStringLiteral("count_delivery_by"));
            values.purchaseDrafts = reply->value(QStringLiteral("purchase_drafts")).toArray();
            const QJsonValue orderID = reply->value(QStringLiteral("orderID"));
            // A missing or null orderID keeps the last known one. Text and numbers are both stored
            // as text, so the comparison does not depend on how the server sent the ID.
            if (orderID.isString() || orderID.isDouble()) {
                const QString id = NumberText::textOf(orderID);
                if (id != values.lastOnlineOrderID)
                    values.lastOnlineOrderID = id;
            }
            ok = true;
        }
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        Logger::writeLog(QStringLiteral("Error refreshing notifications: ") + error);
    }
    QWidget *where = self ? self->messageContext() : barContext.data();
    if (ok)
        showSuccessFlashBar(where, QStringLiteral("Notifications updated"));
    else
        showWarningFlashBar(where, QStringLiteral("Failed to fetch notifications"));
    if (!self)
        co_return;
    // Reached after success and after a caught error alike, so the refresh button works again in
    // both cases. The rebuild also follows an error, since a count may have been stored before it.
    self->m_refreshing = false;
    self->rebuild();
    Q_EMIT self->valuesChanged();
}
