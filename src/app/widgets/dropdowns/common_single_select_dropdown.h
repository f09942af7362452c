#pragma once

#include "widgets/styles.h"

#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

// Look and size of a single-select dropdown, as the owner gives them. Sizes
// left empty follow the window: the title label 8% of its width, the dropdown
// 5% of its height high and, with a title, 12% of its width wide (without a
// title it takes the width it is given).
struct SingleSelectOptions {
    std::optional<QString> title;
    std::optional<double> width;
    std::optional<double> labelWidth;
    bool readOnly = false;
    std::optional<QColor> fillColor;
    bool isBoxed = false;
    QColor borderColor = Qt::black;
    std::optional<QColor> focusedBorderColor;
    std::optional<double> height;
    std::optional<QString> labelText;
    std::optional<TextStyle> labelStyle;
    std::optional<QString> hintText;
    std::optional<TextStyle> hintStyle;
    bool isUnderlined = true;
    bool hasError = false;
};

// The closed face of the dropdown: the chosen entry (or the hint) and an arrow;
// opening, moving in and closing the menu are the combo box's own. A read-only
// one takes no pointer or key input and never opens.
class DropdownComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DropdownComboBox(QWidget *parent = nullptr);

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    void setHint(const QString &text, const TextStyle &style);
    void setCaption(const QString &text, const TextStyle &style);
    void setFill(const std::optional<QColor> &color);
    void setEntryStyle(const TextStyle &style);
    TextStyle entryStyle() const { return m_entryStyle; }
    QString hintText() const { return m_hint; }
    // What the closed face shows now: the chosen entry's label, else the hint.
    QString shownText() const;

    void showPopup() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    bool m_readOnly = false;
    QString m_hint;
    TextStyle m_hintStyle;
    QString m_caption;
    TextStyle m_captionStyle;
    std::optional<QColor> m_fill;
    TextStyle m_entryStyle;
};

// Everything of the single-select dropdown that does not depend on the item type.
class SingleSelectDropdownBase : public QWidget {
    Q_OBJECT
public:
    DropdownComboBox *comboBox() const { return m_combo; }
    QLabel *titleLabel() const { return m_title; }
    QWidget *box() const { return m_box; }
    const SingleSelectOptions &options() const { return m_options; }

    void setHasError(bool hasError);
    void setReadOnly(bool readOnly);

    // Border drawn now: red with an error, else the (focused) border colour;
    // 2 wide while focused, 1.5 with an error, 1 otherwise; 0 with no border.
    QColor currentBorderColor() const;
    double currentBorderWidth() const;
    bool hasVisibleFocus() const;

protected:
    SingleSelectDropdownBase(SingleSelectOptions options, QWidget *parent);
    void setEntries(const QStringList &labels, int currentIndex);
    virtual void entryChosen(int index) = 0;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applySizes();
    class Box;
    SingleSelectOptions m_options;
    QWidget *m_box = nullptr;
    DropdownComboBox *m_combo = nullptr;
    QLabel *m_title = nullptr;
};

// The form dropdown, generic over the item type. The owner keeps the choice:
// every pick reaches onChanged, and the owner passes it back through setValue.
template <class T>
class CommonSingleSelectDropdown : public SingleSelectDropdownBase {
public:
    using LabelFn = std::function<QString(const T &)>;
    using ChangedFn = std::function<void(const std::optional<T> &)>;

    CommonSingleSelectDropdown(QList<T> items, std::optional<T> value, LabelFn itemLabel, ChangedFn onChanged,
                               SingleSelectOptions options = {}, QWidget *parent = nullptr)
        : SingleSelectDropdownBase(std::move(options), parent),
          m_items(std::move(items)),
          m_value(std::move(value)),
          m_itemLabel(std::move(itemLabel)),
          m_onChanged(std::move(onChanged))
    {
        refill();
    }

    const QList<T> &items() const { return m_items; }
    const std::optional<T> &value() const { return m_value; }

    void setItems(QList<T> items)
    {
        m_items = std::move(items);
        refill();
    }
    // The owner's choice; none shows the hint.
    void setValue(std::optional<T> value)
    {
        m_value = std::move(value);
        refill();
    }

protected:
    void entryChosen(int index) override
    {
        if (index < 0 || index >= m_items.size())
            return;
        m_value = m_items.at(index);
        if (m_onChanged)
            m_onChanged(m_value);
    }

private:
    void refill()
    {
        QStringList labels;
        int current = -1;
        for (int i = 0; i < m_items.size(); ++i) {
            labels << (m_itemLabel ? m_itemLabel(m_items.at(i)) : QString());
            if (current < 0 && m_value && m_items.at(i) == *m_value)
                current = i;
        }
        setEntries(labels, current);
    }

    QList<T> m_items;
    std::optional<T> m_value;
    LabelFn m_itemLabel;
    ChangedFn m_onChanged;
};
