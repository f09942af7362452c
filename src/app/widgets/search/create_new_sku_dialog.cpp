/*
 * Runs the "Create New SKU" dialog: a form on the left, web results on the right, and a result map
 * for the caller once an SKU has been created. Everything typed, looked up or in progress lives in
 * a static model, and the dialog redraws itself from that model at every change notification. A
 * web search fills the result list, a press on a tile selects one, the lookup copies its details
 * into the form, and submit validates the form and hands the request to a service registered
 * beforehand. Each clearing of the model raises a generation number; the search and the lookup
 * compare it before and after their wait and drop answers that belong to a cleared form.
 */
#include "widgets/search/create_new_sku_dialog.h"

#include "core/change_notifier.h"
#include "core/logging/logger.h"
#include "core/models/drop_down_list_values.h"
#include "core/services/scrap_services.h"
#include "core/utils/dialog_await.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/json_values.h"
#include "core/views/flash_bar.h"
#include "widgets/buttons/close_icon_button.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/fields/register_supplier_text_field.h"
#include "widgets/focus_helper.h"
#include "widgets/responsive.h"
#include "widgets/rounded_frame.h"
#include "widgets/search/next_control.h"
#include "widgets/styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

using Model = NewSkuCreationPopupModel;

// ---- the model ----

QString NewSkuCreationPopupModel::scrapController;
// These texts are static, so they outlive the dialog: one that closes without clearing the model
// leaves them for the next one to show.
QString NewSkuCreationPopupModel::productNameController;
QString NewSkuCreationPopupModel::packController;
QString NewSkuCreationPopupModel::hsnController;
QString NewSkuCreationPopupModel::companyNameController;
// The web results in display order. Each carries an added "isClicked" flag, which the tiles use
// for their colour.
QList<QJsonObject> NewSkuCreationPopupModel::scrappingResults;
// An index into scrappingResults, or -1 while nothing is selected.
int NewSkuCreationPopupModel::currentSelectedIndex = -1;
// From here to prescriptionReq the values have no field in the form. They are filled by a lookup
// and sent along with the request.
QString NewSkuCreationPopupModel::saltComposition;
QString NewSkuCreationPopupModel::category;
QString NewSkuCreationPopupModel::strength;
QString NewSkuCreationPopupModel::form;
QString NewSkuCreationPopupModel::prescriptionReq;
QString NewSkuCreationPopupModel::imageLink;
// The three busy flags belong to the model, not to one dialog. Each keeps a second run of its
// action from starting, and refresh() shows them on the buttons.
bool NewSkuCreationPopupModel::isSearchLoading = false;
bool NewSkuCreationPopupModel::isScrapLoading = false;
bool NewSkuCreationPopupModel::isSubmitLoading = false;

namespace {

// A choice that takes the first entry of its list when it is first read.
struct DefaultedChoice {
    QString value;
    // Once true the default is not applied again, even if the value set was empty.
    bool taken = false;

    // Reading can change the state. With the list {A, B} the first read stores and returns A; with
    // an empty list it returns an empty text and leaves the default open, so a later read can
    // still take it once the list is filled.
    QString read(const QStringList &list)
    {
        if (!taken && !list.isEmpty()) {
            value = list.first();
            taken = true;
        }
        return value;
    }
    void set(const QString &v)
    {
        value = v;
        taken = true;
    }
};

// The static is local to the function, so it is built at the first call and does not depend on the
// order in which other statics are initialized.
DefaultedChoice &packUnitChoice()
{
    static DefaultedChoice choice;
    return choice;
}

DefaultedChoice &packagingChoice()
{
    static DefaultedChoice choice;
    return choice;
}

// Counts the clearings of the model. A coroutine notes the number before it waits; a different
// number afterwards means the form it worked for is gone.
quint64 &generationCounter()
{
    static quint64 generation = 0;
    return generation;
}

// Holds an empty function until a service is set; submit() then takes its failure path.
NewSkuServices::UploadService &uploadSlot()
{
    static NewSkuServices::UploadService service;
    return service;
}

// Trims each part and leaves out blank ones, so no doubled or trailing space appears: {" Abc ",
// "", "10"} gives "Abc 10".
QString joinedParts(const QStringList &parts)
{
    QStringList kept;
    for (const QString &part : parts)
        if (!part.trimmed().isEmpty())
            kept << part.trimmed();
    return kept.join(QLatin1Char(' '));
}

// A lookup value as text: texts, numbers and flags; anything else is empty.
QString detailText(const QJsonObject &details, const QString &key)
{
    // Flags are handled here, before jsonText, so a JSON true becomes the text "true".
    const QJsonValue value = details.value(key);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return jsonText(value);
}

// Tells a missing or null key from one that is present. An empty text counts as present, so it
// overwrites a field.
bool hasDetail(const QJsonObject &details, const QString &key)
{
    return details.contains(key) && !details.value(key).isNull();
}

void notifyModelChanged()
{
    Model::changes().notifyListeners();
}

} // namespace

