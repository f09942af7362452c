#include "widgets/dropdowns/search_field_drop_down.h"

#include "core/logging/logger.h"
#include "widgets/app_icons.h"

#include <QAbstractItemView>
#include <algorithm>
#include <QCompleter>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>

SearchFieldDropDown::SearchFieldDropDown(double width, double height, QList<SkuProfile1> suggestions,
                                         std::function<void(const SkuProfile1 &)> onSelected, QWidget *parent)
    : QWidget(parent), m_width(width), m_height(height), m_onSelected(std::move(onSelected))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("profileSearchField"));
    const int insetX = qRound(0.006 * m_width);
    const int insetY = qRound(0.006 * m_height);
    m_field->setTextMargins(insetX, insetY, insetX, insetY);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid black; border-radius: 4px; background: white; }"));
    QAction *arrow = m_field->addAction(AppIcons::icon(AppIcons::Kind::ArrowDropDown, Qt::black),
                                        QLineEdit::TrailingPosition);
    connect(arrow, &QAction::triggered, this, [this] {
        m_field->setFocus(Qt::OtherFocusReason);
        showSuggestions();
    });
    column->addWidget(m_field);

    m_names = new QStringListModel(this);
    m_completer = new QCompleter(m_names, this);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setFilterMode(Qt::MatchContains);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setModelSorting(QCompleter::UnsortedModel);
    m_completer->setMaxVisibleItems(6);
    auto *popup = new QListView;
    popup->setUniformItemSizes(true);
    popup->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const int rowHeight = qMax(16, qRound(0.11 * m_height));
    popup->setStyleSheet(QStringLiteral("QListView { background: transparent; }"
                                        "QListView::item { padding: 8px; min-height: %1px; }")
                             .arg(qMax(0, rowHeight - 16)));
    m_completer->setPopup(popup);
    m_field->setCompleter(m_completer);
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this,
            &SearchFieldDropDown::chooseSuggestion);
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        // The completer narrows the list itself; an emptied field offers all again.
        if (text.isEmpty())
            showSuggestions();
    });
    m_field->installEventFilter(this);
    setSuggestions(std::move(suggestions));
}

void SearchFieldDropDown::setSuggestions(QList<SkuProfile1> suggestions)
{
    m_suggestions = std::move(suggestions);
    QStringList names;
    for (const SkuProfile1 &profile : std::as_const(m_suggestions))
        names << profile.profileName;
    m_names->setStringList(names);
}

QStringList SearchFieldDropDown::offeredNames() const
{
    const QString text = m_field->text();
    QStringList names;
    for (const SkuProfile1 &profile : m_suggestions)
        if (text.isEmpty() || profile.profileName.contains(text, Qt::CaseInsensitive))
            names << profile.profileName;
    return names;
}

void SearchFieldDropDown::showSuggestions()
{
    m_completer->setCompletionPrefix(m_field->text());
    m_completer->complete();
}

void SearchFieldDropDown::chooseSuggestion(const QString &profileName)
{
    Logger::writeLog(QStringLiteral("The suggestion item is "));
    Logger::writeLog(profileName);
    auto it = std::find_if(m_suggestions.cbegin(), m_suggestions.cend(),
                           [&](const SkuProfile1 &profile) { return profile.profileName == profileName; });
    if (it != m_suggestions.cend() && m_onSelected) {
        const SkuProfile1 chosen = *it;
        m_onSelected(chosen);
    }
    // The completer hands the focus back to the field as its list closes; take it away after that.
    QPointer<QLineEdit> field(m_field);
    QTimer::singleShot(0, m_field, [field] {
        if (field)
            field->clearFocus();
    });
}

bool SearchFieldDropDown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Entering the field offers the profiles; the completer's own list closing does not.
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            QTimer::singleShot(0, this, [this] {
                if (m_field->hasFocus() && !m_completer->popup()->isVisible())
                    showSuggestions();
            });
    }
    return QWidget::eventFilter(watched, event);
}
