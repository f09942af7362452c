/*
 * Builds the form for creating or editing a SKU and keeps it in step with an EditSKUState, which
 * holds the values. An edit goes from a widget to the state; the state's changed signal calls
 * refresh, which writes the state back into the widgets. The build functions enter their controls
 * in m_fields, m_messages and m_choices, and refresh walks these, so a control left out of them is
 * not updated there. m_refreshing marks the time when refresh itself sets values, so that handlers
 * do not take these for user input. The body and the side panel must both exist before the first
 * refresh.
 */
#include "sku/views/edit_sku.h"

#include "core/logging/logger.h"
#include "core/models/drop_down_list_values.h"
#include "core/navigation/screen_factory.h"
#include "core/session/session_providers.h"
#include "core/session/store_settings.h"
#include "core/state/shared_states.h"
#include "core/utils/fire_and_forget.h"
#include "core/views/flash_bar.h"
#include "shortcuts/services/global_grid_focus_service.h"
#include "shortcuts/services/screen_tracking_service.h"
#include "sku/views/sku_navigation.h"
#include "widgets/app_icons.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/dropdowns/common_multi_select_checkbox_dropdown.h"
#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/fields/register_supplier_text_field.h"
#include "widgets/frame/common_structure_view.h"
#include "widgets/images/sku_picture_box.h"
#include "widgets/responsive.h"
#include "widgets/search/next_control.h"
#include "widgets/styles.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

using Text = EditSKUState::Text;

namespace {

QJsonObject recordArgument(const QVariantList &args, int index)
{
    // QVariantList::value gives an invalid QVariant past the end, which turns into an empty map
    // and so into an empty record. The exact type test below keeps map arguments on the
    // fromVariantMap path.
    const QVariant value = args.value(index);
    if (value.canConvert<QJsonObject>() && value.metaType() == QMetaType::fromType<QJsonObject>())
        return value.toJsonObject();
    return QJsonObject::fromVariantMap(value.toMap());
}

const ScreenRegistration editSkuRegistration(QStringLiteral("EditSKU"), [](const QVariantList &args) -> QWidget * {
    // The arguments are the record, the edit mode and the stored pictures. Missing ones read as an
    // empty record, a new SKU and no pictures.
    return new EditSKU(recordArgument(args, 0), args.value(1).toBool(), args.value(2).toStringList());
});

// One row: the Product Name field of the open form.
std::optional<QList<GridRow>> readEditSkuRows(QWidget *)
{
    // With no form open the answer is "no rows to read" (nullopt), which differs from an empty
    // list.
    EditSKUState *form = EditSKUState::currentInstance();
    if (!form)
        return std::nullopt;
    // The function in the row may be called after the form has closed; the guarded pointer then
    // gives no widget instead of a dangling one.
    const QPointer<EditSKUState> guard(form);
    return QList<GridRow>{GridRow{form->text(Text::ProductName), [guard]() -> QWidget * {
                                      return guard ? guard->productNameFocusNode() : nullptr;
                                  }}};
}

// Control sizes are fractions of this size, so an empty window size would make them zero. The
// stand-by size gives usable ones: 0.11 of 1280 is 140.8 wide, 0.045 of 800 is 36 high.
QSizeF windowOf(const QWidget *widget)
{
    const QSizeF size = Responsive::windowSize(widget);
    return size.isEmpty() ? QSizeF(1280, 800) : size;
}

// A trailing "*" in the text is what makes the label bold and black: "Pack*" is shown as required,
// "Salt" is plain grey. This is appearance only; the check of the value is the state's fieldError.
QLabel *greyLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    const bool required = text.endsWith(QLatin1Char('*'));
    TextStyle{required ? QColor(Qt::black) : QColor(AppColors::grey), 14, required ? 700 : 400}.applyTo(label);
    return label;
}

RaisedButton *actionButton(const QString &label, const QString &name, QWidget *parent)
{
    auto *button = new RaisedButton(label, parent);
    button->setObjectName(name);
    button->setBackground(QColor(AppColors::teal));
    button->setLabelStyle(TextStyle{Qt::white, 15, 700});
    // The button stays usable while its request runs; presses wait for it to end.
    button->setDisabledWhileLoading(false);
    button->setMinimumSize(110, 34);
    return button;
}

// The medicine's name when a record is picked, as the list and search give it.
QString recordName(const QJsonObject &record)
{
    return record.value(QLatin1String("medicine_name")).toString();
}

} // namespace

