/*
 * Paints the cells of the upload table by hand and supplies their editors. A cell has two bands:
 * its text, or the delete icon, in the upper one, and the message from the model's MessageRole in
 * the lower one. When the view opens an editor, createEditor makes it, setEditorData fills it and
 * updateEditorGeometry keeps it off the message band. What the user enters travels back through
 * commitData, on which the view calls setModelData. The model holds the values; the delegate
 * stores none.
 */
#include "sku/views/sku_upload_cell_delegate.h"

#include "sku/models/sku_constants.h"
#include "sku/models/sku_upload_model.h"
#include "sku/views/sku_custom_dropdown.h"
#include "widgets/app_icons.h"
#include "widgets/styles.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace {

// Used both to draw the message and to measure it for eliding in paint; two different fonts would
// cut the text at the wrong place.
QFont messageFont(const QFont &base)
{
    QFont font(base);
    font.setPixelSize(11);
    return font;
}

} // namespace

SkuUploadCellDelegate::SkuUploadCellDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

bool SkuUploadCellDelegate::isChoiceColumn(int column)
{
    return column == SkuUploadModel::TradeStatus || column == SkuUploadModel::Gst;
}

// The style draws the cell with its text cleared, because the style would centre the text over the
// full height, message band included. The text is therefore saved first and drawn afterwards by
// hand. Without a widget in the option there is no style to ask, and the background is left out.
// save and restore keep pen, brush and font changes from reaching the next cell.
void SkuUploadCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    painter->save();
    // The row's background (alternating) and the focus frame come from the style.
    const QString text = opt.text;
    opt.text.clear();
    opt.rect = option.rect;
    QStyle *style = opt.widget ? opt.widget->style() : nullptr;
    if (style)
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const QRect textRect = option.rect.adjusted(6, 0, -6, -kMessageHeight);
    if (index.column() == SkuUploadModel::Delete) {
        const QIcon icon = AppIcons::icon(AppIcons::Kind::Delete, QColor(AppColors::grey));
        const int side = qMin(20, textRect.height());
        icon.paint(painter, QRect(textRect.center() - QPoint(side / 2, side / 2), QSize(side, side)));
    } else {
        const bool editable = index.flags() & Qt::ItemIsEditable;
        if (editable && index.column() != SkuUploadModel::SerialNo) {
            // The text field's frame, as the cell's input.
            painter->setPen(QColor(AppColors::hintGrey));
            painter->setBrush(Qt::white);
            painter->drawRoundedRect(textRect.adjusted(-2, 4, 2, -2), 4, 4);
        }
        painter->setPen(opt.palette.color(QPalette::Text));
        painter->setFont(opt.font);
        const QString shown = opt.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width() - 4);
        painter->drawText(textRect.adjusted(2, 2, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, shown);
        if (isChoiceColumn(index.column())) {
            const QIcon arrow = AppIcons::icon(AppIcons::Kind::ArrowDropDown, Qt::black);
            arrow.paint(painter, QRect(textRect.right() - 16, textRect.center().y() - 7, 14, 14));
        }
    }
    const QString message = index.data(SkuUploadModel::MessageRole).toString();
    if (!message.isEmpty()) {
        painter->setPen(QColor(AppColors::darkRed));
        painter->setFont(messageFont(opt.font));
        // QRect::bottom() is top + height - 1, hence the + 1. For a cell at y 0 and 54 high,
        // bottom is 53 and the message starts at 53 - 16 + 1 = 38, right below the text band.
        const QRect messageRect(option.rect.left() + 6, option.rect.bottom() - kMessageHeight + 1,
                                option.rect.width() - 12, kMessageHeight);
        painter->drawText(messageRect, Qt::AlignLeft | Qt::AlignTop,
                          QFontMetrics(messageFont(opt.font)).elidedText(message, Qt::ElideRight, messageRect.width()));
    }
    painter->restore();
}

QSize SkuUploadCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight);
}

QWidget *SkuUploadCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    if (isChoiceColumn(index.column())) {
        const QStringList &items =
            index.column() == SkuUploadModel::Gst ? SkuConstants::gstList() : SkuConstants::tradeList();
        auto *self = const_cast<SkuUploadCellDelegate *>(this);
        auto *box = new SkuCustomDropdown(items, {}, index.data(Qt::EditRole).toString(), option.rect.width(), parent);
        const QPointer<SkuCustomDropdown> guard(box);
        // The commit comes before the close because the value is read from the box, which the view
        // discards once it is closed. QComboBox sends activated when the user picks an entry, even
        // the one already chosen, so picking the same value also ends the edit.
        connect(box, &QComboBox::activated, self, [self, guard] {
            if (!guard)
                return;
            Q_EMIT self->commitData(guard);
            Q_EMIT self->closeEditor(guard, QAbstractItemDelegate::NoHint);
        });
        // Opened from the keyboard (Enter, a letter, Tab while editing) the
        // choices show at once, as they do for a click.
        QTimer::singleShot(0, box, [guard] {
            // The zero timer waits until the view has placed and shown the box, since a popup
            // takes its position from it. The edit may have ended by then, so both the pointer and
            // the visibility are tested.
            if (guard && guard->isVisible())
                guard->showPopup();
        });
        return box;
    }
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("skuUploadCellEditor"));
    edit->setFrame(true);
    auto *self = const_cast<SkuUploadCellDelegate *>(this);
    const QPointer<QLineEdit> guard(edit);
    // textEdited reports typing but not setText, so a refresh through setEditorData cannot set off
    // another commit.
    connect(edit, &QLineEdit::textEdited, self, [self, guard] {
        if (guard)
            Q_EMIT self->commitData(guard);
    });
    return edit;
}

// Runs when the editor opens and again when the model reports a change to the cell, which includes
// the changes the editor itself has just committed.
void SkuUploadCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto *box = qobject_cast<SkuCustomDropdown *>(editor)) {
        box->setValue(text);
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        // Not while typing: a commit after each keystroke must not move the cursor.
        if (edit->text() != text)
            edit->setText(text);
    }
}

void SkuUploadCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *box = qobject_cast<SkuCustomDropdown *>(editor)) {
        model->setData(index, box->value(), Qt::EditRole);
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        model->setData(index, edit->text(), Qt::EditRole);
}

void SkuUploadCellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                 const QModelIndex &) const
{
    // The message line under the cell stays visible while editing.
    QRect rect = option.rect.adjusted(2, 2, -2, -kMessageHeight);
    if (qobject_cast<SkuCustomDropdown *>(editor))
        rect.setHeight(qMin(rect.height(), int(SkuCustomDropdown::kHeight)));
    editor->setGeometry(rect);
}
