/*
 * Derives the status tags of a bill from its tab and draws one such tag as a widget. tagsFor turns
 * the tab into plain Tag values, the constructor turns one Tag into an optional icon and a text
 * label, and paintEvent frames them in the same colour. A widget keeps its own copy of the Tag and
 * does not follow later changes of the tab.
 */
#include "sales/view/bottom_tags_container.h"

#include "sales/model/bill_line_figures.h"
#include "sales/model/sales_tab_model.h"
#include "widgets/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

BottomTagsContainer::BottomTagsContainer(double height, double width, AppIcons::Kind icon, const QString &text,
                                         const QColor &color, bool showIcon, QWidget *parent)
    : BottomTagsContainer(height, width, Tag{text, icon, color, showIcon}, parent)
{
}

BottomTagsContainer::BottomTagsContainer(double height, double width, const Tag &tag, QWidget *parent)
    : QWidget(parent), m_tag(tag)
{
    setObjectName(QStringLiteral("bottomTag"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(4);
    const TextStyle style = Styles::getBodyStyle(width, height, m_tag.color);
    if (m_tag.showIcon) {
        m_icon = new QLabel(this);
        m_icon->setObjectName(QStringLiteral("bottomTagIcon"));
        // The icon follows the text size but stays at 10 pixels or more: a size of 15 gives a side
        // of 18.
        const int side = qMax(10, qRound(style.size * 1.2));
        m_icon->setPixmap(AppIcons::pixmap(m_tag.icon, side, m_tag.color, devicePixelRatioF()));
        m_icon->setFixedSize(side, side);
        row->addWidget(m_icon);
    }
    m_text = new QLabel(m_tag.text, this);
    m_text->setObjectName(QStringLiteral("bottomTagText"));
    m_text->setTextFormat(Qt::PlainText);
    style.applyTo(m_text);
    row->addWidget(m_text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QList<BottomTagsContainer::Tag> BottomTagsContainer::tagsFor(const SalesTabModel &tab)
{
    QList<Tag> tags;
    if (!tab.paymentModeAmounts.isEmpty() && tab.totalAmountNet > Money()) {
        // Only the names of the modes count here, not their amounts, and the order decides: a bill
        // with both "Credit" and "Add Balance" reads "Credit", and one with neither reads "Paid".
        if (tab.paymentModeAmounts.contains(QStringLiteral("Credit")))
            tags.append({QStringLiteral("Credit"), AppIcons::Kind::Check, QColor(kCreditColor), false});
        else if (tab.paymentModeAmounts.contains(QStringLiteral("Add Balance")))
            tags.append({QStringLiteral("Partial paid"), AppIcons::Kind::Check, QColor(kPartialColor), false});
        else
            tags.append({QStringLiteral("Paid"), AppIcons::Kind::ThumbUp, QColor(kPaidColor), true});
    }
    if (tab.isPrescriptionAttached)
        tags.append({QStringLiteral("Prescription Attached"), AppIcons::Kind::AttachFile, QColor(kPrescriptionColor),
                     true});
    // The bill's own discount: the net one, made of whole rupees, would read 5.0 for 5.35.
    if (const Money saved = BillLineFigures::billDiscount(tab); saved > Money())
        tags.append({QStringLiteral("Rs. ") + saved.toText(1)
                         + QStringLiteral(" saved"),
                     AppIcons::Kind::Coins, QColor(kSavedColor), true});
    // Empty when no condition held, otherwise one to three tags.
    return tags;
}

void BottomTagsContainer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_tag.color, 1));
    p.setBrush(Qt::white);
    // Half a pixel inwards, so the 1-pixel line lies wholly inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}