// The order of the steps matters. The state comes first because the build functions ask it for the
// mode and the current choices. Next come the body and the side panel, whose widgets refresh uses
// partly without a null check, and only then the first refresh. State and scaffold are children of
// this widget and are deleted with it.
EditSKU::EditSKU(QJsonObject skuData, bool isEditMode, QStringList images, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EditSKU"));
    // Recorded before the form loads, as the form's first step.
    ScreenTrackingService::setCurrentScreen(QStringLiteral("EditSku"), this);
    m_state = new EditSKUState(std::move(skuData), isEditMode, std::move(images),
                               UIComponentEntitlementController::getUIControlForRole(QStringLiteral("sku_edit")), this);
    connect(m_state, &ChangeNotifier::changed, this, &EditSKU::refresh);
    connect(m_state, &EditSKUState::warning, this, [this](const QString &text) { showWarningFlashBar(this, text); });
    connect(m_state, &EditSKUState::success, this, [this](const QString &text) {
        // A save empties the form for the next SKU: its fields start unchecked again.
        m_submitted = false;
        m_touched.clear();
        refresh();
        showSuccessFlashBar(this, text);
    });

    QWidget *body = buildBody();
    CommonStructureView::Options options;
    options.isCollapsible = true;
    options.sideWidget = buildSidePanel();
    const QPointer<EditSKU> self(this);
    m_scaffold = new CommonStructureView(
        body,
        [self](QJsonObject record) {
            if (self)
                self->onRecordChosen(record);
        },
        [] {}, QStringLiteral("Sku"), false, options, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);

    // In store-only mode the product block is not built, so the map has no Product Name field and
    // a null pointer is passed.
    m_state->setProductNameFocusNode(m_fields.value(Text::ProductName));
    // The name must match the one given to setCurrentScreen above, "EditSku"; the screen
    // registration at the top spells it "EditSKU", and strings compare by case.
    GlobalGridFocusService::registerRowReader(QStringLiteral("EditSku"), &readEditSkuRows);
    refresh();
    openingSteps();
}

EditSKU::~EditSKU() = default;

void EditSKU::openingSteps()
{
    // A zero timer runs once control is back in the event loop, when the caller has had the chance
    // to show the form; inside the constructor isVisible would still be false. With this as the
    // context object, the call is dropped if the form is deleted first.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            SharedStates::get<CollapseProvider>()->setCollapse(StoreSettings::defaultSidebarUserPreference, true);
    });
}

// ---- building ----

QWidget *EditSKU::buildBody()
{
    // Which parts are built depends on the mode: the search row only for a new SKU, the product
    // and classification blocks only when more than the store details can be edited. The store
    // block and the submit button are there in each mode. The members of a part that is not built
    // are the ones refresh tests for null.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("editSkuScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);

    auto *title = new QLabel(QStringLiteral("Manage Stock Keeping Units"), body);
    title->setObjectName(QStringLiteral("editSkuTitle"));
    TextStyle{Qt::black, 22, 700}.applyTo(title);
    column->addWidget(title);

    const bool storeOnly = m_state->isOnlyStoreSpecificDetailsEditMode();
    if (storeOnly) {
        // Set once from the opening record; refresh does not renew this heading.
        m_heading = new QLabel(recordName(m_state->skuData()), body);
        m_heading->setObjectName(QStringLiteral("skuNameHeading"));
        m_heading->setAlignment(Qt::AlignCenter);
        TextStyle{Qt::black, 18, 700}.applyTo(m_heading);
        column->addWidget(m_heading);
    }

    if (!m_state->isEditMode()) {
        m_searchRow = new QWidget(body);
        auto *row = new QHBoxLayout(m_searchRow);
        row->setContentsMargins(0, 0, 0, 0);
        // The search text goes through textField like the others, so the state has it before the
        // button is pressed. It gets no message label and therefore shows no field error.
        QLineEdit *scrap = textField(Text::Scrap, QStringLiteral("webSearchField"));
        row->addWidget(scrap, 1);
        m_search = actionButton(QStringLiteral("Search"), QStringLiteral("searchButton"), m_searchRow);
        m_search->setAction([this] { pressSearch(); });
        row->addWidget(m_search);
        column->addWidget(m_searchRow);
    }

    if (!storeOnly) {
        m_productBlock = buildProductBlock();
        column->addWidget(m_productBlock);
        auto *divider = new QFrame(body);
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(AppColors::darkGreen).name()));
        column->addWidget(divider);
        m_classification = buildClassification();
        column->addWidget(m_classification);
        m_wideFields = new QWidget(body);
        auto *wide = new QVBoxLayout(m_wideFields);
        wide->setContentsMargins(0, 0, 0, 0);
        wide->addWidget(labelled(QStringLiteral("Description"),
                                 fieldWithMessage(Text::Description, textField(Text::Description, "descriptionField"))));
        wide->addWidget(
            labelled(QStringLiteral("Notes"), fieldWithMessage(Text::Notes, textField(Text::Notes, "notesField"))));
        column->addWidget(m_wideFields);
    }

    // Built in each mode, which is why refresh uses m_sellLoose without a null check.
    column->addWidget(buildStoreBlock());

    m_submit = actionButton(QStringLiteral("Submit"), QStringLiteral("submitButton"), body);
    m_submit->setAction([this] { pressSubmit(); });
    column->addWidget(m_submit, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // The scroll area takes ownership of the body here. The layout has to be set on the body
    // before this call for the content to show properly.
    scroll->setWidget(body);
    return scroll;
}

// Makes a field and ties it to one text of the state. m_fields holds one editor per key, so a
// second field for the same text would push the first out of refresh. The field has no parent yet;
// the layout it is put into gives it one.
QLineEdit *EditSKU::textField(Text text, const QString &objectName)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(objectName);
    edit->installEventFilter(this);
    m_fields.insert(text, edit);
    // textEdited reports typing but not setText, so the texts refresh writes do not come back here
    // as edits.
    connect(edit, &QLineEdit::textEdited, this, [this, text](const QString &value) {
        // Marked before the state is told, because editText can lead to a refresh at once, and
        // refresh reads the mark to decide whether the field's error may show.
        m_touched.insert(text, true);
        m_state->editText(text, value);
    });
    return edit;
}