// The first read with a filled list stores that list's first entry as the chosen unit; later reads
// return the stored value even if the list changes.
QString NewSkuCreationPopupModel::packDropDownValue()
{
    return packUnitChoice().read(DropDownListValues::instance()->packs());
}

// Does not notify; a caller that wants the dialog redrawn has to do so itself.
void NewSkuCreationPopupModel::setPackDropDownValue(const QString &value)
{
    packUnitChoice().set(value);
}

QString NewSkuCreationPopupModel::packagingType()
{
    return packagingChoice().read(DropDownListValues::instance()->packagingType());
}

void NewSkuCreationPopupModel::setPackagingType(const QString &value)
{
    packagingChoice().set(value);
}

// Empties the whole form and notifies once, at the end, so listeners see only the finished state.
void NewSkuCreationPopupModel::clearModel()
{
    // Makes a search or lookup still under way discard its answer when it resumes.
    ++generationCounter();
    // Setting an empty text also marks the choice as taken, so after a clearing the dropdowns stay
    // unselected instead of going back to the first entry of their lists.
    setPackDropDownValue(QString());
    setPackagingType(QString());
    isSearchLoading = isScrapLoading = isSubmitLoading = false;
    scrappingResults.clear();
    scrapController.clear();
    productNameController.clear();
    packController.clear();
    hsnController.clear();
    companyNameController.clear();
    saltComposition.clear();
    category.clear();
    strength.clear();
    form.clear();
    prescriptionReq.clear();
    imageLink.clear();
    currentSelectedIndex = -1;
    notifyModelChanged();
}

// Goes further than clearModel(): fresh choices take the first entry of their lists again at the
// next read. The generation is not set back; it rises here too.
void NewSkuCreationPopupModel::resetForTesting()
{
    clearModel();
    packUnitChoice() = DefaultedChoice();
    packagingChoice() = DefaultedChoice();
}

quint64 NewSkuCreationPopupModel::generation()
{
    return generationCounter();
}

ChangeNotifier &NewSkuCreationPopupModel::changes()
{
    static ChangeNotifier notifier;
    return notifier;
}

// Joins amount and unit: "10" and "TAB" give "10 TAB", and without a unit just "10".
QString NewSkuCreationPopupModel::packText()
{
    return joinedParts({packController, packDropDownValue()});
}

// The name is derived, not typed: product "Abc" with the pack "10 TAB" becomes "Abc 10 TAB".
QString NewSkuCreationPopupModel::skuName()
{
    return joinedParts({productNameController, packText()});
}

// A snapshot of the model at the moment of the call. The typed texts are trimmed here, while the
// model keeps them as entered; the looked-up details go in unchanged.
QJsonObject NewSkuCreationPopupModel::requestBody()
{
    return QJsonObject{
        {QStringLiteral("skuName"), skuName()},
        {QStringLiteral("product_name"), productNameController.trimmed()},
        {QStringLiteral("marketed_by"), companyNameController.trimmed()},
        {QStringLiteral("packagingType"), packagingType()},
        {QStringLiteral("pack"), packText()},
        {QStringLiteral("hsn"), hsnController.trimmed()},
        {QStringLiteral("salt_composition"), saltComposition},
        {QStringLiteral("category"), category},
        {QStringLiteral("strength"), strength},
        {QStringLiteral("form"), form},
        {QStringLiteral("prescription_req"), prescriptionReq},
        {QStringLiteral("imageLink"), imageLink},
    };
}

// Only skuID and gst come from the reply. The other entries are read from the form, so this has to
// run before clearModel().
QVariantMap NewSkuCreationPopupModel::resultFor(const QJsonObject &reply)
{
    return QVariantMap{
        {QStringLiteral("skuID"), jsonText(reply.value(QLatin1String("skuID")))},
        {QStringLiteral("skuName"), skuName()},
        {QStringLiteral("pack"), packText()},
        {QStringLiteral("packagingType"), packagingType()},
        {QStringLiteral("gst"), jsonText(reply.value(QLatin1String("gst")))},
        {QStringLiteral("hsn"), hsnController.trimmed()},
    };
}

