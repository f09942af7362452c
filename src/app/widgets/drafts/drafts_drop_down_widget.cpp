/*
 * Draws a small button that opens a list of drafts in a layer beneath it and lets the user pick or
 * delete one. The list is reached only through the callbacks m_count, m_info and m_prepareDelete,
 * so this code does not know the record type. Opening builds a new panel from the current list,
 * and closing discards it together with the row pointers kept for it. Picking closes the panel and
 * hands the position to the screen; deleting closes it too, then runs a coroutine that confirms,
 * calls the screen's delete and removes the record. m_isOpen is the shared state that the arrow,
 * the Escape filter and refreshList() follow.
 */
#include "widgets/drafts/drafts_drop_down_widget.h"

#include "core/logging/logger.h"
#include "core/utils/dialog_await.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/rounding.h"
#include "core/views/flash_bar.h"
#include "widgets/dialogs/warning_dialog.h"
#include "widgets/dropdowns/dropdown_layer.h"
#include "widgets/styles.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

namespace {
const QColor kBrown(AppColors::brown);
const QColor kGrey(0xFF7F7F7F);
const QColor kGrey600(0xFF757575);
const QColor kGrey700(0xFF616161);
const QColor kDivider(0xFFE0E0E0);

// Returns a square label of at least one pixel a side. The pixmap is rendered for the parent's
// device pixel ratio at this moment, or for 1.0 without a parent.
QLabel *iconLabel(AppIcons::Kind kind, double size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    const int side = qMax(1, qRound(size));
    label->setPixmap(AppIcons::pixmap(kind, side, color, parent ? parent->devicePixelRatioF() : 1.0));
    label->setFixedSize(side, side);
    return label;
}

// A draft row: clickable as a whole.
class DraftRow : public QWidget {
public:
    DraftRow(std::function<void()> onClick, QWidget *parent) : QWidget(parent), m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

protected:
    // Accepting the press makes this row the receiver of the matching release; an ignored press
    // would pass to the parent widget and the click would be lost.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The click counts on release and only inside the row, so dragging off it before letting
        // go cancels the choice.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

// One line of text cut with an ellipsis in whatever width it is given.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Cuts the text while painting, so text() keeps the full string and a wider label shows more
    // without being set again.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

// The panel swallows clicks on its background.
class DraftsPanel : public QFrame {
public:
    using QFrame::QFrame;

protected:
    // An ignored press would travel on to the parent widget instead of ending here.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
};
} // namespace

// The public template constructors delegate to this one and set m_count, m_info and
// m_prepareDelete only after it returns. Nothing in this body may therefore read the drafts:
// draftCount() would still answer 0 and m_info would be empty.
DraftsDropDownWidget::DraftsDropDownWidget(const QString &label, std::function<void(int)> onDraftSelected,
                                           double height, double width, AppIcons::Kind icon,
                                           std::function<void()> onRefresh, QWidget *parent)
    : QWidget(parent),
      m_label(label),
      m_onDraftSelected(std::move(onDraftSelected)),
      m_height(height),
      m_width(width),
      m_icon(icon),
      m_onRefresh(std::move(onRefresh))
{
    setObjectName(QStringLiteral("draftsDropDown"));
    setCursor(Qt::PointingHandCursor);
    const double W = m_width;
    const double H = m_height;
    // A 1600 by 1000 window gives a button of 192 by 30.
    setFixedSize(qRound(0.12 * W), qRound(0.03 * H));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(qRound(0.002 * W), qRound(0.001 * H), qRound(0.002 * W), qRound(0.001 * H));
    row->setSpacing(0);
    row->addWidget(iconLabel(m_icon, 0.005 * (W + H), kBrown, this));
    row->addSpacing(qRound(0.005 * W));
    m_labelWidget = new QLabel(this);
    m_labelWidget->setObjectName(QStringLiteral("draftsLabel"));
    const TextStyle body = Styles::getBodyStyle(W, H, kBrown);
    body.applyTo(m_labelWidget);
    m_labelWidget->setText(m_label);
    m_labelWidget->setMinimumWidth(0);
    // With its size hint ignored, a long label cannot push the refresh button and the arrow out of
    // the fixed width; it just takes what is left.
    m_labelWidget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_labelWidget, 1);
    if (m_onRefresh) {
        row->addSpacing(qRound(0.003 * W));
        // The tool button handles left presses itself, so they do not reach mousePressEvent() and
        // toggle the panel. m_refresh stays null when no refresh callback was given.
        m_refresh = new QToolButton(this);
        m_refresh->setObjectName(QStringLiteral("draftsRefresh"));
        m_refresh->setAutoRaise(true);
        m_refresh->setCursor(Qt::PointingHandCursor);
        m_refresh->setFocusPolicy(Qt::NoFocus);
        const int side = qMax(1, qRound(0.006 * (W + H)));
        m_refresh->setIcon(AppIcons::icon(AppIcons::Kind::Refresh, kBrown));
        m_refresh->setIconSize(QSize(side, side));
        m_refresh->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
        // Reloads without opening or closing the panel.
        connect(m_refresh, &QToolButton::clicked, this, [this] {
            if (m_onRefresh)
                m_onRefresh();
        });
        row->addWidget(m_refresh);
    }
    m_arrow = new QLabel(this);
    m_arrow->setObjectName(QStringLiteral("draftsArrow"));
    row->addWidget(m_arrow);
    updateArrow();
}

