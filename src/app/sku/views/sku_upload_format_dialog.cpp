/*
 * Shows the twelve texts of an upload format, either as inputs or as plain text depending on the
 * mode. The dialog works on its own copy of the profile, m_form, and reaches the profile's members
 * by name through a table of member pointers. In Define mode typing goes through setField into
 * m_form and on to the onEdited callback, and the button sends saveRequested before it accepts. In
 * View mode nothing writes to m_form and the button just accepts. The order of fields() decides
 * the layout as well as the Tab order.
 */
#include "sku/views/sku_upload_format_dialog.h"

#include "widgets/buttons/raised_button.h"
#include "widgets/styles.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

using ProfileText = QString SkuProfile1::*;

// Finds the member that belongs to a name by comparing it with the table's entries. The match is
// exact and case sensitive: "GST" is found, "gst" is not. An unknown name gives a null member
// pointer, which the two callers test before they dereference it.
ProfileText memberOf(const QString &name)
{
    // A new profile text needs an entry here before skuProfileField and setSkuProfileField can
    // reach it. The table may hold more than the dialog shows: skuName and sourceMedicineName are
    // here but not in fields().
    static constexpr struct {
        const char *name;
        ProfileText member;
    } kMembers[] = {
        {"rowStartIndex", &SkuProfile1::rowStartIndex}, {"profileName", &SkuProfile1::profileName},
        {"skuName", &SkuProfile1::skuName},             {"company", &SkuProfile1::company},
        {"pack", &SkuProfile1::pack},                   {"hsn", &SkuProfile1::hsn},
        {"salt", &SkuProfile1::salt},                   {"tradeStatus", &SkuProfile1::tradeStatus},
        {"strength", &SkuProfile1::strength},           {"product", &SkuProfile1::product},
        {"variant", &SkuProfile1::variant},             {"GST", &SkuProfile1::GST},
        {"package", &SkuProfile1::package},             {"sourceMedicineName", &SkuProfile1::sourceMedicineName},
    };
    for (const auto &entry : kMembers)
        if (name == QLatin1String(entry.name))
            return entry.member;
    return nullptr;
}

TextStyle labelStyle()
{
    TextStyle style;
    style.color = QColor(AppColors::grey);
    style.size = 16;
    return style;
}

} // namespace

QString skuProfileField(const SkuProfile1 &profile, const QString &name)
{
    const ProfileText member = memberOf(name);
    return member ? profile.*member : QString();
}

// An unknown name leaves the profile unchanged.
bool setSkuProfileField(SkuProfile1 &profile, const QString &name, const QString &text)
{
    const ProfileText member = memberOf(name);
    if (!member)
        return false;
    profile.*member = text;
    return true;
}

// The order matters to the constructor: the first two entries share the top row and the others
// fill the grid. The names must match those in memberOf, or the field shows empty and its edits
// are lost. The list is built on the first call and lives on, so the returned reference stays
// valid.
const QList<SkuUploadFormatDialog::Field> &SkuUploadFormatDialog::fields()
{
    static const QList<Field> kFields{
        {"rowStartIndex", "Row no. of beginning data"},
        {"profileName", "Profile Name"},
        {"company", "Company Name"},
        {"product", "Product Name"},
        {"strength", "Strength"},
        {"variant", "Variant"},
        {"pack", "Pack"},
        {"salt", "Salt"},
        {"package", "Packaging Type"},
        {"tradeStatus", "Trade Status"},
        {"hsn", "HSN"},
        {"GST", "GST"},
    };
    return kFields;
}