// Puts a hidden message line under the field and enters it in m_messages, where refresh fills it
// from fieldError. The text passed must be the one the field was made with, or the error of
// another field would appear here.
QWidget *EditSKU::fieldWithMessage(Text text, QLineEdit *edit)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(edit);
    auto *message = new QLabel(box);
    // Derived from the field's name, which must be set by now: "hsnField" gives "hsnFieldMessage".
    message->setObjectName(edit->objectName() + QStringLiteral("Message"));
    TextStyle{QColor(AppColors::darkRed), 12, 400}.applyTo(message);
    message->hide();
    column->addWidget(message);
    m_messages.insert(text, message);
    return box;
}

QWidget *EditSKU::labelled(const QString &label, QWidget *control, const QString &tooltip)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel *name = greyLabel(label, row);
    // One width for the labels lets the controls of different rows start at the same edge; the
    // control takes the rest through its stretch of 1.
    name->setFixedWidth(150);
    layout->addWidget(name, 0, Qt::AlignTop);
    if (!tooltip.isEmpty()) {
        auto *info = new QLabel(row);
        info->setObjectName(QStringLiteral("infoTooltip"));
        info->setPixmap(AppIcons::icon(AppIcons::Kind::Info, QColor(AppColors::grey)).pixmap(16, 16));
        info->setToolTip(tooltip);
        layout->addWidget(info, 0, Qt::AlignTop);
    }
    layout->addWidget(control, 1);
    return row;
}

// Takes functions rather than values for the list, the current choice and the error, because these
// change while the form is open: refresh asks for them again each time. hasError may be left empty
// for a dropdown that shows no error.
SingleSelectDropdownBase *EditSKU::buildCustomDropdown(const QString &name, std::function<QStringList()> items,
                                                       std::function<void(const QString &)> onChanged,
                                                       std::function<QString()> current,
                                                       std::function<bool()> hasError)
{
    const QSizeF window = windowOf(this);
    // The size is worked out once from the window at building time.
    SingleSelectOptions options;
    options.width = window.width() * 0.11;
    options.height = window.height() * 0.045;
    // The handler moves the focus on from the control itself, known once it is made.
    auto self = std::make_shared<QPointer<QWidget>>();
    auto *control = new CommonSingleSelectDropdown<QString>(
        items(), EditSKUState::shownChoice(items(), current()), [](const QString &item) { return item; },
        [this, self, onChanged](const std::optional<QString> &choice) {
            // Two reports are dropped here: a cleared choice, which therefore does not reach the
            // state, and changes that come while refresh sets the value, which would otherwise be
            // sent back as a user's pick.
            if (!choice || m_refreshing)
                return;
            // The state is told first and the focus moves second. The choice can set off a refresh
            // or more, so the guarded pointer is tested again before the control is used.
            onChanged(*choice);
            if (*self)
                focusNextControl(*self);
        },
        options);
    *self = control;
    control->setObjectName(name);
    // items and current are moved only now, since the construction above still calls them.
    m_choices.append(Choice{control, std::move(items), std::move(current), std::move(hasError)});
    m_dropdowns.insert(name, control);
    return control;
}

