/*
 * Builds a gallery page that shows the dropdown widgets in their main states: empty, chosen,
 * boxed, read-only and in error. The single and multiple choice ones are templates used here with
 * plain strings, so they share one label function. Each variant gets its own options object, and
 * the change handlers are left empty. The last two rows use a profile model and the purchase
 * navigation options instead of strings.
 */
#include "gallery/gallery_registry.h"
#include "purchase/helpers/purchase_navigation_helper.h"
#include "sku/models/sku_profile1.h"
#include "widgets/dropdowns/common_multi_select_checkbox_dropdown.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/dropdowns/screen_switching_dropdown.h"
#include "widgets/dropdowns/search_field_drop_down.h"
#include "widgets/responsive.h"

#include <QFormLayout>
#include <QLabel>

namespace {
QWidget *buildDropdowns()
{
    if (!Responsive::isInitialized())
        Responsive::init(1280);
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    const QList<QString> statuses{QStringLiteral("Active"), QStringLiteral("Inactive"), QStringLiteral("Blocked")};
    // Turns an item into its shown text. The items are strings already, so it returns them as they
    // are.
    auto label = [](const QString &s) { return s; };

    SingleSelectOptions hint;
    hint.hintText = QStringLiteral("Select status");
    hint.width = 200;
    form->addRow(QStringLiteral("Single, nothing chosen"),
                 new CommonSingleSelectDropdown<QString>(statuses, std::nullopt, label, {}, hint));

    // Sets no width, so this one keeps the default of the options type, unlike the row above with
    // its 200.
    SingleSelectOptions titled;
    titled.title = QStringLiteral("Status");
    titled.isBoxed = true;
    form->addRow(QStringLiteral("Single, boxed with title"),
                 new CommonSingleSelectDropdown<QString>(statuses, statuses.first(), label, {}, titled));

    // Copied after the hint text and width were set, so this row differs from the first only in
    // the error flag. Later changes to the first options would not reach it.
    SingleSelectOptions error = hint;
    error.hasError = true;
    form->addRow(QStringLiteral("Single, error"),
                 new CommonSingleSelectDropdown<QString>(statuses, std::nullopt, label, {}, error));

    // Starts from new options and so sets no hint text; the row passes a chosen value, "Inactive",
    // for the box to show.
    SingleSelectOptions readOnly;
    readOnly.readOnly = true;
    readOnly.width = 200;
    form->addRow(QStringLiteral("Single, read-only"),
                 new CommonSingleSelectDropdown<QString>(statuses, statuses.at(1), label, {}, readOnly));

    const QList<QString> roles{QStringLiteral("Admin"), QStringLiteral("Pharmacist"), QStringLiteral("Cashier"),
                               QStringLiteral("Store Manager")};
    form->addRow(QStringLiteral("Multi, none chosen"),
                 new CommonMultiSelectCheckboxDropdown<QString>(QStringLiteral("select role(s)"), label, roles, {}, {},
                                                                36, 220));
    MultiSelectOptions boxed;
    boxed.isBoxed = true;
    boxed.title = QStringLiteral("Role*");
    // The chosen values are taken from the role list itself, which guarantees that they match:
    // indexes 0 and 2 give "Admin" and "Cashier".
    form->addRow(QStringLiteral("Multi, two chosen"),
                 new CommonMultiSelectCheckboxDropdown<QString>(QStringLiteral("select role(s)"), label, roles, {},
                                                                {roles.at(0), roles.at(2)}, 36, 220, boxed));
    MultiSelectOptions failing;
    failing.hasError = true;
    form->addRow(QStringLiteral("Multi, error"),
                 new CommonMultiSelectCheckboxDropdown<QString>(QStringLiteral("select role(s)"), label, roles, {},
                                                                {roles.at(1)}, 36, 220, failing));

    QList<SkuProfile1> profiles;
    // Each pass makes a new profile with just its name set, so the other fields keep their
    // defaults. "+ Create New Format" is an ordinary entry here, placed between two others.
    for (const QString &name : {QStringLiteral("Migration Format"), QStringLiteral("+ Create New Format"),
                                QStringLiteral("Apollo wholesale")}) {
        SkuProfile1 p;
        p.profileName = name;
        profiles << p;
    }
    auto *picker = new SearchFieldDropDown<SkuProfile1>(600, 800, profiles, {});
    // A fixed width stops the form from stretching the picker across the page.
    picker->setFixedWidth(260);
    form->addRow(QStringLiteral("Format profile picker"), picker);

    // Asks the navigation helper for the options by screen key, so the row follows the helper's
    // list instead of a copy. The handler is empty, so a choice leads nowhere.
    form->addRow(QStringLiteral("Go To (purchase invoice)"),
                 new ScreenSwitchingDropdown(QStringLiteral("Go To"),
                                             PurchaseNavigationHelper::getNavigationOptions(
                                                 QStringLiteral("purchase_invoice")),
                                             32, 160, {}));
    return page;
}
} // namespace

static const bool reg = GalleryRegistry::add(QStringLiteral("Dropdowns"), [] { return buildDropdowns(); });