// Marks one result as chosen and all others as not chosen. The flags are part of the list, so a
// new selection makes it differ from the one shown and refresh() rebuilds the tiles. An index out
// of range changes nothing and does not notify.
void NewSkuCreationPopupModel::selectResult(int index)
{
    if (index < 0 || index >= scrappingResults.size())
        return;
    for (int i = 0; i < scrappingResults.size(); ++i)
        scrappingResults[i].insert(QStringLiteral("isClicked"), i == index);
    currentSelectedIndex = index;
    notifyModelChanged();
}

// Merges a lookup's answer into the form. A visible field is replaced only when the answer has a
// non-null value for it, so what the user typed survives a partial answer.
void fillSkuDetails(const QJsonObject &details)
{
    if (hasDetail(details, QStringLiteral("medicine_name")))
        Model::productNameController = detailText(details, QStringLiteral("medicine_name"));
    const QString packaging = detailText(details, QStringLiteral("packagingType")).trimmed();
    // A blank packaging type is ignored, which keeps the current choice.
    if (!packaging.isEmpty()) {
        // The SKU form of the catalogue offers it from now on too.
        DropDownListValues::instance()->addPackagingType(packaging);
        Model::setPackagingType(packaging);
    }
    if (hasDetail(details, QStringLiteral("marketed_by")))
        Model::companyNameController = detailText(details, QStringLiteral("marketed_by"));
    if (hasDetail(details, QStringLiteral("hsn")))
        Model::hsnController = detailText(details, QStringLiteral("hsn")).trimmed();
    if (hasDetail(details, QStringLiteral("pack")))
        Model::packController = detailText(details, QStringLiteral("pack")).trimmed();
    // Not shown: they describe the medicine looked up, so a key it lacks empties them.
    Model::saltComposition = detailText(details, QStringLiteral("salt_composition"));
    Model::category = detailText(details, QStringLiteral("category"));
    Model::strength = detailText(details, QStringLiteral("strength"));
    Model::form = detailText(details, QStringLiteral("form"));
    Model::prescriptionReq = detailText(details, QStringLiteral("prescription_req"));
    notifyModelChanged();
}

// Replaces the result list with the answer for the search text. The busy flag is left to search(),
// which calls this.
QCoro::Task<void> loadSearchResult(QWidget *context)
{
    Logger::writeLog(QStringLiteral("loading the search details from web"));
    const quint64 generation = Model::generation();
    QList<QJsonObject> results = co_await ScrapServices::searchMedicineNameOnWeb(Model::scrapController, context);
    if (generation != Model::generation())
        co_return; // cleared meanwhile
    for (QJsonObject &result : results)
        result.insert(QStringLiteral("isClicked"), false);
    Model::scrappingResults = std::move(results);
    // The old index would point at an unrelated entry of the new list.
    Model::currentSelectedIndex = -1;
    notifyModelChanged();
}

// Looks up the selected result on the web. Without a valid selection it returns an empty object,
// which scrap() takes as nothing to fill in.
QCoro::Task<QJsonObject> loadSkuDetails(QWidget *context)
{
    const int index = Model::currentSelectedIndex;
    if (index < 0 || index >= Model::scrappingResults.size())
        co_return QJsonObject{};
    // A copy, so the lookup does not depend on the list, which another search may replace during
    // the wait.
    const QJsonObject chosen = Model::scrappingResults.at(index);
    const QString url = chosen.value(QLatin1String("medicine_url")).toString();
    // Set before the wait, so the link is stored even when the lookup brings no details.
    Model::imageLink = url;
    co_return co_await ScrapServices::scrapMedicineNameOnWeb(chosen.value(QLatin1String("medicine_name")).toString(),
                                                             url, context);
}

// Builds an underlined dropdown, 12% of the window wide (120 in a window of 1000), that moves the
// focus on after a pick. An empty value shows as no selection.
CommonSingleSelectDropdown<QString> *customDropdown(QWidget *context, const QStringList &items,
                                                    std::function<void(const QString &)> onChanged,
                                                    const QString &value, QWidget *parent)
{
    const QSizeF area = Responsive::windowSize(context);
    SingleSelectOptions options;
    options.width = 0.12 * area.width();
    options.height = 34;
    options.isUnderlined = true;
    options.borderColor = Qt::black;
    // The callback has to exist before the dropdown it refers to. It therefore shares this holder,
    // which is filled right after construction; the QPointer inside turns null if the dropdown is
    // destroyed.
    auto self = std::make_shared<QPointer<QWidget>>();
    auto *dropdown = new CommonSingleSelectDropdown<QString>(
        items, value.isEmpty() ? std::nullopt : std::optional<QString>(value), [](const QString &text) { return text; },
        [onChanged = std::move(onChanged), self](const std::optional<QString> &chosen) {
            // A cleared selection is neither stored nor does it move the focus.
            if (!chosen)
                return;
            // The value is stored before the focus moves on, so whatever reacts to the focus
            // change finds the new choice in the model.
            if (onChanged)
                onChanged(*chosen);
            focusNextControl(*self);
        },
        options, parent);
    *self = dropdown;
    return dropdown;
}