// Builds a stack of two pages whose order is fixed by the addWidget calls: page 0 is the carousel
// of stored pictures, page 1 the box for picking one. refresh selects the page by these numbers,
// so a page added in front would shift them.
QWidget *EditSKU::buildImageArea()
{
    auto *area = new QWidget;
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    m_imageArea = new QStackedWidget(area);
    m_imageArea->setObjectName(QStringLiteral("imageArea"));
    const QSize slot(180, 180);

    // The stored pictures, one at a time, with arrows and the add button under them.
    auto *carousel = new QWidget(m_imageArea);
    auto *carouselColumn = new QVBoxLayout(carousel);
    carouselColumn->setContentsMargins(0, 0, 0, 0);
    auto *strip = new QHBoxLayout;
    auto *previous = new QToolButton(carousel);
    previous->setObjectName(QStringLiteral("previousImage"));
    previous->setIcon(AppIcons::icon(AppIcons::Kind::ChevronLeft));
    connect(previous, &QToolButton::clicked, this, [this] { showImage(-1); });
    // The picture slides within a clipped slot of its own size.
    auto *viewport = new QWidget(carousel);
    viewport->setObjectName(QStringLiteral("carouselViewport"));
    viewport->setFixedSize(slot);
    m_carouselPicture = new SkuPictureBox(QString(), slot, viewport);
    m_carouselPicture->setObjectName(QStringLiteral("carouselPicture"));
    // Placed by hand and not by a layout, because a layout would set the position itself and work
    // against the slide.
    m_carouselPicture->setGeometry(QRect(QPoint(0, 0), slot));
    m_slide = new QPropertyAnimation(m_carouselPicture, "pos", this);
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::Linear);
    // The end is the same for each slide, so it is set once; showImage supplies only the start.
    m_slide->setEndValue(QPoint(0, 0));
    auto *next = new QToolButton(carousel);
    next->setObjectName(QStringLiteral("nextImage"));
    next->setIcon(AppIcons::icon(AppIcons::Kind::ChevronRight));
    connect(next, &QToolButton::clicked, this, [this] { showImage(1); });
    strip->addWidget(previous);
    strip->addWidget(viewport);
    strip->addWidget(next);
    carouselColumn->addLayout(strip);
    auto *add = new QToolButton(carousel);
    add->setObjectName(QStringLiteral("addImageButton"));
    add->setIcon(AppIcons::icon(AppIcons::Kind::Add, Qt::white));
    add->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(QColor(AppColors::darkGreen).name()));
    connect(add, &QToolButton::clicked, this, [this] { pressAddImage(); });
    carouselColumn->addWidget(add, 0, Qt::AlignHCenter);
    m_imageArea->addWidget(carousel);

    // No stored picture: a grey box showing the first one picked; a click picks one.
    auto *empty = new QToolButton(m_imageArea);
    empty->setObjectName(QStringLiteral("pickImageBox"));
    empty->setStyleSheet(QStringLiteral("QToolButton { background: #e0e0e0; border-radius: 10px; }"));
    empty->setIcon(AppIcons::icon(AppIcons::Kind::Add, QColor(AppColors::grey)));
    empty->setIconSize(QSize(40, 40));
    // Ten pixels more than the picture on each side: 200 by 200 around a slot of 180.
    empty->setFixedSize(slot + QSize(20, 20));
    auto *emptyLayout = new QVBoxLayout(empty);
    m_pickedPicture = new SkuPictureBox(QString(), slot, empty);
    m_pickedPicture->setObjectName(QStringLiteral("pickedPicture"));
    // The picture covers the button, so it lets mouse events through; otherwise it would receive
    // the clicks meant for the button.
    m_pickedPicture->setAttribute(Qt::WA_TransparentForMouseEvents);
    emptyLayout->addWidget(m_pickedPicture);
    connect(empty, &QToolButton::clicked, this, [this] { pressAddImage(); });
    m_imageArea->addWidget(empty);

    column->addWidget(m_imageArea);
    column->addWidget(greyLabel(QStringLiteral("Image Link"), area));
    column->addWidget(fieldWithMessage(Text::ImageLink, textField(Text::ImageLink, "imageLinkField")));
    return area;
}

