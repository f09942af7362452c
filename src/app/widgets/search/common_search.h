#pragma once

#include "widgets/dropdowns/dropdown_layer.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QLineEdit;
class QTimer;
class QVBoxLayout;

// Where an options list goes, in the window's coordinates. `geometry` has the
// list's full height (`listHeight`); a list whose rows need less is shorter
// and keeps the same edge next to the field.
struct OptionsListPlacement {
    QRect geometry;
    bool above = false;
    int limit = 0;      // the most the list may take
    int listHeight = 0; // 50 per option within 50..limit

    bool operator==(const OptionsListPlacement &) const = default;
};

// A scroll position that outlives one options list, for owners that rebuild
// the list at every change and want it to stay where the user left it.
struct OptionsListScroll {
    int offset = 0;
};

// The options list laid over the window beside its field: as wide as the
// field, below it or above it, scrolling when the rows need more room than it
// may take. It never takes the keyboard focus: typing and the arrow keys stay
// with the field. Close it with dismiss().
class AdaptiveOptionsView : public QScrollArea {
    Q_OBJECT
public:
    // Builds row i; the view makes it and its children refuse focus.
    using RowBuilder = std::function<QWidget *(int index, bool isHighlighted)>;

    static constexpr int kRowHeight = 50;
    static constexpr int kMinLimitBelow = 80;
    static constexpr int kRoomMargin = 20;
    static constexpr int kUnplacedWidth = 200;
    static constexpr int kUnplacedHeight = 40;
    static constexpr int kDefaultMaxHeight = 300;

    // fieldInWindow: the field's box, nothing when it has not been laid out.
    static OptionsListPlacement place(const std::optional<QRect> &fieldInWindow, int windowHeight, int optionCount,
                                      int verticalOffset = 0, int maxDropdownHeight = kDefaultMaxHeight);

    // The field is fieldContainer when given, else fieldFocusNode.
    static AdaptiveOptionsView *create(QWidget *fieldFocusNode, int optionCount, int highlightedIndex, RowBuilder rows,
                                       int verticalOffset = 0, QWidget *fieldContainer = nullptr,
                                       int maxDropdownHeight = kDefaultMaxHeight,
                                       std::shared_ptr<OptionsListScroll> scroll = {});

    int optionCount() const { return m_rows.size(); }
    int highlightedIndex() const { return m_highlighted; }
    // Rebuilds the rows that change and scrolls the highlighted one to the middle.
    void setHighlightedIndex(int index);
    QWidget *rowAt(int index) const { return m_rows.value(index); }
    OptionsListPlacement placement() const { return m_placement; }
    DropdownLayer *layer() const { return m_layer; }
    QWidget *field() const { return m_field; }
    // Hides the list at once and deletes it (and its layer) later.
    void dismiss();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AdaptiveOptionsView(QWidget *field, int optionCount, int highlightedIndex, RowBuilder rows, int verticalOffset,
                        int maxDropdownHeight, std::shared_ptr<OptionsListScroll> scroll);
    QWidget *buildRow(int index);
    void updatePlacement();
    void scrollToHighlighted();

    QPointer<QWidget> m_field;
    QPointer<DropdownLayer> m_layer;
    RowBuilder m_builder;
    QVBoxLayout *m_column = nullptr;
    QList<QWidget *> m_rows;
    int m_highlighted = -1;
    int m_offset = 0;
    int m_maxHeight = kDefaultMaxHeight;
    OptionsListPlacement m_placement;
    std::optional<QRect> m_placedFor; // the field's box the placement was made for
    std::shared_ptr<OptionsListScroll> m_scroll;
};

// Everything of the type-ahead search box that does not depend on the option
// type: the field, the highlight, the list and the choice. The box itself is
// the box around the field by which the list finds the field's place.
class CommonSearchBase : public QWidget {
    Q_OBJECT
public:
    using SubmitAction = std::function<void()>;
    // Builds the visible field around the box's own line edit (its text
    // controller and focus node) and returns it; submit chooses the
    // highlighted option.
    using FieldBuilder = std::function<QWidget *(QWidget *context, QLineEdit *field, SubmitAction submit)>;

