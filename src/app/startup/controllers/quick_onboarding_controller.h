#pragma once

#include "core/change_notifier.h"
#include "startup/models/quick_onboarding_model.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

class QWidget;

// The quick set-up of a business, its first store and this machine's terminal.
// One per screen: the screen makes it and disposes it with itself.
class QuickOnboardingController : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPinLookupTimeout{10000};
    static void setPinLookupTimeoutForTesting(std::chrono::milliseconds timeout);

    // Base address of the postal PIN look-up: BRIVANA_PINCODE_URL when set, else the REST
    // service's base address (the stand-in answers "pincode/" too). Ends with "/".
    static QString pinLookupBaseUrl();

    using ChangeNotifier::ChangeNotifier;

    QuickOnboardingModel model;

    // The prefill from the remembered phone number and the entity or store already known.
    QCoro::Task<void> init(QWidget *context);
    // The area and city from the PIN typed; text is the PIN field as it stands.
    QCoro::Task<void> onPinChanged(QString text);
    // Continue: checks, then saves everything and opens the splash screen.
    QCoro::Task<void> submit(QWidget *context);

    // True when the store was saved and the next screen opened; false on another status
    // than 200 or an error on the way. A reply that is not a JSON object throws.
    QCoro::Task<bool> _saveEverythingAndContinue(QWidget *context, QString contactNumber, QString username);

    // The first of the keys whose value's text is not blank, untrimmed; nothing when the
    // value is not an object or no key qualifies.
    static std::optional<QString> _extractString(const QJsonValue &map, const QStringList &keys);

private:
    void _prefillContact();
    QCoro::Task<void> _prefillFromExistingSetup(QPointer<QWidget> context);
};