// m_layer is a QPointer, so a layer that has already been destroyed reads as null and is not
// deleted twice.
DraftsDropDownWidget::~DraftsDropDownWidget()
{
    if (m_layer)
        delete m_layer.data();
}

QWidget *DraftsDropDownWidget::panel() const
{
    return m_layer ? m_layer->panel() : nullptr;
}

// Shows the state of m_isOpen, so it has to be called after each change of that flag.
void DraftsDropDownWidget::updateArrow()
{
    const int side = qMax(1, qRound(0.01 * (m_width + m_height)));
    m_arrow->setPixmap(AppIcons::pixmap(m_isOpen ? AppIcons::Kind::ChevronUp : AppIcons::Kind::ChevronDown,
                                        side, kBrown, devicePixelRatioF()));
    // Makes the direction readable from outside, since a pixmap cannot be asked which way it
    // points.
    m_arrow->setProperty("pointsUp", m_isOpen);
}

// The layout is activated first because the label's width could otherwise still belong to the
// previous size.
void DraftsDropDownWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The label is cut with an ellipsis in the room that is left.
    if (layout())
        layout()->activate();
    const QFontMetrics fm(m_labelWidget->font());
    // Starts from the full m_label, not from the text on display, so a label that was cut grows
    // back when there is more room.
    m_labelWidget->setText(fm.elidedText(m_label, Qt::ElideRight, qMax(0, m_labelWidget->width())));
}

void DraftsDropDownWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kBrown, 1));
    p.setBrush(Qt::NoBrush);
    // A one pixel pen is centred on its path, so the half pixel inset keeps the whole stroke
    // inside: at a width of 192 the path runs from 0.5 to 191.5 and the stroke covers 0 to 192.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
}

void DraftsDropDownWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    toggle();
}

// The flag is flipped first to choose the branch; both branches set it again themselves because
// they are also called directly.
void DraftsDropDownWidget::toggle()
{
    m_isOpen = !m_isOpen;
    updateArrow();
    if (m_isOpen)
        showOverlay();
    else
        removeOverlay();
}

