/*
 * Builds a gallery page that stacks text labels, inline editing cells, supplier form fields and a
 * sales table header in one column. The form fields come from a single factory function called
 * with different arguments, so that the states can be compared side by side. The page sets up
 * Responsive itself if that has not happened yet, before any of the controls are created.
 */
#include "gallery/gallery_registry.h"
#include "widgets/fields/register_supplier_text_field.h"
#include "widgets/fields/text_to_text_editing_widget.h"
#include "widgets/responsive.h"
#include "widgets/styles.h"
#include "widgets/table/sales_columns.h"
#include "widgets/text/elided_label.h"
#include "widgets/text/text_widget.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
QWidget *buildTextAndFields()
{
    if (!Responsive::isInitialized())
        Responsive::init(1280);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->addWidget(new TextWidget(60, 260,
                                     QStringLiteral("A long product description that wraps over several lines and "
                                                    "is cut after the third one with an ellipsis at its end"),
                                     Styles::getBodyStyleResponsive(14)));
    column->addWidget(new ElidedLabel(QStringLiteral("One-line label cut with an ellipsis when too narrow")));

    // The two editing cells differ in their flags, which are swapped between them, and only this
    // one is given text.
    auto *editing = new TextToTextEditingWidget(QStringLiteral("Item name column"), false, true, 80, 160, 800, 1280);
    editing->setText(QStringLiteral("B"));
    column->addWidget(editing);
    column->addWidget(new TextToTextEditingWidget(QStringLiteral("First row"), true, false, 80, 160, 800, 1280));

    // A validator returns the message to show, or nullopt when the text passes. Text made of
    // spaces is not empty, so it passes here.
    auto required = [](const QString &t) -> std::optional<QString> {
        if (t.isEmpty())
            return QStringLiteral("Please enter a value");
        return std::nullopt;
    };
    column->addWidget(registerSupplierTextField(QStringLiteral("Supplier Name"), QStringLiteral("Enter supplier name"),
                                                required, 160, 260));
    auto *failing = registerSupplierTextField(QStringLiteral("City"), QStringLiteral("Enter city"), required, 160, 260);
    // The field is still empty, which is the input the validator rejects. Calling validate() by
    // hand brings up the failing state without anyone typing.
    failing->validate();
    column->addWidget(failing);
    column->addWidget(registerSupplierTextField(QStringLiteral("Rack No"), QStringLiteral("Rack"), {}, 160, 260, false,
                                                true));
    // Arguments are matched by position, so reaching the last flag means spelling out the ones
    // before it, including the 1 that the address field below replaces with 3.
    auto *readOnly = registerSupplierTextField(QStringLiteral("GSTIN"), QStringLiteral("GSTIN"), {}, 160, 260, false,
                                               false, 1, true);
    readOnly->setText(QStringLiteral("27AAAAA0000A1Z5"));
    column->addWidget(readOnly);
    column->addWidget(registerSupplierTextField(QStringLiteral("Address"), QStringLiteral("Enter address"), {}, 160, 260,
                                                false, false, 3));

    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    // Without spacing the header cells touch each other, as the columns of a table do.
    headerRow->setSpacing(0);
    const QStringList names{QStringLiteral("S.No."), QStringLiteral("Item Name"), QStringLiteral("Pack"),
                            QStringLiteral("Batch"), QStringLiteral("Expiry"), QStringLiteral("Quantity"),
                            QStringLiteral("MRP"), QStringLiteral("Disc%"), QStringLiteral("S.Rate"),
                            QStringLiteral("GST%"), QStringLiteral("Amount")};
    // The cells are placed in the order they are returned, and adding them to the layout makes the
    // header widget their parent and owner.
    for (QWidget *cell : createColumnsSalesCustomer(names, 800, 1280, false, [] {}))
        headerRow->addWidget(cell);
    column->addWidget(header);
    column->addStretch(1);
    return page;
}
} // namespace

static const bool reg = GalleryRegistry::add(QStringLiteral("Text and fields"), buildTextAndFields);