// A grid of two columns: the picture and a few fields on the left over both rows, the name strip
// above the other fields on the right. The right column has the only stretch and takes the spare
// width.
QWidget *EditSKU::buildProductBlock()
{
    auto *block = new QWidget;
    auto *grid = new QGridLayout(block);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);

    auto *left = new QWidget(block);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->addWidget(buildImageArea());
    leftColumn->addWidget(labelled(QStringLiteral("Salt"), fieldWithMessage(Text::Salt, textField(Text::Salt, "saltField"))));
    leftColumn->addWidget(labelled(QStringLiteral("Tablets in a Strip"),
                                   fieldWithMessage(Text::TabletsInAStrip,
                                                    textField(Text::TabletsInAStrip, "tabletsInAStripField"))));
    m_prescription = new QCheckBox(QStringLiteral("Prescription Required"), left);
    m_prescription->setObjectName(QStringLiteral("prescriptionRequired"));
    // toggled also fires when refresh calls setChecked, unlike clicked, hence the test of
    // m_refreshing.
    connect(m_prescription, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing)
            m_state->setPrescriptionRequired(on);
    });
    leftColumn->addWidget(m_prescription);
    leftColumn->addStretch(1);
    grid->addWidget(left, 0, 0, 2, 1, Qt::AlignTop);

    // The SKU's name in its light green strip, the parameters it is made of beside it.
    auto *strip = new QWidget(block);
    strip->setStyleSheet(QStringLiteral("background: %1;").arg(QColor(AppColors::paleGreen).name()));
    auto *stripRow = new QHBoxLayout(strip);
    QLineEdit *name = textField(Text::SkuName, QStringLiteral("skuNameField"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    stripRow->addWidget(name, 1);
    const QSizeF window = windowOf(this);
    // The choices that make up the name are a fixed list, passed once; refresh renews just the
    // selection and the error mark.
    m_parameters = new CommonMultiSelectCheckboxDropdown<QString>(
        QStringLiteral("Choose parameter(s)"), [](const QString &item) { return item; },
        EditSKUState::skuNameParameters(),
        [this](const QList<QString> &selection) {
            if (!m_refreshing)
                m_state->chooseSkuNameParameters(selection);
        },
        m_state->chosenSkuNameParameters(), window.height() * 0.045, window.width() * 0.14, {}, strip);
    m_parameters->setObjectName(QStringLiteral("skuNameParameters"));
    stripRow->addWidget(m_parameters);
    grid->addWidget(strip, 0, 1);

    auto *fields = new QWidget(block);
    auto *column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(labelled(QStringLiteral("Product Name*"),
                               fieldWithMessage(Text::ProductName, textField(Text::ProductName, "productNameField"))));

    // The amount and its unit are two controls with two values in the state: the text field goes
    // through editText, the dropdown through chooseStrengthUnit.
    auto *strength = new QWidget(fields);
    auto *strengthRow = new QHBoxLayout(strength);
    strengthRow->setContentsMargins(0, 0, 0, 0);
    strengthRow->addWidget(fieldWithMessage(Text::Strength, textField(Text::Strength, "strengthField")), 1);
    strengthRow->addWidget(buildCustomDropdown(
        QStringLiteral("strengthUnitDropdown"), [] { return DropDownListValues::instance()->strength(); },
        [this](const QString &unit) { m_state->chooseStrengthUnit(unit); }, [this] { return m_state->strengthUnit(); }));
    column->addWidget(labelled(QStringLiteral("Strength"), strength));

    column->addWidget(labelled(QStringLiteral("Variant"),
                               fieldWithMessage(Text::Variant, textField(Text::Variant, "variantField")),
                               QStringLiteral("Flavour,color etc.")));

    // Like the strength, an amount and a unit. The unit is marked wrong while packError is set and
    // the unit is still empty, so picking one removes the mark at the next refresh even if the
    // flag stays set.
    auto *pack = new QWidget(fields);
    auto *packRow = new QHBoxLayout(pack);
    packRow->setContentsMargins(0, 0, 0, 0);
    packRow->addWidget(fieldWithMessage(Text::Pack, textField(Text::Pack, "packField")), 1);
    packRow->addWidget(buildCustomDropdown(
        QStringLiteral("packUnitDropdown"), [] { return DropDownListValues::instance()->packs(); },
        [this](const QString &unit) { m_state->choosePackUnit(unit); }, [this] { return m_state->pack(); },
        [this] { return m_state->packError() && m_state->pack().isEmpty(); }));
    column->addWidget(labelled(QStringLiteral("Pack*"), pack));

    column->addWidget(labelled(QStringLiteral("Company Name*"),
                               fieldWithMessage(Text::CompanyName, textField(Text::CompanyName, "companyNameField")),
                               QStringLiteral("Marketed By or Manufactured By")));
    column->addWidget(
        labelled(QStringLiteral("Brand"), fieldWithMessage(Text::Brand, textField(Text::Brand, "brandField"))));
    column->addWidget(labelled(QStringLiteral("Manufactured By"),
                               fieldWithMessage(Text::ManufacturedBy,
                                                textField(Text::ManufacturedBy, "manufacturedByField"))));
    // Marked like the pack unit: the error shows just as long as no type is chosen.
    column->addWidget(labelled(
        QStringLiteral("Packaging Type*"),
        buildCustomDropdown(
            QStringLiteral("packagingTypeDropdown"), [] { return DropDownListValues::instance()->packagingType(); },
            [this](const QString &type) { m_state->choosePackagingType(type); },
            [this] { return m_state->packagingType(); },
            [this] { return m_state->packagingTypeError() && m_state->packagingType().isEmpty(); })));
    column->addWidget(labelled(
        QStringLiteral("Form"),
        buildCustomDropdown(
            QStringLiteral("formDropdown"), [] { return DropDownListValues::instance()->formList(); },
            [this](const QString &form) { m_state->chooseForm(form); }, [this] { return m_state->form(); })));
    grid->addWidget(fields, 1, 1);
    grid->setColumnStretch(1, 1);
    return block;
}

// Lays out three columns of labelled controls. Widgets made later come later in Qt's default Tab
// order, so the order of these calls is part of the behaviour and not only of the appearance.
QWidget *EditSKU::buildClassification()
{
    auto *block = new QWidget;
    auto *grid = new QGridLayout(block);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(24);
    // Column by column, so Tab runs down each column as the page reads.
    grid->addWidget(labelled(QStringLiteral("Category"),
                             buildCustomDropdown(
                                 QStringLiteral("categoryDropdown"),
                                 [] { return DropDownListValues::instance()->categories(); },
                                 [this](const QString &category) { m_state->chooseCategory(category); },
                                 [this] { return m_state->category(); })),
                    0, 0);
    grid->addWidget(labelled(QStringLiteral("Trade Status"),
                             buildCustomDropdown(
                                 QStringLiteral("tradeStatusDropdown"),
                                 [] { return DropDownListValues::instance()->trades(); },
                                 [this](const QString &status) { m_state->chooseTradeStatus(status); },
                                 [this] { return m_state->tradeStatus(); })),
                    1, 0);
    grid->addWidget(labelled(QStringLiteral("IGST %"),
                             buildCustomDropdown(
                                 QStringLiteral("igstDropdown"), [] { return DropDownListValues::instance()->gst(); },
                                 [this](const QString &rate) { m_state->chooseIgst(rate); },
                                 [this] { return m_state->igst(); })),
                    2, 0);
    grid->addWidget(labelled(QStringLiteral("Storage"),
                             buildCustomDropdown(
                                 QStringLiteral("storageDropdown"),
                                 [] { return DropDownListValues::instance()->temperatures(); },
                                 [this](const QString &storage) { m_state->chooseStorage(storage); },
                                 [this] { return m_state->storage(); })),
                    3, 0);
    // This list depends on another field: it is looked up for the category the state holds at that
    // moment. After a new category is chosen, the next refresh sees a different list and replaces
    // the items.
    grid->addWidget(labelled(QStringLiteral("Subcategory"),
                             buildCustomDropdown(
                                 QStringLiteral("subCategoryDropdown"),
                                 [this] { return DropDownListValues::instance()->subCategoriesOf(m_state->category()); },
                                 [this](const QString &sub) { m_state->chooseSubCategory(sub); },
                                 [this] { return m_state->subCategory(); })),
                    0, 1);
    grid->addWidget(labelled(QStringLiteral("Selling Online"),
                             buildCustomDropdown(
                                 QStringLiteral("sellingOnlineDropdown"),
                                 [] { return DropDownListValues::instance()->sellingStatus(); },
                                 [this](const QString &type) { m_state->chooseSellingType(type); },
                                 [this] { return m_state->sellingType(); })),
                    1, 1);
    // SGST and CGST are labels, not inputs: the user picks the IGST rate, and refresh shows the
    // other two as the state gives them.
    m_sgst = new QLabel(block);
    m_sgst->setObjectName(QStringLiteral("sgstText"));
    grid->addWidget(labelled(QStringLiteral("SGST %"), m_sgst), 2, 1);
    const QSizeF window = windowOf(this);
    // Unlike the single dropdowns, this one is not in m_choices. It gets its list here, and
    // refresh compares and replaces it separately.
    m_types = new CommonMultiSelectCheckboxDropdown<QString>(
        QString(), [](const QString &item) { return item; }, DropDownListValues::instance()->drugType(),
        [this](const QList<QString> &selection) {
            if (!m_refreshing)
                m_state->chooseDrugTypes(selection);
        },
        m_state->drugTypes(), window.height() * 0.045, window.width() * 0.11, {}, block);
    m_types->setObjectName(QStringLiteral("typeDropdown"));
    grid->addWidget(labelled(QStringLiteral("Type"), m_types), 0, 2);
    // The pattern below also matches an empty text, so the field can be cleared again.
    auto *hsn = textField(Text::Hsn, QStringLiteral("hsnField"));
    // Digits only: other characters cannot be typed.
    hsn->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), hsn));
    grid->addWidget(labelled(QStringLiteral("HSN*"), fieldWithMessage(Text::Hsn, hsn)), 1, 2);
    m_cgst = new QLabel(block);
    m_cgst->setObjectName(QStringLiteral("cgstText"));
    grid->addWidget(labelled(QStringLiteral("CGST %"), m_cgst), 2, 2);
    return block;
}