// Serves for opening and for redrawing: a layer that is already there is replaced by one built
// from the current list. The old one is destroyed at once, unlike in removeOverlay(), so this must
// not be called from a handler of that panel's own widgets.
void DraftsDropDownWidget::showOverlay()
{
    if (m_layer)
        delete m_layer.data();
    m_isOpen = true;
    updateArrow();
    QWidget *panel = buildPanel();
    const int gap = qRound(0.004 * height());
    m_layer = new DropdownLayer(this, panel, DropdownLayer::belowRight(gap), /*barrier=*/true);
    connect(m_layer.data(), &DropdownLayer::outsideClicked, this, &DraftsDropDownWidget::removeOverlay);
    // The keys stay with the field that had them: Escape is watched for wherever it goes.
    qApp->removeEventFilter(this);
    // On the application object the filter sees key presses whichever widget has the focus.
    // removeOverlay() takes it off again, so it is installed only while the list is open.
    qApp->installEventFilter(this);
}

bool DraftsDropDownWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The event type and isWidgetType() are checked before the casts that depend on them.
    // Comparing windows lets an Escape typed in another window through.
    if (m_isOpen && event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && static_cast<QWidget *>(watched)->window() == window()) {
        removeOverlay();
        // Swallowing the key keeps the same Escape from also acting on the focused widget or on a
        // dialog around it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Can be called with no panel open; it then just resets the state again.
void DraftsDropDownWidget::removeOverlay()
{
    if (m_layer) {
        m_layer->hide();
        // Deletion is deferred because this runs inside handlers of the layer's own widgets, such
        // as a row's release event or outsideClicked. Hiding it first makes it vanish at once.
        m_layer->deleteLater();
    }
    // Cleared now rather than when the layer dies, so that reopening before the deferred deletion
    // starts afresh. The row and button pointers go too, as they belong to the discarded panel.
    m_layer = nullptr;
    m_rows.clear();
    m_deleteButtons.clear();
    m_noDrafts = nullptr;
    m_isOpen = false;
    qApp->removeEventFilter(this);
    updateArrow();
}

// A closed panel needs nothing, because the next opening reads the list anew.
void DraftsDropDownWidget::refreshList()
{
    if (m_isOpen)
        showOverlay();
}

// Returns a panel without a parent, which showOverlay() hands to the layer, and refills m_rows,
// m_deleteButtons and m_noDrafts for it. The width is fixed; the height follows the content within
// limits.
QWidget *DraftsDropDownWidget::buildPanel()
{
    const double W = m_width;
    const double H = m_height;
    m_rows.clear();
    m_deleteButtons.clear();
    m_noDrafts = nullptr;

    auto *panel = new DraftsPanel;
    panel->setObjectName(QStringLiteral("draftsPanel"));
    panel->setStyleSheet(QStringLiteral("#draftsPanel { background: white; border: 1.5px solid %1; border-radius: 5px; }")
                             .arg(Styles::cssColor(kBrown)));
    auto *shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 60));
    panel->setGraphicsEffect(shadow);
    auto *outer = new QVBoxLayout(panel);
    outer->setContentsMargins(3, 3, 3, 3);

    const int count = draftCount();
    const int panelWidth = qRound(0.2 * W);
    // For a height of 1000 a list with rows is between 100 and 400 high, while an empty one may be
    // as low as 40.
    const int minHeight = qRound((count > 0 ? 0.1 : 0.04) * H);
    const int maxHeight = qRound(0.4 * H);

    if (count == 0) {
        m_noDrafts = new QLabel(QStringLiteral("No Drafts"), panel);
        m_noDrafts->setObjectName(QStringLiteral("noDrafts"));
        m_noDrafts->setAlignment(Qt::AlignCenter);
        TextStyle{kGrey, 0, 400}.applyTo(m_noDrafts);
        m_noDrafts->setContentsMargins(qRound(0.01 * W), qRound(0.01 * H), qRound(0.01 * W), qRound(0.01 * H));
        m_noDrafts->setMinimumSize(qRound(0.05 * W), qRound(0.05 * H));
        outer->addWidget(m_noDrafts);
        const int wanted = qMax(minHeight, m_noDrafts->sizeHint().height() + 4);
        panel->setFixedSize(panelWidth, qMin(wanted, maxHeight));
        return panel;
    }

    auto *scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: white; }"));
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            auto *divider = new QFrame(list);
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: %1;").arg(Styles::cssColor(kDivider)));
            rows->addWidget(divider);
        }
        QWidget *row = buildRow(i);
        row->setParent(list);
        rows->addWidget(row);
        m_rows << row;
    }
    // Keeps a few rows at the top when the minimum height is more than they need.
    rows->addStretch(1);
    scroll->setWidget(list);
    outer->addWidget(scroll);
    // Room for the panel's border and margins around the rows.
    const int wanted = list->sizeHint().height() + 2 * outer->contentsMargins().top() + 4;
    // With 3 pixel margins, rows of 170 ask for 170 + 6 + 4 = 180 and get it at a height of 1000;
    // rows of 900 are held at 400 and scroll. The inner qMax keeps the upper bound from falling
    // below the lower one, which qBound requires.
    panel->setFixedSize(panelWidth, qBound(minHeight, wanted, qMax(minHeight, maxHeight)));
    return panel;
}

