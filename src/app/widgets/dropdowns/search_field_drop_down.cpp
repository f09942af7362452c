/*
 * Builds a line edit with a completer over a list of names and controls when its list opens.
 * Typing is filtered by the completer itself, while the arrow, entering the field and emptying it
 * go through showSuggestions(). A pick runs through chooseSuggestion() to the subclass's
 * nameChosen(), after which the field gives up the focus.
 */
#include "widgets/dropdowns/search_field_drop_down.h"

#include "core/logging/logger.h"
#include "widgets/app_icons.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>

NameSearchField::NameSearchField(double width, double height, QWidget *parent)
    : QWidget(parent), m_width(width), m_height(height)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("profileSearchField"));
    // The insets are 0.6% of the given size: a width of 500 gives 3 pixels, a height of 50 rounds
    // to 0.
    const int insetX = qRound(0.006 * m_width);
    const int insetY = qRound(0.006 * m_height);
    m_field->setTextMargins(insetX, insetY, insetX, insetY);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid black; border-radius: 4px; background: white; }"));
    QAction *arrow = m_field->addAction(AppIcons::icon(AppIcons::Kind::ArrowDropDown, Qt::black),
                                        QLineEdit::TrailingPosition);
    connect(arrow, &QAction::triggered, this, [this] {
        // eventFilter() does not react to this focus reason, so the list is opened only by the
        // call below.
        m_field->setFocus(Qt::OtherFocusReason);
        showSuggestions();
    });
    column->addWidget(m_field);

    m_names = new QStringListModel(this);
    m_completer = new QCompleter(m_names, this);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setFilterMode(Qt::MatchContains);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    // The names may come in any order; the completer must not assume a sorted list when it
    // searches.
    m_completer->setModelSorting(QCompleter::UnsortedModel);
    m_completer->setMaxVisibleItems(6);
    auto *popup = new QListView;
    popup->setUniformItemSizes(true);
    popup->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The item's 8px padding above and below is part of the row: a height of 300 gives a row of
    // 33, so min-height is 17. Small fields stop at 16, which is padding alone.
    const int rowHeight = qMax(16, qRound(0.11 * m_height));
    popup->setStyleSheet(QStringLiteral("QListView { background: transparent; }"
                                        "QListView::item { padding: 8px; min-height: %1px; }")
                             .arg(qMax(0, rowHeight - 16)));
    m_completer->setPopup(popup);
    m_field->setCompleter(m_completer);
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this,
            &NameSearchField::chooseSuggestion);
    // textEdited reports the user's edits only, so setText() from code does not open the list.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        // The completer narrows the list itself; an emptied field offers all again.
        if (text.isEmpty())
            showSuggestions();
    });
    m_field->installEventFilter(this);
}

void NameSearchField::setNames(const QStringList &names)
{
    m_names->setStringList(names);
}

QStringList NameSearchField::names() const
{
    return m_names->stringList();
}

// Repeats the completer's rule, a match anywhere regardless of case, so both must change together:
// "an" offers "Anna" and "Joanna".
QStringList NameSearchField::offeredNames() const
{
    const QString text = m_field->text();
    QStringList offered;
    for (const QString &name : m_names->stringList())
        if (text.isEmpty() || name.contains(text, Qt::CaseInsensitive))
            offered << name;
    return offered;
}

void NameSearchField::showSuggestions()
{
    // Opening by arrow or focus involves no typing, so the completer has to be given the present
    // text first.
    m_completer->setCompletionPrefix(m_field->text());
    m_completer->complete();
}

void NameSearchField::chooseSuggestion(const QString &name)
{
    Logger::writeLog(QStringLiteral("The suggestion item is "));
    Logger::writeLog(name);
    // nameChosen() runs the owner's code, which may delete this widget; no member is touched
    // afterwards unless it still exists.
    QPointer<NameSearchField> self(this);
    nameChosen(name);
    if (!self)
        return;
    // The completer hands the focus back to the field as its list closes; take it away after that.
    QPointer<QLineEdit> field(m_field);
    QTimer::singleShot(0, m_field, [field] {
        if (field)
            field->clearFocus();
    });
}

bool NameSearchField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Entering the field offers the profiles; the completer's own list closing does not.
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            QTimer::singleShot(0, this, [this] {
                // Checked when the timer fires, since the focus may have moved on or the list may
                // have opened in the meantime.
                if (m_field->hasFocus() && !m_completer->popup()->isVisible())
                    showSuggestions();
            });
    }
    // The filter only observes; the field still receives its focus event.
    return QWidget::eventFilter(watched, event);
}