QWidget *EditSKU::buildStoreBlock()
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    auto *header = new QLabel(QStringLiteral("Store Specific Details"), block);
    TextStyle{QColor(AppColors::darkGreen), 16, 700}.applyTo(header);
    column->addWidget(header);
    auto *row = new QHBoxLayout;
    const QSizeF window = windowOf(this);
    // registerSupplierTextField brings its own line edit, so the steps of textField are repeated
    // here on that editor: event filter, entry in m_fields, connection. No touched mark is set, as
    // these fields have no message line. The lambda captures by reference and is used only inside
    // this function; the connection it makes outlives it and so copies text.
    const auto storeField = [&](const QString &label, const QString &hint, Text text, const QString &name) {
        RegisterSupplierTextField *field = registerSupplierTextField(label, hint, {}, window.width() * 0.08,
                                                                     window.width() * 0.08, false, true, 1, false, block);
        field->setObjectName(name);
        QLineEdit *edit = field->lineEdit();
        edit->installEventFilter(this);
        m_fields.insert(text, edit);
        connect(edit, &QLineEdit::textEdited, this, [this, text](const QString &value) { m_state->editText(text, value); });
        row->addWidget(field);
    };
    storeField(QStringLiteral("Rack Number"), QStringLiteral("Enter rack number"), Text::RackNo,
               QStringLiteral("rackNumberField"));
    storeField(QStringLiteral("Box Number"), QStringLiteral("Enter box number"), Text::BoxNo,
               QStringLiteral("boxNumberField"));
    m_sellLoose = new QCheckBox(QStringLiteral("Sell Loose"), block);
    m_sellLoose->setObjectName(QStringLiteral("sellLooseBox"));
    connect(m_sellLoose, &QCheckBox::toggled, this, [this](bool on) {
        // refresh sets this box too, which fires toggled; the test keeps that from going back to
        // the state.
        if (!m_refreshing)
            m_state->setSellLoose(on);
    });
    row->addWidget(m_sellLoose);
    row->addStretch(1);
    column->addLayout(row);
    return block;
}