void NewSkuServices::setUploadOrRequestNewSku(UploadService service)
{
    uploadSlot() = std::move(service);
}

// Returns a copy, so a submit under way keeps its service even if another one is set meanwhile.
NewSkuServices::UploadService NewSkuServices::uploadOrRequestNewSku()
{
    return uploadSlot();
}

// ---- the dialog ----

const QString CreateNewSkuDialog::kMandatory = QStringLiteral("Field is mandatory");

namespace {

constexpr QRgb kPanelGrey = 0xFFEDEDED;
constexpr QRgb kSelectedResult = 0xFFBDBDBD;
constexpr QRgb kResult = 0xFFC5E0B4;
// Shared by the text fields and the packaging label, so that their inputs start at the same
// distance from the left.
constexpr int kLabelWidth = 120;

// The validator of the form's text fields: a message for a blank text, spaces included, and
// nothing for a valid one.
std::optional<QString> mandatory(const QString &text)
{
    if (text.trimmed().isEmpty())
        return CreateNewSkuDialog::kMandatory;
    return std::nullopt;
}

// A web result: its name in a rounded box; a press selects it.
class ResultTile : public QLabel {
public:
    ResultTile(const QString &text, bool selected, std::function<void()> onPress)
        : QLabel(text), m_onPress(std::move(onPress))
    {
        setObjectName(QStringLiteral("webResultTile"));
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setCursor(Qt::PointingHandCursor);
        setProperty("selected", selected);
        setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 6px; padding: 8px; color: black; }")
                          .arg(Styles::cssColor(QColor(selected ? kSelectedResult : kResult))));
    }

protected:
    // Accepts every button, so the press does not travel on to the parent widget, but only the
    // left one selects. The selection rebuilds the tiles while this handler is still running.
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (event->button() == Qt::LeftButton && m_onPress)
            m_onPress();
    }

private:
    std::function<void()> m_onPress;
};

// Gives the Search and Scrap buttons their common look; the caller adds the action.
RaisedButton *panelButton(const QString &label, QWidget *parent)
{
    auto *button = new RaisedButton(label, parent);
    const ButtonStyle &style = Styles::buttonStyle();
    button->setBackground(style.background);
    button->setRadius(style.radius);
    button->setLabelStyle(Styles::buttonTextStyle());
    button->setSpinnerGeometry(0, 2); // half the button's height
    // Busy, it ignores presses but keeps the focus where the user left it.
    button->setDisabledWhileLoading(false);
    return button;
}

// Starts hidden. validateForm() shows it when a choice is missing, and refresh() hides it again
// once the model has a value.
QLabel *errorLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("dropdownError"));
    TextStyle{QColor(AppColors::darkRed), 12, 400}.applyTo(label);
    label->hide();
    return label;
}

// A choice of the form with its message under it; a pick is stored through `store`.
QVBoxLayout *choiceColumn(QWidget *context, const QStringList &items, void (*store)(const QString &),
                          const QString &value, const QString &name, QWidget *card,
                          CommonSingleSelectDropdown<QString> **dropdown, QLabel **error)
{
    // The dropdown and its message label go back to the caller through the two pointers, because
    // refresh() and validateForm() need them later.
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    *dropdown = customDropdown(
        context, items,
        [store](const QString &chosen) {
            // The setters passed as `store` do not notify, so this does. The refresh that follows
            // also removes the error mark of a choice just made.
            store(chosen);
            notifyModelChanged();
        },
        value, card);
    (*dropdown)->setObjectName(name);
    column->addWidget(*dropdown);
    *error = errorLabel(card);
    column->addWidget(*error);
    return column;
}

} // namespace

