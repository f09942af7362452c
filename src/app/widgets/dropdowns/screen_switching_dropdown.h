#pragma once

#include "widgets/dropdowns/common_single_select_dropdown.h"
#include "widgets/dropdowns/dropdown_option.h"

#include <QList>
#include <QWidget>
#include <functional>

// A dropdown that jumps to another screen: it always shows its hint, lists the
// options' labels and hands the chosen option's value to onChanged.
class ScreenSwitchingDropdown : public QWidget {
    Q_OBJECT
public:
    ScreenSwitchingDropdown(const QString &hintText, QList<DropdownOption> options, double height, double width,
                            std::function<void(const QString &)> onChanged, QWidget *parent = nullptr);

    CommonSingleSelectDropdown<QString> *dropdown() const { return m_dropdown; }
    const QList<DropdownOption> &options() const { return m_options; }

private:
    QList<DropdownOption> m_options;
    std::function<void(const QString &)> m_onChanged;
    CommonSingleSelectDropdown<QString> *m_dropdown = nullptr;
};