// Builds the panel beside the form: the list of dropdown errors, the web search results and the
// button that fetches the details of a result. It starts without results; refresh and
// refreshResults decide what is visible.
QWidget *EditSKU::buildSidePanel()
{
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(8, 8, 8, 8);
    m_errorBox = new QFrame(panel);
    m_errorBox->setObjectName(QStringLiteral("dropdownErrorBox"));
    // The rule names the box by its object name, so the background and the rounding do not pass on
    // to the label inside.
    m_errorBox->setStyleSheet(QStringLiteral("#dropdownErrorBox { background: %1; border-radius: 6px; }")
                                  .arg(QColor(AppColors::pageGreen).name()));
    auto *errorColumn = new QVBoxLayout(m_errorBox);
    m_errorList = new QLabel(m_errorBox);
    m_errorList->setObjectName(QStringLiteral("dropdownErrorList"));
    m_errorList->setWordWrap(true);
    TextStyle{QColor(AppColors::orange), 13, 400}.applyTo(m_errorList);
    errorColumn->addWidget(m_errorList);
    m_errorBox->hide();
    column->addWidget(m_errorBox);

    m_noResults = new QLabel(QStringLiteral("No results found"), panel);
    m_noResults->setObjectName(QStringLiteral("noResultsLabel"));
    column->addWidget(m_noResults);
    auto *resultsScroll = new QScrollArea(panel);
    resultsScroll->setWidgetResizable(true);
    resultsScroll->setFrameShape(QFrame::NoFrame);
    m_resultsHost = new QWidget;
    m_resultsLayout = new QVBoxLayout(m_resultsHost);
    m_resultsLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch stays the last item and keeps the tiles at the top; refreshResults inserts the
    // tiles before it.
    m_resultsLayout->addStretch(1);
    resultsScroll->setWidget(m_resultsHost);
    column->addWidget(resultsScroll, 1);
    m_scrap = actionButton(QStringLiteral("Scrap"), QStringLiteral("scrapButton"), panel);
    m_scrap->setAction([this] { pressScrap(); });
    column->addWidget(m_scrap, 0, Qt::AlignHCenter);
    return panel;
}

// ---- actions ----

void EditSKU::onRecordChosen(const QJsonObject &record)
{
    SkuNavigation::replace(QStringLiteral("ViewSKU"), {record});
}

void EditSKU::pressSubmit()
{
    // Set before the save starts, so a refresh during the save already shows the errors of fields
    // the user has not touched. It stays set until a save succeeds.
    m_submitted = true;
    fireAndForget(
        [](QPointer<EditSKUState> state, QPointer<EditSKU> self) -> QCoro::Task<void> {
            if (state && self)
                co_await state->submit(self);
        }(m_state, this),
        QStringLiteral("SKU save"));
    // Needed even if the state reports no change, since m_submitted alone can make messages
    // appear.
    refresh();
}

void EditSKU::pressSearch()
{
    // No text is passed along: textField has already sent the edits to the state under
    // Text::Scrap.
    fireAndForget(m_state->search(this), QStringLiteral("SKU web search"));
}

void EditSKU::pressScrap()
{
    fireAndForget(m_state->scrap(this), QStringLiteral("SKU web details"));
}

void EditSKU::pressAddImage()
{
    // Shared by the carousel's add button and the empty box. A picked picture is shown through
    // refresh, which reads it from the state.
    fireAndForget(m_state->pickImage(this), QStringLiteral("SKU picture"));
}

// Steps through the stored pictures and wraps at both ends; step is 1 for the next and -1 for the
// previous one.
void EditSKU::showImage(int step)
{
    const QStringList images = m_state->existingImages();
    if (images.isEmpty())
        return;
    // Adding the size first keeps the left side of % from going negative. With three pictures,
    // going back from 0 gives (0 - 1 + 3) % 3 = 2, and going on from 2 gives (2 + 1 + 3) % 3 = 0.
    // An empty list has to be ruled out before, as it would divide by zero.
    m_carouselIndex = int((m_carouselIndex + step + images.size()) % images.size());
    m_carouselPicture->setPicture(images.at(m_carouselIndex));
    // The next picture comes in from the side it lies on, at an even speed.
    m_slide->stop();
    // The new picture is already set and starts one width away: at x = 180 for the next, at x =
    // -180 for the previous one. The slide then brings it to 0. Stopping first lets a quick second
    // press begin again from the edge.
    m_slide->setStartValue(QPoint(step > 0 ? m_carouselPicture->width() : -m_carouselPicture->width(), 0));
    m_slide->start();
}

QString EditSKU::fieldMessage(Text text) const
{
    // A field without a message line gives a null pointer here and so an empty text. isHidden is
    // asked instead of !isVisible because a message counts as shown even while the form around it
    // is not on the screen.
    const QLabel *message = m_messages.value(text);
    return message && !message->isHidden() ? message->text() : QString();
}