// Builds the widgets, then connects to the model and lets refresh() fill them. The window size is
// read once, here, and later serves layoutCard() as well.
CreateNewSkuDialog::CreateNewSkuDialog(QWidget *context)
    : OverlayDialog(context), m_area(Responsive::windowSize(context))
{
    setObjectName(QStringLiteral("createNewSkuDialog"));
    setWindowTitle(QStringLiteral("Create New SKU"));
    const double W = m_area.width();
    const double H = m_area.height();

    auto *card = new RoundedFrame(this);
    card->setObjectName(QStringLiteral("createNewSkuCard"));
    card->setFill(Qt::white);
    card->setBorder(QColor(AppColors::teal), 3);
    card->setRadius(20);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Create New SKU"), card);
    title->setObjectName(QStringLiteral("createNewSkuTitle"));
    TextStyle{Qt::black, 20, 700}.applyTo(title);
    titleRow->addWidget(title, 1);
    m_close = closeIconButton(Qt::black, 20, card);
    m_close->setObjectName(QStringLiteral("createNewSkuClose"));
    m_close->setFocusPolicy(Qt::NoFocus);
    // Closing by this button discards the entries. The clearing comes before reject(), which does
    // not empty the model itself.
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (Model::isSubmitLoading)
            return;
        Model::clearModel();
        reject();
    });
    titleRow->addWidget(m_close);
    column->addLayout(titleRow);

    auto *body = new QHBoxLayout;
    body->setSpacing(16);
    column->addLayout(body, 1);

    // Left: the form.
    const int panelWidth = qMax(240, qRound(0.2 * W));
    // The 56 equals the card's side margins (20 + 20) plus the 16 between form and panel. In a
    // window 1000 wide the panel gets 240, the form its minimum of 320, a text field 320 - 120 =
    // 200 and the pack field 200 - 120 - 8 = 72.
    const int formWidth = qMax(320, qRound(0.35 * W) - panelWidth - 56);
    const int dropdownWidth = qRound(0.12 * W);
    const int fieldWidth = qMax(120, formWidth - kLabelWidth);
    auto *form = new QVBoxLayout;
    form->setSpacing(10);
    body->addLayout(form);

    auto *searchRow = new QHBoxLayout;
    m_scrapField = new QLineEdit(card);
    m_scrapField->setObjectName(QStringLiteral("webSearchField"));
    m_scrapField->setPlaceholderText(QStringLiteral("Search the medicine on the web"));
    m_scrapField->setStyleSheet(QStringLiteral("QLineEdit { border: none; border-bottom: 1px solid black; padding: 0px;"
                                               " background: transparent; color: black; }"));
    // Typing goes straight into the model without a notification, so a keystroke causes no redraw.
    // Text set by refresh() already comes from the model and is not written back.
    connect(m_scrapField, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!m_refreshing)
            Model::scrapController = text;
    });
    // Enter reaches search() without passing through the button, so the button's busy state cannot
    // hold it back; search() checks the flag itself.
    connect(m_scrapField, &QLineEdit::returnPressed, this,
            [this] { fireAndForget(search(), QStringLiteral("create-SKU web search")); });
    searchRow->addWidget(m_scrapField, 1);
    m_search = panelButton(QStringLiteral("Search"), card);
    m_search->setObjectName(QStringLiteral("webSearchButton"));
    m_search->setAction([this] { fireAndForget(search(), QStringLiteral("create-SKU web search")); });
    searchRow->addWidget(m_search);
    form->addLayout(searchRow);

    // Makes a mandatory text field bound to one text of the model. `value` must point to something
    // that outlives the dialog, as the model's statics do, because the connection keeps the
    // pointer.
    auto textField = [&](const QString &label, const QString &hint, int width, QString *value, bool autofocus) {
        auto *field = new RegisterSupplierTextField(label, hint, mandatory, kLabelWidth, width, autofocus, false, 1,
                                                    false, card);
        connect(field, &RegisterSupplierTextField::textChanged, this, [this, value](const QString &text) {
            if (!m_refreshing)
                *value = text;
        });
        return field;
    };

    m_name = textField(QStringLiteral("Product Name*"), QStringLiteral("Product name"), fieldWidth,
                       &Model::productNameController, true);
    m_name->setObjectName(QStringLiteral("productNameField"));
    form->addWidget(m_name, 0, Qt::AlignLeft);

    auto *packRow = new QHBoxLayout;
    packRow->setSpacing(8);
    m_pack = textField(QStringLiteral("Pack*"), QStringLiteral("10"), qMax(60, fieldWidth - dropdownWidth - 8),
                       &Model::packController, false);
    m_pack->setObjectName(QStringLiteral("packField"));
    packRow->addWidget(m_pack, 0, Qt::AlignTop);
    packRow->addLayout(choiceColumn(context, DropDownListValues::instance()->packs(), &Model::setPackDropDownValue,
                                    Model::packDropDownValue(), QStringLiteral("packUnitDropdown"), card, &m_packUnit,
                                    &m_packUnitError));
    packRow->addStretch(1);
    form->addLayout(packRow);

    m_hsn = textField(QStringLiteral("HSN*"), QStringLiteral("30049099"), fieldWidth, &Model::hsnController, false);
    m_hsn->setObjectName(QStringLiteral("hsnField"));
    form->addWidget(m_hsn, 0, Qt::AlignLeft);

    auto *packagingRow = new QHBoxLayout;
    packagingRow->setSpacing(0);
    auto *packagingLabel = new QLabel(QStringLiteral("Packaging Type*"), card);
    TextStyle{QColor(AppColors::grey), 16, 400}.applyTo(packagingLabel);
    packagingLabel->setFixedWidth(kLabelWidth);
    packagingRow->addWidget(packagingLabel, 0, Qt::AlignTop);
    packagingRow->addLayout(choiceColumn(context, DropDownListValues::instance()->packagingType(), &Model::setPackagingType,
                                         Model::packagingType(), QStringLiteral("packagingTypeDropdown"), card,
                                         &m_packaging, &m_packagingError));
    packagingRow->addStretch(1);
    form->addLayout(packagingRow);

    m_company = textField(QStringLiteral("Company Name*"), QStringLiteral("Marketed by"), fieldWidth,
                          &Model::companyNameController, false);
    m_company->setObjectName(QStringLiteral("companyNameField"));
    form->addWidget(m_company, 0, Qt::AlignLeft);

    m_submit = new FocusableButton(W, H, QColor(AppColors::teal),
                                   [this] { fireAndForget(submit(), QStringLiteral("create-SKU submit")); },
                                   QStringLiteral("Submit"), Model::isSubmitLoading, card);
    m_submit->setObjectName(QStringLiteral("createSkuSubmit"));
    form->addWidget(m_submit, 0, Qt::AlignHCenter);
    form->addStretch(1);

    // Right: the web results.
    auto *panel = new QWidget(card);
    panel->setObjectName(QStringLiteral("webResultsPanel"));
    panel->setAutoFillBackground(true);
    QPalette grey = panel->palette();
    grey.setColor(QPalette::Window, QColor(kPanelGrey));
    panel->setPalette(grey);
    panel->setFixedSize(panelWidth, qMax(300, qRound(0.42 * H)));
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(0, 0, 0, 8);
    // The order of the pages matters: rebuildResults() picks them by index, 0 for the message and
    // 1 for the tiles with the Scrap button.
    m_resultsStack = new QStackedWidget(panel);
    m_noResults = new QLabel(QStringLiteral("No results found"), m_resultsStack);
    m_noResults->setObjectName(QStringLiteral("noResultsLabel"));
    m_noResults->setAlignment(Qt::AlignCenter);
    m_resultsStack->addWidget(m_noResults);
    auto *resultsPage = new QWidget(m_resultsStack);
    auto *resultsColumn = new QVBoxLayout(resultsPage);
    resultsColumn->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(resultsPage);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(qMax(220, qRound(0.35 * H)));
    auto *tiles = new QWidget(scroll);
    m_tileColumn = new QVBoxLayout(tiles);
    m_tileColumn->setContentsMargins(8, 8, 8, 8);
    m_tileColumn->setSpacing(8);
    // The stretch stays last, since tiles are inserted in front of it; it keeps a short list at
    // the top.
    m_tileColumn->addStretch(1);
    scroll->setWidget(tiles);
    resultsColumn->addWidget(scroll, 1);
    m_scrap = panelButton(QStringLiteral("Scrap"), resultsPage);
    m_scrap->setObjectName(QStringLiteral("scrapButton"));
    m_scrap->setAction([this] { fireAndForget(scrap(), QStringLiteral("create-SKU web lookup")); });
    resultsColumn->addWidget(m_scrap, 0, Qt::AlignHCenter);
    m_resultsStack->addWidget(resultsPage);
    panelColumn->addWidget(m_resultsStack);
    body->addWidget(panel, 0, Qt::AlignTop);

    setCard(card);
    // With the dialog as receiver, Qt ends the connection when the dialog is destroyed, although
    // the notifier lives on.
    connect(&Model::changes(), &ChangeNotifier::changed, this, &CreateNewSkuDialog::refresh);
    // No notification comes from opening the dialog, so this first call shows what the model
    // already holds, such as a name passed in by the caller.
    refresh();
    FocusHelper::requestFocusSafely(m_name->lineEdit());
}