    static const QString &createNewSkuLabel(); // "+ Create New Sku"
    ~CommonSearchBase() override;

    QLineEdit *field() const { return m_field; }
    QWidget *fieldWidget() const { return m_fieldWidget; }
    int highlightedIndex() const { return m_highlighted; }
    int optionCount() const { return count(); }
    QString optionLabelAt(int index) const { return labelAt(index); }
    // The list now shown (the default view, or the owner's), or nothing.
    QWidget *optionsList() const;
    bool isListShown() const;

    // Chooses the highlighted option (Enter in the field).
    void chooseHighlighted();
    void choose(int index);
    // Asks again for the options of the field's text (the owner's options
    // arrived from elsewhere, such as a screen's own debounced search).
    void reloadOptions();

Q_SIGNALS:
    // After the options for the field's text have arrived and been taken.
    void optionsChanged();
    // After a choice has been handed on (for the create-new option: once its dialog has closed).
    void choiceFinished();

protected:
    CommonSearchBase(FieldBuilder fieldBuilder, QWidget *parent);

    // Asks the owner for the options of the text; calls takeOptions when they arrive.
    virtual QCoro::Task<void> requestOptions(QString text) = 0;
    virtual int count() const = 0;
    virtual QString labelAt(int index) const = 0;
    virtual bool isCreateNewAt(int index) const = 0;
    virtual void selectAt(int index) = 0;
    virtual void clearOptions() = 0;
    // The owner's list, or nothing for the default view.
    virtual QWidget *buildOwnList() = 0;

    // Whether options asked for this text may still be shown.
    bool acceptsOptionsFor(const QString &text) const;
    // The options have been replaced: reset the highlight and show or hide the list.
    void optionsTaken();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void valueChanged();
    void askForOptions();
    void showList();
    void hideList();
    void moveHighlight(int step);
    void moveFocusOn();
    QCoro::Task<void> openCreateNewSku();
    QWidget *buildDefaultRow(int index, bool highlighted);

    QLineEdit *m_field = nullptr;
    QWidget *m_fieldWidget = nullptr;
    QTimer *m_askTimer = nullptr;
    QPointer<AdaptiveOptionsView> m_view;
    QPointer<QWidget> m_ownList;
    QPointer<DropdownLayer> m_ownLayer;
    QString m_optionsText; // the text the current options belong to
    int m_highlighted = -1;
    bool m_settingText = false;
};

// The type-ahead search box over options of type T, compared with T's ==
// (records pass a shared pointer, so an option equals only itself). The
// owner supplies the options of a text (its own request, debounce and cache),
// their labels, the choice action and the option that stands for creating a
// new SKU: that option shows as "+ Create New Sku" and opens the create-SKU
// dialog. For text options, createNewOption "+ Create New Sku" is appended
// after every list; the empty text marks an empty option as the create-new one.
template <class T>
class CommonSearch : public CommonSearchBase {
public:
    using OptionsFn = std::function<QCoro::Task<QList<T>>(QString text)>;
    using LabelFn = std::function<QString(const T &)>;
    using SelectedFn = std::function<void(const T &)>;
    using ChooseFn = std::function<void(const T &)>;
    // Replaces the default list; return an AdaptiveOptionsView (buildAdaptiveOptionsView)
    // or any widget, which is then laid below the field.
    using OptionsListBuilder = std::function<QWidget *(QWidget *context, ChooseFn choose, QList<T> options)>;
    using OptionItemBuilder = std::function<QWidget *(int index, const T &option, bool isHighlighted, ChooseFn choose)>;

