// The type-ahead search box and the create-SKU dialog.
//
// Against the stand-in backend: start it (`build/backend/brivana_backend_server
// --port 8765`), then `BRIVANA_BASE_URL=http://127.0.0.1:8765/
// build/tests/widget_gallery_app`, press "Sign in to the stand-in" (the demo
// owner, or BRIVANA_DEMO_PHONE / BRIVANA_DEMO_PASSWORD), and the dialog's
// Search, Scrap and Submit reach it. Without a sign-in the box and the dialog
// work on their own and Submit reports "Some error occured".
#include "gallery/gallery_registry.h"
#include "core/models/drop_down_list_values.h"
#include "core/network/api_constants.h"
#include "core/network/brivana_config_service.h"
#include "core/utils/fire_and_forget.h"
#include "root/app_wiring.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/responsive.h"
#include "widgets/search/common_search.h"
#include "widgets/search/create_new_sku_dialog.h"

#include <QFormLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {

// The source for the search box below. Two names share the start "Parsanvo", so that typing it
// gives more than one choice.
const QStringList kDemoMedicines{
    QStringLiteral("Parsanvo 500 10 Tablets"), QStringLiteral("Parsanvo 650 15 Tablets"),
    QStringLiteral("Azivance 500 3 Tablets"),  QStringLiteral("Cetrizon 10 10 Tablets"),
    QStringLiteral("Pantosec 40 15 Tablets"),  QStringLiteral("Koflin DX Syrup 100 ml"),
    QStringLiteral("Dermaclear Cream 15 g"),   QStringLiteral("Orasal ORS Powder 21.8 g")};

// Takes the text by value, so that the coroutine frame owns it and a caller's string may go away.
QCoro::Task<QList<QString>> demoOptions(QString text)
{
    QList<QString> found;
    // Spaces around the text and its case do not matter: " par " finds both Parsanvo entries. An
    // empty text is contained in every name and so returns all eight.
    for (const QString &name : kDemoMedicines)
        if (name.contains(text.trimmed(), Qt::CaseInsensitive))
            found << name;
    co_return found;
}

// Gives the create dialog something to choose from before a sign-in. Just the packs and the
// packaging types have entries; the other lists are present but empty.
void demoChoiceLists()
{
    DropDownListValues *lists = DropDownListValues::instance();
    // Lists that are already loaded are left alone, so rebuilding the page does not replace those
    // of the service with the demo ones.
    if (!lists->packs().isEmpty())
        return;
    lists->fillInOrder(QByteArrayLiteral(R"({"categories": {}, "variant": [], "formList": [],
        "packs": ["Tablets", "Capsules", "ml", "g"], "temperatures": [], "drugType": [], "trades": [],
        "sellingStatus": [], "skuNameParameters": [], "packagingType": ["Strip", "Bottle", "Tube"],
        "gst": [], "strength": []})"));
}

// Signs the gallery in as the demo owner and loads the stand-in's choice lists.
QCoro::Task<void> signInToStandIn(QPointer<QLabel> status)
{
    // A failed sign-in ends here, and the choice lists stay as they were.
    if (!co_await signInGalleryToStandIn(status))
        co_return;
    // Waits for a second reply after the sign-in. The lists are replaced just when a text came
    // back and the page is still there.
    const std::optional<QByteArray> lists = co_await getBrivanaConfigText(QStringLiteral("dropdown_values"), status);
    if (lists && status)
        DropDownListValues::instance()->fillInOrder(*lists);
}

// The setup calls come before any widget is made, so that the scale, the services and the choice
// lists are ready for the box and the dialog.
QWidget *buildSearch()
{
    if (!Responsive::isInitialized())
        Responsive::init(1280);
    wireSubsystems(); // the dialog reaches the SKU service as in the application
    demoChoiceLists();

    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    auto *chosen = new QLabel(QStringLiteral("nothing chosen"), page);
    QPointer<QLabel> chosenLabel(chosen);
    // The arguments are, in order, the source of the options, the text shown for an option and
    // what to do with a choice. Here an option is a plain string and is its own text.
    auto *box = new CommonSearch<QString>(
        demoOptions, [](const QString &s) { return s; },
        [chosenLabel](const QString &s) {
            if (chosenLabel)
                chosenLabel->setText(QStringLiteral("chosen: ") + s);
        },
        CommonSearchBase::createNewSkuLabel(), {}, {}, page);
    box->field()->setPlaceholderText(QStringLiteral("Type a medicine, e.g. par"));
    box->setMinimumWidth(320);
    form->addRow(QStringLiteral("CommonSearch (texts, + Create New Sku)"), box);
    form->addRow(QStringLiteral("Choice"), chosen);
    // A plain field after the box, which gives the keyboard focus somewhere to go on leaving the
    // search.
    form->addRow(QStringLiteral("Next control"), new QLineEdit(page));

    auto *result = new QLabel(QStringLiteral("no SKU created"), page);
    result->setWordWrap(true);
    QPointer<QLabel> resultLabel(result);
    QPointer<CommonSearch<QString>> boxRef(box);
    // Opens the dialog with whatever stands in the search box at the time of the press, whether or
    // not it was chosen from the list.
    auto *open = new FocusableButton(1280, 800, QColor(AppColors::teal), [resultLabel, boxRef] {
        // The box is used right below for its text, so a deleted one ends the press here.
        if (!boxRef)
            return;
        // The typed text is read now and copied into the coroutine, so later typing does not
        // change the name the dialog starts with.
        fireAndForget(
            [](QPointer<QLabel> label, QPointer<CommonSearch<QString>> owner, QString name) -> QCoro::Task<void> {
                const std::optional<QVariantMap> created = co_await creatNewSkuDialog(owner, name);
                if (!label)
                    co_return;
                // A created SKU is shown as one line of JSON. No value means that the dialog was
                // closed without creating one.
                label->setText(created ? QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(*created))
                                                               .toJson(QJsonDocument::Compact))
                                       : QStringLiteral("closed without a SKU"));
            }(resultLabel, boxRef, boxRef->field()->text()),
            QStringLiteral("gallery create-SKU dialog"));
    }, QStringLiteral("Create SKU from the typed text"));
    form->addRow(QStringLiteral("creatNewSkuDialog"), open);
    form->addRow(QStringLiteral("Created"), result);

    auto *status = new QLabel(QStringLiteral("not signed in; service at ") + ApiConstants::URL(), page);
    QPointer<QLabel> statusLabel(status);
    // Besides signing in, this loads the choice lists of the service over the demo ones.
    auto *signIn = new FocusableButton(1280, 800, QColor(AppColors::teal), [statusLabel] {
        fireAndForget(signInToStandIn(statusLabel), QStringLiteral("gallery sign-in"));
    }, QStringLiteral("Sign in to the stand-in"));
    form->addRow(QStringLiteral("Stand-in"), signIn);
    form->addRow(QString(), status);
    return page;
}

// Just the builder is stored at load time, so the services are wired and the lists filled when the
// gallery is built.
const bool registered = GalleryRegistry::add(QStringLiteral("Search box and create SKU"), buildSearch);

} // namespace