CreateNewSkuDialog::~CreateNewSkuDialog() = default;

QLineEdit *CreateNewSkuDialog::scrapField() const
{
    return m_scrapField;
}

// Centres the card at 35% by 55% of the window size, but never below what its layout needs. A
// window of 1600 by 900 asks for 560 by 495.
void CreateNewSkuDialog::layoutCard()
{
    QWidget *c = card();
    if (!c)
        return;
    const int w = qMax(qRound(0.35 * m_area.width()), c->layout() ? c->layout()->minimumSize().width() : 1);
    const int h = qMax(qRound(0.55 * m_area.height()), c->layout() ? c->layout()->minimumSize().height() : 1);
    c->setFixedSize(w, h);
    c->move((width() - w) / 2, (height() - h) / 2);
}

// Copies the model into the widgets; nothing flows back while m_refreshing is set. It runs at
// every notification, so it has to leave alone whatever already matches.
void CreateNewSkuDialog::refresh()
{
    m_refreshing = true;
    // QLineEdit::setText moves the cursor to the end and drops the selection, so an unchanged
    // field is skipped.
    auto setText = [](auto *field, const QString &text) {
        if (field->text() != text)
            field->setText(text);
    };
    setText(m_scrapField, Model::scrapController);
    setText(m_name, Model::productNameController);
    setText(m_pack, Model::packController);
    setText(m_hsn, Model::hsnController);
    setText(m_company, Model::companyNameController);
    // The items are brought up to date before the value is set, so that the value meets the
    // current list. A lookup may have added a packaging type.
    if (m_packUnit->items() != DropDownListValues::instance()->packs())
        m_packUnit->setItems(DropDownListValues::instance()->packs());
    const QString unit = Model::packDropDownValue();
    m_packUnit->setValue(unit.isEmpty() ? std::nullopt : std::optional<QString>(unit));
    if (m_packaging->items() != DropDownListValues::instance()->packagingType())
        m_packaging->setItems(DropDownListValues::instance()->packagingType());
    const QString packaging = Model::packagingType();
    m_packaging->setValue(packaging.isEmpty() ? std::nullopt : std::optional<QString>(packaging));
    // Only removes errors. Marking a missing choice is left to validateForm(), so an untouched
    // form shows none.
    if (!unit.isEmpty()) {
        m_packUnit->setHasError(false);
        m_packUnitError->hide();
    }
    if (!packaging.isEmpty()) {
        m_packaging->setHasError(false);
        m_packagingError->hide();
    }
    m_search->setLoading(Model::isSearchLoading);
    m_scrap->setLoading(Model::isScrapLoading);
    m_submit->setLoading(Model::isSubmitLoading);
    // While a creation is under way the close button and outside clicks are switched off, in line
    // with reject().
    m_close->setEnabled(!Model::isSubmitLoading);
    setDismissOnOutsideClick(!Model::isSubmitLoading);
    // The comparison covers the "isClicked" flags too, so a changed selection rebuilds the tiles,
    // while other notifications leave them in place.
    if (Model::scrappingResults != m_shownResults)
        rebuildResults();
    m_refreshing = false;
}