// The index must lie within the current list, since m_info reads the record without a range check.
// Parts with nothing to show are left out: a plain string draft has no count, amount or secondary
// text, so its row is just the name.
QWidget *DraftsDropDownWidget::buildRow(int index)
{
    const double W = m_width;
    const double H = m_height;
    const DraftRowInfo info = m_info(index);
    // The row remembers a position, not a record. When the list changes while the panel is open,
    // refreshList() has to rebuild it, or a click would hand back an outdated position.
    auto *row = new DraftRow([this, index] { selectDraft(index); }, nullptr);
    row->setObjectName(QStringLiteral("draftRow%1").arg(index));
    auto *outer = new QHBoxLayout(row);
    outer->setContentsMargins(qRound(0.005 * W), qRound(0.008 * H), qRound(0.005 * W), qRound(0.008 * H));
    outer->setSpacing(0);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    outer->addLayout(column, 1);

    auto *first = new QHBoxLayout;
    first->setSpacing(0);
    first->addWidget(iconLabel(AppIcons::Kind::Person, 0.006 * (W + H), kBrown, row));
    first->addSpacing(qRound(0.003 * W));
    const TextStyle nameStyle{kBrown, 0, 700};
    auto *name = new ElidedLabel(row);
    name->setObjectName(QStringLiteral("draftName"));
    nameStyle.applyTo(name);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setText(info.name);
    // The label may show a shortened name, so the tooltip carries the whole one.
    name->setToolTip(info.name);
    first->addWidget(name, 1);
    if (info.itemCount >= 1) {
        auto *items = new QLabel(QString::number(info.itemCount) + QStringLiteral(" items"), row);
        items->setObjectName(QStringLiteral("draftItems"));
        TextStyle{kGrey600, 0, 400}.applyTo(items);
        first->addWidget(items);
    }
    first->addSpacing(qRound(0.005 * W));
    if (info.amount > 0) {
        auto *amount = new QLabel(QStringLiteral("₹") + Rounding::toFixed(info.amount, 2), row);
        amount->setObjectName(QStringLiteral("draftAmount"));
        nameStyle.applyTo(amount);
        first->addWidget(amount);
    }
    first->addSpacing(qRound(0.003 * W));
    column->addLayout(first);
    column->addSpacing(qRound(0.003 * H));
    if (!info.secondaryText.isEmpty()) {
        auto *second = new QHBoxLayout;
        second->setSpacing(0);
        second->addWidget(iconLabel(AppIcons::Kind::Phone, 0.005 * (W + H), kGrey600, row));
        second->addSpacing(qRound(0.003 * W));
        auto *secondary = new QLabel(info.secondaryText, row);
        secondary->setObjectName(QStringLiteral("draftSecondary"));
        TextStyle{kGrey700, 0, 400}.applyTo(secondary);
        second->addWidget(secondary, 1);
        column->addLayout(second);
    }

    auto *close = new QToolButton(row);
    close->setObjectName(QStringLiteral("draftDelete"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    // Without this, clicking the cross would take the keyboard focus from the field that has it.
    close->setFocusPolicy(Qt::NoFocus);
    close->setIcon(AppIcons::icon(AppIcons::Kind::Close, kBrown));
    close->setIconSize(QSize(16, 16));
    close->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
    connect(close, &QToolButton::clicked, this, [this, index] { deleteDraft(index); });
    outer->addWidget(close, 0, Qt::AlignTop);
    // Rows are built in list order after both lists were cleared, so entry i here belongs to entry
    // i of m_rows.
    m_deleteButtons << close;
    return row;
}

void DraftsDropDownWidget::selectDraft(int index)
{
    qDebug().noquote() << QStringLiteral("Draft item clicked: ") + QString::number(index);
    // The panel closes before the callback runs, so the screen may change or replace the list
    // without leaving outdated rows on display.
    removeOverlay();
    if (m_onDraftSelected)
        m_onDraftSelected(index);
}

// Starts the coroutine without waiting for it, so the click handler returns while the confirmation
// is still open.
void DraftsDropDownWidget::deleteDraft(int index)
{
    qDebug().noquote() << QStringLiteral("Delete button clicked for index: ") + QString::number(index);
    removeOverlay();
    fireAndForget(runDelete(index), QStringLiteral("deleting a draft"));
}

// Confirms, deletes and reports. The record is captured before the first wait, because afterwards
// the index may point at another draft. If the index was out of range there is nothing to run, and
// the coroutine ends after the dialog without a message.
QCoro::Task<void> DraftsDropDownWidget::runDelete(int index)
{
    // The record at that index now; the list may change while we wait.
    const PendingDelete pending = m_prepareDelete ? m_prepareDelete(index) : PendingDelete{};
    // The widget can be destroyed during either wait, so this pointer is checked after each one
    // before a member is used.
    QPointer<DraftsDropDownWidget> self(this);
    auto *dialog = new WarningDialog(m_height, m_width, QStringLiteral("Are you sure you want to delete this draft?"),
                                     QStringLiteral("Delete Draft"), QStringLiteral("Delete"), this);
    QPointer<WarningDialog> guard(dialog);
    m_confirm = dialog;
    const std::optional<int> code = co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
    if (!self)
        co_return;
    m_confirm = nullptr;
    // Cancel, a dismissal and a missing delete function all end here silently; the warning below
    // is for a delete that was tried and failed.
    if (!WarningDialog::answerFor(code).value_or(false) || !pending.run)
        co_return;

    bool deleted = false;
    try {
        deleted = co_await pending.run(this);
    } catch (const std::exception &error) {
        // A failing delete is reported like a refused one.
        Logger::writeLog(QStringLiteral("Error while deleting a draft: ") + QString::fromUtf8(error.what()));
        deleted = false;
    }
    // This comes before the removal as well: the list is only required to outlive the widget, so
    // once the widget is gone it may not be touched.
    if (!self)
        co_return;
    if (deleted) {
        // Looks the record up by equality, not by the old index: if a reload moved it from
        // position 2 to 3, position 3 is removed. It must happen before refreshList(), or a panel
        // reopened in the meantime would be redrawn with the deleted draft.
        if (pending.remove)
            pending.remove();
        refreshList();
        update();
        showSuccessFlashBar(this, QStringLiteral("Draft deleted successfully!"));
    } else {
        showWarningFlashBar(this, QStringLiteral("Failed to delete draft. Please try again."));
    }
}

// Null while the list is closed, since removeOverlay() clears the pointer at once.
DropdownLayer *DraftsDropDownWidget::panelLayer() const
{
    return m_layer;
}

// Null before a confirmation opens and again once runDelete() has its answer or the dialog is
// destroyed.
WarningDialog *DraftsDropDownWidget::confirmDialog() const
{
    return m_confirm;
}
