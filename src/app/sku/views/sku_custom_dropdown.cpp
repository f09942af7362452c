/*
 * A combo box that shows a given value, or nothing, and hands the user's picks to a callback. The
 * constructor adds the items before it sets the value, because setValue looks the text up among
 * them. The callback hangs on the user's action alone, so a value set by code does not reach it.
 */
#include "sku/views/sku_custom_dropdown.h"

#include <QAbstractItemView>
#include <QStyledItemDelegate>

SkuCustomDropdown::SkuCustomDropdown(QStringList items, std::function<void(QString)> onChosen, const QString &value,
                                     int width, QWidget *parent)
    : QComboBox(parent), m_onChosen(std::move(onChosen))
{
    setObjectName(QStringLiteral("skuCustomDropdown"));
    setFixedSize(qMax(40, width), kHeight);
    // A style sheet item height needs the styled delegate.
    setItemDelegate(new QStyledItemDelegate(this));
    // 150 / 30 gives five rows before the list scrolls.
    setMaxVisibleItems(kMenuHeight / kItemHeight);
    setStyleSheet(QStringLiteral("QComboBox { border: none; background: transparent; font-size: %1px;"
                                 " padding-left: 4px; }"
                                 "QComboBox QAbstractItemView { font-size: %1px; max-height: %2px; }"
                                 "QComboBox QAbstractItemView::item { min-height: %3px; }")
                      .arg(kFontSize)
                      .arg(kMenuHeight)
                      .arg(kItemHeight));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(1);
    addItems(items);
    setValue(value);
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QString chosen = itemText(index);
        setCurrentIndex(index);
        if (m_onChosen)
            m_onChosen(chosen);
    });
}

void SkuCustomDropdown::setValue(const QString &value)
{
    // findText gives -1 for a text that is not among the items, so an unknown value clears the
    // choice just as an empty one does.
    setCurrentIndex(value.isEmpty() ? -1 : findText(value, Qt::MatchExactly));
}

QString SkuCustomDropdown::value() const
{
    return currentIndex() < 0 ? QString() : currentText();
}