void CreateNewSkuDialog::rebuildResults()
{
    m_shownResults = Model::scrappingResults;
    // This may run inside the press handler of one of these tiles, so they are hidden now and
    // deleted only when control returns to the event loop.
    for (QLabel *tile : std::as_const(m_tiles)) {
        tile->hide();
        tile->deleteLater();
    }
    m_tiles.clear();
    for (int i = 0; i < m_shownResults.size(); ++i) {
        const QJsonObject &result = m_shownResults.at(i);
        auto *tile = new ResultTile(result.value(QLatin1String("medicine_name")).toString(),
                                    result.value(QLatin1String("isClicked")).toBool(), [i] { Model::selectResult(i); });
        // Old tiles can still be in the layout until they are deleted. Inserting at i puts the new
        // ones before them and before the stretch, in the order of the results.
        m_tileColumn->insertWidget(i, tile);
        m_tiles << tile;
    }
    m_resultsStack->setCurrentIndex(m_shownResults.isEmpty() ? 0 : 1);
}

// Checks every field and both choices without stopping at the first failure, so the user sees all
// messages at once.
bool CreateNewSkuDialog::validateForm()
{
    bool ok = true;
    for (RegisterSupplierTextField *field : {m_name, m_pack, m_hsn, m_company})
        ok &= !field->validate().has_value();
    // No unit or packaging type would send a pack such as "10 " and an SKU without its form.
    const std::pair<CommonSingleSelectDropdown<QString> *, QLabel *> choices[] = {
        {m_packUnit, m_packUnitError}, {m_packaging, m_packagingError}};
    for (const auto &[dropdown, error] : choices) {
        // No selection and a blank one are both missing; after a clearing the model holds an empty
        // text for each choice.
        const bool missing = !dropdown->value() || dropdown->value()->trimmed().isEmpty();
        dropdown->setHasError(missing);
        error->setText(missing ? kMandatory : QString());
        error->setVisible(missing);
        ok &= !missing;
    }
    return ok;
}

