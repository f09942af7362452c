#pragma once

#include "widgets/styles.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QListView;
class DropdownLayer;
class MultiSelectListModel;

// Look of a multi-select dropdown beyond its required values.
struct MultiSelectOptions {
    QColor borderColor = Qt::black;
    std::optional<double> dropdownHeight; // none: 300
    bool hasError = false;
    bool isBoxed = false;
    std::optional<double> labelWidth; // none: 8% of the window width
    std::optional<QString> title;
};

// Everything of the multi-select that does not depend on the item type: the
// field that counts the chosen items, the check-box list laid over the window
// under it, and the keys (Enter/Space open; in the list Up/Down move with
// wrap-around, Space toggles, Enter toggles and closes, Escape closes).
class MultiSelectDropdownBase : public QWidget {
    Q_OBJECT
public:
    static constexpr int itemHeight = 48;
    static constexpr double kDefaultDropdownHeight = 300;

    ~MultiSelectDropdownBase() override;

    bool isOpen() const { return m_isOpen; }
    int highlightedIndex() const { return m_highlightedIndex; }
    // The text the field shows: "k item(s) selected", or the hint with none.
    QString fieldText() const;

    QWidget *field() const { return m_field; }
    QLabel *titleLabel() const { return m_title; }
    QListView *listView() const;
    DropdownLayer *listLayer() const;
    const MultiSelectOptions &options() const { return m_options; }

    void setHasError(bool hasError);

    // Border of the field now: red with an error, else the border colour;
    // 2 wide while focused, 1.5 with an error, 1 otherwise.
    QColor currentBorderColor() const;
    double currentBorderWidth() const;

    virtual int itemCount() const = 0;
    virtual QString itemLabelAt(int index) const = 0;
    virtual bool isChosenAt(int index) const = 0;
    virtual int chosenCount() const = 0;

protected:
    MultiSelectDropdownBase(QString hintText, double height, double width, MultiSelectOptions options,
                            QWidget *parent);
    // Adds or removes items[index] and reports the selection.
    virtual void toggleAt(int index) = 0;
    // The owner changed the items or the selection.
    void selectionRebuilt();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    class Field;
    friend class Field;
    void toggleDropdown();
    void openDropdown();
    void closeDropdown();
    void createOverlayEntry();
    void toggleItem(int index);
    void scrollToHighlight();
    bool onKeyEvent(QKeyEvent *event);
    void onFocusChanged(bool focused);
    void setHighlight(int index);
    void applySizes();

    QString m_hintText;
    double m_height;
    double m_width;
    MultiSelectOptions m_options;
    bool m_isOpen = false;
    int m_highlightedIndex = 0;
    QWidget *m_field = nullptr;
    QLabel *m_title = nullptr;
    QPointer<DropdownLayer> m_layer;
    QPointer<QListView> m_list;
    MultiSelectListModel *m_model = nullptr;
};

// A multiple choice with a check box per item. The working selection is a copy
// of the owner's selectedItems, taken again at every setSelectedItems (the
// owner's rebuild); each change hands onChanged a copy of the whole selection.
template <class T>
class CommonMultiSelectCheckboxDropdown : public MultiSelectDropdownBase {
public:
    using LabelFn = std::function<QString(const T &)>;
    using ChangedFn = std::function<void(const QList<T> &)>;

    CommonMultiSelectCheckboxDropdown(QString hintText, LabelFn itemLabel, QList<T> items, ChangedFn onChanged,
                                      QList<T> selectedItems, double height, double width,
                                      MultiSelectOptions options = {}, QWidget *parent = nullptr)
        : MultiSelectDropdownBase(std::move(hintText), height, width, std::move(options), parent),
          m_itemLabel(std::move(itemLabel)),
          m_items(std::move(items)),
          m_onChanged(std::move(onChanged)),
          m_selectedItems(std::move(selectedItems))
    {
        selectionRebuilt();
    }

    const QList<T> &items() const { return m_items; }
    const QList<T> &selectedItems() const { return m_selectedItems; }

    // The owner's rebuild: its current selection replaces the working one.
    void setSelectedItems(QList<T> selectedItems)
    {
        m_selectedItems = std::move(selectedItems);
        selectionRebuilt();
    }
    void setItems(QList<T> items)
    {
        m_items = std::move(items);
        selectionRebuilt();
    }

    int itemCount() const override { return int(m_items.size()); }
    QString itemLabelAt(int index) const override
    {
        return m_itemLabel && index >= 0 && index < m_items.size() ? m_itemLabel(m_items.at(index)) : QString();
    }
    bool isChosenAt(int index) const override
    {
        return index >= 0 && index < m_items.size() && m_selectedItems.contains(m_items.at(index));
    }
    int chosenCount() const override { return int(m_selectedItems.size()); }

protected:
    void toggleAt(int index) override
    {
        if (index < 0 || index >= m_items.size())
            return;
        const T &item = m_items.at(index);
        const qsizetype at = m_selectedItems.indexOf(item);
        if (at >= 0)
            m_selectedItems.removeAt(at);
        else
            m_selectedItems.append(item);
        selectionRebuilt();
        if (m_onChanged)
            m_onChanged(QList<T>(m_selectedItems));
    }

private:
    LabelFn m_itemLabel;
    QList<T> m_items;
    ChangedFn m_onChanged;
    QList<T> m_selectedItems;
};
