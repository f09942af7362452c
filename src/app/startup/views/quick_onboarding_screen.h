/*
 * Declares a form whose inputs and error labels are kept in two maps under the same model field,
 * so one key finds both. The controller holds the model that the widgets show, and two flags limit
 * the prefill and the first focus to one time each.
 */
#pragma once

#include "core/views/context_stateful.h"
#include "startup/models/quick_onboarding_model.h"

#include <QMap>

class BusySpinner;
class FocusableButton;
class QLabel;
class QLineEdit;
class QuickOnboardingController;

// The first-run form of a user without a business or store: the essentials of
// both, then everything is set up in one request.
class QuickOnboardingScreen : public ContextStateful {
    Q_OBJECT
public:
    explicit QuickOnboardingScreen(QWidget *parent = nullptr);

    QuickOnboardingController *controller() const { return m_controller; }
    // Returns null for a field that was not entered in the map.
    QLineEdit *field(QuickOnboardingModel::Field field) const { return m_fields.value(field); }
    QLabel *errorLabel(QuickOnboardingModel::Field field) const { return m_errors.value(field); }
    QLabel *infoLabel() const { return m_info; }
    FocusableButton *continueButton() const { return m_continue; }
    QWidget *form() const { return m_card; }
    BusySpinner *loadingIndicator() const { return m_loading; }
    BusySpinner *areaIndicator() const { return m_areaSpinner; }

    static bool _isSubmitEnabled(const QuickOnboardingModel &model);

protected:
    void buildView() override;
    void showEvent(QShowEvent *event) override;

private:
    // One outlined field with its label above and its check's text below.
    QLineEdit *_field(QWidget *parent, QuickOnboardingModel::Field field, const QString &label,
                      Qt::InputMethodHints keyboardType, int maxLength, QWidget *suffixIcon = nullptr);
    void _refreshSubmitState();
    void onEdited(QuickOnboardingModel::Field field, const QString &text);
    void pressContinue();

    QuickOnboardingController *m_controller = nullptr;
    // The maps hold plain pointers and own nothing: the widgets belong to their Qt parent.
    QMap<QuickOnboardingModel::Field, QLineEdit *> m_fields;
    QMap<QuickOnboardingModel::Field, QLabel *> m_errors;
    QWidget *m_card = nullptr;
    BusySpinner *m_loading = nullptr;
    BusySpinner *m_areaSpinner = nullptr;
    QLabel *m_info = nullptr;
    FocusableButton *m_continue = nullptr;
    // Set by the first show event, before the prefill is queued.
    bool m_started = false;
    // Set by the first build that finds the loaded form visible.
    bool m_formFocused = false;
};