// m_mode and m_form are set in the initialiser list because labelled(), called while the card is
// built, reads both. It also fills m_inputs, which the Tab order at the end relies on.
SkuUploadFormatDialog::SkuUploadFormatDialog(QWidget *context, Mode mode, const SkuProfile1 &form,
                                             std::function<void(const SkuProfile1 &)> onEdited)
    : OverlayDialog(context), m_mode(mode), m_form(form), m_onEdited(std::move(onEdited))
{
    const bool defining = mode == Mode::Define;
    setObjectName(defining ? QStringLiteral("defineFormatDialog") : QStringLiteral("viewFormatDialog"));
    setDismissOnOutsideClick(true);

    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("formatCard"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(QStringLiteral("#formatCard { background: white; border-radius: 12px; }"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(28, 20, 28, 20);
    column->setSpacing(14);

    auto *title = new QLabel(defining ? QStringLiteral("Define Data Upload Format")
                                      : QStringLiteral("View Data Upload Format"),
                             card);
    title->setObjectName(QStringLiteral("formatTitle"));
    TextStyle titleStyle;
    titleStyle.size = 20;
    titleStyle.weight = 700;
    titleStyle.applyTo(title);
    column->addWidget(title);

    const QList<Field> &all = fields();
    auto *first = new QHBoxLayout;
    first->setSpacing(24);
    first->addWidget(labelled(all.at(0), card), 1);
    first->addWidget(labelled(all.at(1), card), 1);
    column->addLayout(first);

    auto *line = new QLabel(defining ? QStringLiteral("Enter column label for the below data headings")
                                     : QStringLiteral("View column label for the below data headings"),
                            card);
    line->setObjectName(QStringLiteral("formatLine"));
    labelStyle().applyTo(line);
    column->addWidget(line);

    // Three to a row: Company/Product/Strength, Variant/Pack/Salt,
    // Packaging/Trade/HSN, then GST alone.
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(12);
    for (int i = 2; i < all.size(); ++i) {
        // Counts from the first grid field. HSN is entry 10, so at is 8, which gives row 2, column
        // 2; GST is entry 11, so at is 9 and it starts row 3.
        const int at = i - 2;
        grid->addWidget(labelled(all.at(i), card), at / 3, at % 3);
    }
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    column->addLayout(grid);
    column->addStretch();

    m_action = new RaisedButton(defining ? QStringLiteral("Save") : QStringLiteral("Close"), card);
    m_action->setObjectName(defining ? QStringLiteral("formatSave") : QStringLiteral("formatClose"));
    // An auto-default button in a dialog can be pressed by Enter while an input has the focus;
    // this goes together with keyPressEvent, which swallows that key.
    m_action->setAutoDefault(false);
    m_action->setBackground(Styles::buttonStyle().background);
    m_action->setRadius(Styles::buttonStyle().radius);
    TextStyle buttonText;
    buttonText.color = Qt::white;
    buttonText.weight = 700;
    m_action->setLabelStyle(buttonText);
    m_action->setMinimumWidth(120);
    // The signal goes out before accept, so directly connected receivers get the form while the
    // dialog is still open. It carries m_form, which setField has kept up to date, so the inputs
    // need not be read here.
    m_action->setAction([this, defining] {
        if (defining)
            Q_EMIT saveRequested(m_form);
        accept();
    });
    column->addWidget(m_action, 0, Qt::AlignHCenter);

    setCard(card);
    if (defining) {
        // Tab walks the inputs in the order shown, then reaches "Save".
        QWidget *previous = nullptr;
        // Links each input to the one before it. The lookup relies on Define mode, where
        // labelled() has stored an input for every entry.
        for (const Field &field : all) {
            QWidget *next = m_inputs.value(QLatin1String(field.name));
            if (previous)
                setTabOrder(previous, next);
            previous = next;
        }
        setTabOrder(previous, m_action);
        setFocusProxy(m_inputs.value(QLatin1String(all.first().name)));
    } else {
        setFocusProxy(m_action);
    }
}

// Builds a caption with an input or a text below it and records the widget under the field's name.
// One of the two hashes is filled, depending on the mode, so input() returns null in View mode and
// value() returns null in Define mode.
QWidget *SkuUploadFormatDialog::labelled(const Field &field, QWidget *parent)
{
    const QString name = QLatin1String(field.name);
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *label = new QLabel(QLatin1String(field.label), box);
    label->setObjectName(QStringLiteral("formatLabel_") + name);
    labelStyle().applyTo(label);
    column->addWidget(label);
    if (m_mode == Mode::Define) {
        auto *input = new QLineEdit(skuProfileField(m_form, name), box);
        input->setObjectName(QStringLiteral("formatInput_") + name);
        input->setAccessibleName(QLatin1String(field.label));
        // The name is captured by value because the lambda outlives this call. textEdited follows
        // the user's typing; a setText from code changes neither m_form nor the caller's copy.
        connect(input, &QLineEdit::textEdited, this, [this, name](const QString &text) { setField(name, text); });
        column->addWidget(input);
        m_inputs.insert(name, input);
    } else {
        auto *value = new QLabel(skuProfileField(m_form, name), box);
        value->setObjectName(QStringLiteral("formatValue_") + name);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        TextStyle valueStyle;
        valueStyle.size = 16;
        valueStyle.applyTo(value);
        column->addWidget(value);
        m_values.insert(name, value);
    }
    return box;
}

// Hands over the whole form after each edit, not just the changed field. The callback is optional,
// and calling an empty std::function would throw.
void SkuUploadFormatDialog::setField(const QString &name, const QString &text)
{
    setSkuProfileField(m_form, name, text);
    if (m_onEdited)
        m_onEdited(m_form);
}

// The size is set before the base lays out the card, so that it works with the new size. Both
// sides have a floor of 360: an area of 1000 by 600 gives 500 wide, and 330 raised to 360 high.
void SkuUploadFormatDialog::layoutCard()
{
    const QSizeF area = areaSize();
    if (QWidget *c = card())
        c->setFixedSize(qMax(360, int(area.width() * kWidthShare)), qMax(360, int(area.height() * kHeightShare)));
    OverlayDialog::layoutCard();
}

void SkuUploadFormatDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter in an input is not "Save": only the button saves.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() != m_action) {
        // Accepting the event stops it here, so neither the base class nor a parent widget acts on
        // it. With the button focused the key goes on to the base class.
        event->accept();
        return;
    }
    OverlayDialog::keyPressEvent(event);
}