void CreateNewSkuDialog::reject()
{
    // The creation under way decides how the dialog closes.
    if (Model::isSubmitLoading)
        return;
    OverlayDialog::reject();
}

// Runs the web search behind a busy flag. After the wait it uses only the static model and nothing
// of the dialog.
QCoro::Task<void> CreateNewSkuDialog::search()
{
    if (Model::isSearchLoading)
        co_return;
    // Set before the first wait, so another Enter or press during the search returns at the check
    // above.
    Model::isSearchLoading = true;
    notifyModelChanged();
    const quint64 generation = Model::generation();
    co_await loadSearchResult(this);
    // After a clearing the flag is already down, and a newer search may have raised it again, so
    // an outdated run leaves it alone.
    if (generation == Model::generation())
        Model::isSearchLoading = false;
    notifyModelChanged();
}

// Looks up the selected result and fills the form with it. The selection is read at the start, so
// picking another tile during the wait does not change which medicine is fetched.
QCoro::Task<void> CreateNewSkuDialog::scrap()
{
    if (Model::isScrapLoading)
        co_return;
    Model::isScrapLoading = true;
    notifyModelChanged();
    const quint64 generation = Model::generation();
    const QJsonObject details = co_await loadSkuDetails(this);
    if (generation != Model::generation()) {
        notifyModelChanged();
        co_return;
    }
    // Lowered before the form is filled, because fillSkuDetails() notifies and that refresh should
    // already show the button idle.
    Model::isScrapLoading = false;
    // Empty when nothing was selected or the lookup brought nothing; the form then stays as it is.
    if (!details.isEmpty())
        fillSkuDetails(details);
    notifyModelChanged();
}

// Sends the form to the registered service. Success closes the dialog with the created SKU and
// clears the model; failure keeps the entries.
QCoro::Task<void> CreateNewSkuDialog::submit()
{
    if (Model::isSubmitLoading || !validateForm())
        co_return;
    Model::isSubmitLoading = true;
    notifyModelChanged();
    // The dialog and its caller can both be destroyed during the wait, so afterwards they are
    // reached only through these pointers.
    QPointer<CreateNewSkuDialog> self(this);
    QPointer<QWidget> caller(context());
    // Taken before the wait, so the request holds the values that were just validated.
    const QJsonObject body = Model::requestBody();
    const NewSkuServices::UploadService upload = NewSkuServices::uploadOrRequestNewSku();
    std::optional<QJsonObject> reply;
    // A missing service, an exception and an answer without a reply all leave `reply` empty and
    // share the failure path below.
    try {
        if (upload)
            reply = co_await upload(body, this);
        else
            Logger::writeLog(QStringLiteral("Error in uploading sku: no SKU service"));
    } catch (const std::exception &e) {
        Logger::writeLog(QStringLiteral("Error in uploading sku: ") + QString::fromUtf8(e.what()));
    }
    // Lowered on both paths: a failed try can be repeated, and the dialog can be closed again.
    Model::isSubmitLoading = false;
    // The warning appears over the dialog if it still exists, otherwise over the widget that
    // opened it.
    if (!reply) {
        // Everything typed stays for another try.
        showWarningFlashBar(self ? static_cast<QWidget *>(self) : caller.data(), QStringLiteral("Some error occured"));
        notifyModelChanged();
        co_return;
    }
    // Has to come before clearModel(), since most of the result is read from the form.
    const QVariantMap created = Model::resultFor(*reply);
    if (self) {
        // Stored before accept(), so that it is in place when the code waiting for the dialog
        // resumes.
        self->m_created = created;
        self->accept();
    }
    showSuccessFlashBar(caller, QStringLiteral("Sku created successfully"));
    // Comes last and also raises the generation, so a search or lookup still running cannot write
    // into the next form.
    Model::clearModel();
}

// Opens the dialog, waits until it closes and returns what was created.
QCoro::Task<std::optional<QVariantMap>> creatNewSkuDialog(QWidget *context, QString initialName)
{
    // The model is filled before the dialog is built, so the first refresh shows the name both as
    // product name and as search text. An empty name leaves whatever the model still holds.
    if (!initialName.isEmpty()) {
        Model::productNameController = initialName;
        Model::scrapController = initialName;
    }
    auto *dialog = new CreateNewSkuDialog(context);
    QPointer<CreateNewSkuDialog> guard(dialog);
    co_await awaitDialog(dialog);
    std::optional<QVariantMap> result;
    // If the dialog was destroyed during the wait, for example along with its parent, the result
    // stays empty. Otherwise it is read before the dialog is handed over for deletion.
    if (guard) {
        result = guard->createdSku();
        guard->deleteLater();
    }
    co_return result;
}
