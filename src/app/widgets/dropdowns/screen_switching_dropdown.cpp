/*
 * Wraps the generic dropdown over the options' value strings and turns it into a one-shot chooser.
 * A pick arrives in the chosen callback, which queues the reset to the hint and then passes the
 * value to the owner.
 */
#include "widgets/dropdowns/screen_switching_dropdown.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

ScreenSwitchingDropdown::ScreenSwitchingDropdown(const QString &hintText, QList<DropdownOption> options,
                                                 double height, double width,
                                                 std::function<void(const QString &)> onChanged, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_onChanged(std::move(onChanged))
{
    QList<QString> values;
    for (const DropdownOption &option : std::as_const(m_options))
        values << option.value;

    SingleSelectOptions look;
    look.width = width;
    look.height = height;
    look.fillColor = QColor(Qt::white);
    look.isBoxed = true;
    look.borderColor = QColor(AppColors::lightBrown);
    look.focusedBorderColor = QColor(AppColors::lightBrown);
    look.isUnderlined = true;
    look.readOnly = false;
    look.hasError = false;
    look.hintText = hintText;
    look.hintStyle = TextStyle{QColor(0xFF757575), 12, 400};

    // Runs at every refill and reads m_options; if two options share a value, both entries show
    // the first one's label.
    auto labelOf = [this](const QString &value) {
        for (const DropdownOption &option : std::as_const(m_options))
            if (option.value == value)
                return option.label;
        return QString();
    };
    auto chosen = [this](const std::optional<QString> &value) {
        // Nothing stays chosen: the hint shows again after every pick.
        QPointer<ScreenSwitchingDropdown> self(this);
        // The reset must wait: value refers to the dropdown's own stored choice, and clearing that
        // at once would empty it before the test below.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->m_dropdown->setValue(std::nullopt);
        });
        // An option with an empty value can be picked but is not reported.
        if (value && !value->isEmpty() && m_onChanged)
            m_onChanged(*value);
    };
    m_dropdown = new CommonSingleSelectDropdown<QString>(values, std::nullopt, labelOf, chosen, look, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_dropdown);
}
