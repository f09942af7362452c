/*
 * Puts a type-ahead search box into the item column and reports the user's pick as one of two
 * signals. The box gets its suggestions from a callback, draws each as a line with name and stock,
 * and hands back the chosen one. The constructor's handler then sends createNewChosen for the
 * create entry and suggestionChosen for everything else. The create entry is an ordinary
 * suggestion in form, known by its empty SKU and its label.
 */
#include "sales/grid/sales_item_cell.h"

#include "widgets/focus_handle.h"
#include "widgets/search/common_search.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPointer>

namespace {

// Never offered: the box's own create-new flow is not used, the grid opens
// the dialog itself with the row's text and takes its result.
SalesItemSearchModel unusedCreateOption()
{
    SalesItemSearchModel option;
    option.skuID = QStringLiteral("\x01");
    return option;
}

// One suggestion line: the name (wrapping) and, at its right, the stock as
// packs | loose units. Chosen on press, so the field keeps the focus.
class SuggestionLine : public QWidget {
public:
    SuggestionLine(const SalesItemSearchModel &option, bool highlighted, std::function<void()> onPress)
        : m_onPress(std::move(onPress))
    {
        setObjectName(QStringLiteral("itemSuggestion"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 12, 6);
        auto *name = new QLabel(option.medicineName);
        name->setWordWrap(true);
        // Without this QLabel could take a name containing markup for rich text and swallow part
        // of it.
        name->setTextFormat(Qt::PlainText);
        // 12 packs and 5 loose units show as 12|5.
        auto *stock = new QLabel(QString::number(option.totalQuantity) + QStringLiteral("|")
                                 + QString::number(option.totalTablets));
        stock->setObjectName(QStringLiteral("itemSuggestionStock"));
        row->addWidget(name, 1);
        row->addWidget(stock);
        setCursor(Qt::PointingHandCursor);
        setProperty("highlighted", highlighted);
        if (highlighted) {
            // A plain child widget does not fill its own background, so the palette's Window
            // colour would not show without this.
            setAutoFillBackground(true);
            QPalette p = palette();
            p.setColor(QPalette::Window, p.color(QPalette::Highlight));
            p.setColor(QPalette::WindowText, p.color(QPalette::HighlightedText));
            setPalette(p);
        }
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton) {
            QWidget::mousePressEvent(event);
            return;
        }
        event->accept();
        // Comes last, since a choice may close the list this line belongs to.
        if (m_onPress)
            m_onPress();
    }

private:
    std::function<void()> m_onPress;
};

constexpr int kListMaxHeight = 300;

// The search box expects a task, but the suggestions are already there; this wraps them in one
// that finishes without waiting.
QCoro::Task<QList<SalesItemSearchModel>> readyOptions(QList<SalesItemSearchModel> options)
{
    co_return options;
}

} // namespace

SalesItemCell::SalesItemCell(SuggestionsFn suggestions, QWidget *parent) : SalesSearchCell(parent)
{
    QPointer<SalesItemCell> self(this);
    // The typed text is ignored: the callback's list is already the one for the field's present
    // text.
    m_search = new CommonSearch<SalesItemSearchModel>(
        [suggestions](QString) { return readyOptions(suggestions ? suggestions() : QList<SalesItemSearchModel>()); },
        [](const SalesItemSearchModel &option) { return option.medicineName; },
        [self](const SalesItemSearchModel &option) {
            if (!self)
                return;
            // Must be tested first: the create entry has no SKU and would otherwise be handled as
            // a chosen item.
            if (isCreateNewEntry(option))
                Q_EMIT self->createNewChosen();
            else
                Q_EMIT self->suggestionChosen(option);
        },
        unusedCreateOption(), {},
        [](QWidget *context, CommonSearch<SalesItemSearchModel>::ChooseFn choose,
           QList<SalesItemSearchModel> options) -> QWidget * {
            // The cast relies on the search box passing itself as the context.
            auto *box = static_cast<CommonSearchBase *>(context);
            return CommonSearch<SalesItemSearchModel>::buildAdaptiveOptionsView(
                box->field(), box->highlightedIndex(),
                [](int, const SalesItemSearchModel &option, bool highlighted,
                   CommonSearch<SalesItemSearchModel>::ChooseFn chooseOption) -> QWidget * {
                    // Both are copied into the press handler, which is called long after this
                    // builder has returned.
                    return new SuggestionLine(option, highlighted, [chooseOption, option] { chooseOption(option); });
                },
                std::move(choose), std::move(options), 0, box, kListMaxHeight);
        },
        this);
    attachSearch(m_search);
}


// Both conditions are needed: an item that happens to bear the label still has its SKU, and an
// entry without a SKU can have another name.
bool SalesItemCell::isCreateNewEntry(const SalesItemSearchModel &suggestion)
{
    return suggestion.skuID.isEmpty() && suggestion.medicineName == CommonSearchBase::createNewSkuLabel();
}

// Leaves skuID empty on purpose, as isCreateNewEntry() tests for that; change the two together.
SalesItemSearchModel SalesItemCell::createNewEntry()
{
    SalesItemSearchModel entry;
    entry.medicineName = CommonSearchBase::createNewSkuLabel();
    return entry;
}
