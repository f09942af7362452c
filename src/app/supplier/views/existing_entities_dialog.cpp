/*
 * Shows the entities a look-up found as a checkable list and returns the one the user picks. List
 * row i stands for m_entities[i], so one index, m_selectedIndex, links the ticked row to the
 * result. Clicks, activations and ticks all end in selectRow(), which keeps a single box ticked
 * and brings up "Continue". choose() awaits the dialog and reads that index once it has been
 * accepted.
 */
#include "supplier/views/existing_entities_dialog.h"

#include "core/utils/dialog_await.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

ExistingEntitiesDialog::ExistingEntitiesDialog(QList<QJsonObject> entities, const QString &subtitle,
                                               const QString &message, QWidget *parent)
    : QDialog(parent), m_entities(std::move(entities))
{
    setWindowTitle(QStringLiteral("Existing Entities Found"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Existing Entities Found"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    layout->addWidget(title);
    m_subtitle = new QLabel(subtitle, this);
    m_message = new QLabel(message, this);
    m_message->setWordWrap(true);
    layout->addWidget(m_subtitle);
    layout->addWidget(m_message);

    m_list = new QListWidget(this);
    // Reads m_entities, as the parameter was moved from above. An item built with the list as its
    // parent is appended to it, which keeps row numbers equal to entity indices.
    for (const QJsonObject &entity : m_entities) {
        const QString name = entity.value(QLatin1String("entityName")).toString();
        auto *item = new QListWidgetItem(
            (name.isEmpty() ? QStringLiteral("Unknown Entity") : name) + QLatin1Char('\n')
                + entity.value(QLatin1String("address")).toString(),
            m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    layout->addWidget(m_list, 1);
    // A tap on a row, or Space/Enter on it, chooses it; focus alone does not.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { selectRow(m_list->row(item)); });
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { selectRow(m_list->row(item)); });
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (item->checkState() == Qt::Checked)
            selectRow(m_list->row(item));
    });

    auto *buttons = new QHBoxLayout;
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_continue = new QPushButton(QStringLiteral("Continue"), this);
    // Hidden until a row is chosen, so the dialog cannot be accepted through it without a
    // selection. With autoDefault off on both buttons, Enter does not press Cancel by default;
    // selectRow() later makes "Continue" the default.
    m_continue->setVisible(false);
    m_continue->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_continue);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_continue, &QPushButton::clicked, this, &QDialog::accept);
}

QList<QJsonObject> ExistingEntitiesDialog::entriesOf(const QJsonArray &entities)
{
    QList<QJsonObject> entries;
    for (const QJsonValue &value : entities) {
        const QJsonObject entity = value.toObject();
        QJsonObject entry;
        // Going through QVariant turns a numeric ID into text, 42 into "42", where
        // QJsonValue::toString() would give an empty string. A list element that is no object
        // still yields an entry, with three empty texts.
        for (const char *key : {"entityID", "entityName", "address"})
            entry.insert(QLatin1String(key), entity.value(QLatin1String(key)).toVariant().toString());
        entries.append(entry);
    }
    return entries;
}

void ExistingEntitiesDialog::selectRow(int row)
{
    // A row outside the list leaves the earlier choice as it was.
    if (row < 0 || row >= m_entities.size())
        return;
    m_selectedIndex = row;
    // Setting the check states below would emit itemChanged, whose handler calls selectRow()
    // again; the blocker prevents that recursion.
    const QSignalBlocker blocker(m_list);
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(i == row ? Qt::Checked : Qt::Unchecked);
    m_list->setCurrentRow(row);
    m_continue->setVisible(true);
    m_continue->setDefault(true);
}

QString ExistingEntitiesDialog::subtitleText() const
{
    return m_subtitle->text();
}

QString ExistingEntitiesDialog::messageText() const
{
    return m_message->text();
}

QCoro::Task<std::optional<QJsonObject>> ExistingEntitiesDialog::choose()
{
    // The dialog may be destroyed while the coroutine is suspended, so self has to be tested
    // before m_selectedIndex or m_entities is read.
    QPointer<ExistingEntitiesDialog> self = this;
    const std::optional<int> result = co_await awaitDialog(this);
    if (!self || !result || *result != QDialog::Accepted || m_selectedIndex < 0)
        co_return std::nullopt;
    co_return m_entities.at(m_selectedIndex);
}