    CommonSearch(OptionsFn searchOptions, LabelFn optionLabel, SelectedFn onOptionSelected, T createNewOption,
                 FieldBuilder fieldBuilder = {}, OptionsListBuilder optionsListBuilder = {}, QWidget *parent = nullptr)
        : CommonSearchBase(std::move(fieldBuilder), parent),
          m_searchOptions(std::move(searchOptions)),
          m_optionLabel(std::move(optionLabel)),
          m_onOptionSelected(std::move(onOptionSelected)),
          m_createNew(std::move(createNewOption)),
          m_listBuilder(std::move(optionsListBuilder))
    {
    }

    const QList<T> &options() const { return m_options; }

    // The placed options list over the given options, with the caller's rows.
    static AdaptiveOptionsView *buildAdaptiveOptionsView(QWidget *fieldFocusNode, int highlightedIndex,
                                                         OptionItemBuilder optionItemBuilder, ChooseFn onOptionSelected,
                                                         QList<T> options, int dropdownVerticalOffset = 0,
                                                         QWidget *fieldContainerKey = nullptr,
                                                         int maxDropdownHeight = AdaptiveOptionsView::kDefaultMaxHeight,
                                                         std::shared_ptr<OptionsListScroll> scrollController = {})
    {
        const int count = static_cast<int>(options.size());
        auto rows = [options = std::move(options), optionItemBuilder = std::move(optionItemBuilder),
                     onOptionSelected = std::move(onOptionSelected)](int index, bool highlighted) -> QWidget * {
            return optionItemBuilder ? optionItemBuilder(index, options.at(index), highlighted, onOptionSelected)
                                     : nullptr;
        };
        return AdaptiveOptionsView::create(fieldFocusNode, count, highlightedIndex, std::move(rows),
                                           dropdownVerticalOffset, fieldContainerKey, maxDropdownHeight,
                                           std::move(scrollController));
    }

protected:
    QCoro::Task<void> requestOptions(QString text) override
    {
        QPointer<CommonSearchBase> self(this);
        OptionsFn search = m_searchOptions; // a copy: the box may be gone when it answers
        if (!search)
            co_return;
        QList<T> found = co_await search(text);
        if (!self || !acceptsOptionsFor(text))
            co_return;
        if constexpr (std::is_same_v<T, QString>) {
            if (m_createNew == createNewSkuLabel())
                found.append(m_createNew);
        }
        m_options = std::move(found);
        optionsTaken();
    }
    int count() const override { return static_cast<int>(m_options.size()); }
    QString labelAt(int index) const override
    {
        if (index < 0 || index >= m_options.size())
            return {};
        if (m_options.at(index) == m_createNew)
            return createNewSkuLabel();
        return m_optionLabel ? m_optionLabel(m_options.at(index)) : QString();
    }
    bool isCreateNewAt(int index) const override
    {
        return index >= 0 && index < m_options.size() && m_options.at(index) == m_createNew;
    }
    void selectAt(int index) override
    {
        if (index < 0 || index >= m_options.size() || !m_onOptionSelected)
            return;
        const T chosen = m_options.at(index); // the owner may replace the options meanwhile
        SelectedFn selected = m_onOptionSelected;
        selected(chosen);
    }
    void clearOptions() override { m_options.clear(); }
    QWidget *buildOwnList() override
    {
        if (!m_listBuilder)
            return nullptr;
        QPointer<CommonSearchBase> self(this);
        ChooseFn chooseOption = [self](const T &option) {
            auto *box = static_cast<CommonSearch<T> *>(self.data());
            if (!box)
                return;
            const qsizetype index = box->m_options.indexOf(option);
            if (index >= 0)
                box->choose(static_cast<int>(index));
        };
        return m_listBuilder(this, std::move(chooseOption), m_options);
    }

private:
    OptionsFn m_searchOptions;
    LabelFn m_optionLabel;
    SelectedFn m_onOptionSelected;
    T m_createNew;
    OptionsListBuilder m_listBuilder;
    QList<T> m_options;
};