bool EditSKU::eventFilter(QObject *watched, QEvent *event)
{
    // Enter does nothing in the form's text fields.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched)) {
        // Key_Return is the main key and Key_Enter the one on the keypad, so both are tested.
        // Returning true ends the event before the line edit sees it; other keys go on as usual.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- rendering ----

void EditSKU::refresh()
{
    // From here to the end, the handlers that test this flag ignore what the controls report. An
    // early return added in between would leave it set, and from then on choices and check boxes
    // would no longer reach the state.
    m_refreshing = true;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        const QString text = m_state->text(it.key());
        // setText moves the cursor to the end and drops the undo history. Since each edit can lead
        // back here, writing an unchanged text would make the cursor jump while the user types in
        // the middle of a word.
        if (it.value()->text() != text)
            it.value()->setText(text);
    }
    // An error stays hidden until its field has been edited or Submit was pressed, so a fresh form
    // does not open full of messages. A key missing from m_touched reads as false.
    for (auto it = m_messages.cbegin(); it != m_messages.cend(); ++it) {
        const std::optional<QString> error =
            (m_submitted || m_touched.value(it.key())) ? m_state->fieldError(it.key()) : std::nullopt;
        it.value()->setText(error.value_or(QString()));
        it.value()->setVisible(error.has_value());
    }
    // The list is settled before the value, because the value shown is worked out against that
    // same list. Items are replaced only when they differ.
    for (const Choice &choice : std::as_const(m_choices)) {
        const QStringList items = choice.items();
        if (choice.control->items() != items)
            choice.control->setItems(items);
        choice.control->setValue(EditSKUState::shownChoice(items, choice.current()));
        // The function itself is tested first: calling an empty std::function throws.
        choice.control->setHasError(choice.hasError && choice.hasError());
    }
    // Null in store-only mode, like the other controls of the product and classification blocks
    // tested below.
    if (m_parameters) {
        m_parameters->setSelectedItems(m_state->chosenSkuNameParameters());
        // The mark goes as soon as the name has some text besides blanks, even while skuNameError
        // is still set.
        m_parameters->setHasError(m_state->skuNameError() && m_state->text(Text::SkuName).trimmed().isEmpty());
    }
    if (m_types) {
        if (m_types->items() != DropDownListValues::instance()->drugType())
            m_types->setItems(DropDownListValues::instance()->drugType());
        m_types->setSelectedItems(m_state->drugTypes());
    }
    if (m_sgst)
        m_sgst->setText(m_state->sgst());
    if (m_cgst)
        m_cgst->setText(m_state->cgst());
    if (m_prescription)
        m_prescription->setChecked(m_state->prescriptionRequired());
    m_sellLoose->setChecked(m_state->sellLoose());
    if (m_search)
        m_search->setLoading(m_state->isSearching());
    m_scrap->setLoading(m_state->isScrapping());
    m_submit->setLoading(m_state->isSaving());

    // One error per line; the box disappears with the last one.
    const QStringList errors = m_state->dropdownErrors();
    m_errorList->setText(errors.join(QLatin1Char('\n')));
    m_errorBox->setVisible(!errors.isEmpty());

    if (m_imageArea) {
        const QStringList images = m_state->existingImages();
        // 1 is the box for picking a picture, 0 the carousel, in the order buildImageArea added
        // them.
        m_imageArea->setCurrentIndex(images.isEmpty() ? 1 : 0);
        if (!images.isEmpty()) {
            // The list may have become shorter since the last refresh: index 2 with two pictures
            // left becomes 1. This must stay inside the test for a non-empty list, where the upper
            // bound is at least 0.
            m_carouselIndex = qBound(0, m_carouselIndex, int(images.size()) - 1);
            m_carouselPicture->setPicture(images.at(m_carouselIndex));
        }
        const QList<QByteArray> picked = m_state->pickedImages();
        // Only the first picked picture is previewed. Base64 is plain ASCII, so reading it as
        // Latin-1 loses nothing.
        m_pickedPicture->setPicture(picked.isEmpty() ? QString() : QString::fromLatin1(picked.first().toBase64()));
        m_pickedPicture->setVisible(!picked.isEmpty());
    }
    refreshResults();
    m_refreshing = false;
}

// Brings the tiles in line with the search results. Tile i stands for result i; "No results found"
// and the Scrap button take turns.
void EditSKU::refreshResults()
{
    const QList<QJsonObject> results = m_state->webSearchResults();
    m_noResults->setVisible(results.isEmpty());
    m_scrap->setVisible(!results.isEmpty());
    // Tiles are rebuilt only when their number changes. Choosing a result leaves the number as it
    // is, so the tile whose click is still being handled is restyled and not deleted under its own
    // signal.
    const bool sameCount = m_tiles.size() == results.size();
    if (!sameCount) {
        qDeleteAll(m_tiles);
        m_tiles.clear();
        for (qsizetype i = 0; i < results.size(); ++i) {
            auto *tile = new QToolButton(m_resultsHost);
            tile->setObjectName(QStringLiteral("webResultTile"));
            tile->setCursor(Qt::PointingHandCursor);
            tile->setToolButtonStyle(Qt::ToolButtonTextOnly);
            tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // The click carries the position and not the record, so a kept tile stays right when
            // new results of the same number arrive; its text is renewed below.
            const int index = int(i);
            connect(tile, &QToolButton::clicked, this, [this, index] { m_state->chooseWebResult(index); });
            // Inserted at its own index, which keeps the tiles in the order of the results and
            // ahead of the closing stretch.
            m_resultsLayout->insertWidget(int(i), tile);
            m_tiles.append(tile);
        }
    }
    // Runs for kept and new tiles alike, so texts and colours are current in both cases.
    for (qsizetype i = 0; i < results.size(); ++i) {
        auto *tile = static_cast<QToolButton *>(m_tiles.at(i));
        tile->setText(results.at(i).value(QLatin1String("medicine_name")).toString());
        const bool chosen = i == m_state->selectedWebResultIndex();
        tile->setProperty("chosen", chosen);
        tile->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 6px; padding: 6px; }")
                                .arg(chosen ? QStringLiteral("#bdbdbd") : QColor(AppColors::pageGreen).name()));
    }
}
