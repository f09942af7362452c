/*
 * Registers this machine as a point-of-sale terminal, or renames an existing one, and opens the
 * screen that follows. The device facts are read first, since both the derived fields and the
 * createPOS form come from them. A look-up by machine then either clears the name for the user to
 * type or submits the known name at once. Submission runs from the form check through the busy
 * guard to registering or renaming. Results land in the model, in SessionContext and in the shared
 * request headers. Steps that wait on a service check QPointers afterwards, because the controller
 * or its widget may be gone.
 */
#include "startup/controllers/pos_setup_view_controller.h"

#include "core/logging/logger.h"
#include "core/navigation/global_key_service.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_factory.h"
#include "core/navigation/views_transition_controller.h"
#include "core/network/api_constants.h"
#include "core/platform/device_facts.h"
#include "core/session/session_context.h"
#include "core/storage/mongo_status_writer.h"
#include "core/utils/json_values.h"
#include "core/views/flash_bar.h"
#include "startup/services/pos_services.h"

#include <QDialog>
#include <QJsonObject>
#include <cstdio>

namespace {
QString factText(const QVariantMap &facts, const char *key)
{
    return facts.value(QLatin1String(key)).toString();
}

// The terminal's ID goes out with every later request of this session.
void useTerminal(const QString &posID)
{
    // The session and the shared headers both hold the ID, so they are set together here; setting
    // one alone would leave requests naming another terminal than the session does.
    SessionContext::currentPosID = posID;
    ApiConstants::prodDBHeaders().insert(QStringLiteral("posID"), posID);
}

TerminalAdministration &administration()
{
    // Being local to the function, the hooks are built on first use, whichever of the setter and
    // the readers comes first. Until they are supplied both functions are empty, which
    // updateTerminal tests before calling them.
    static TerminalAdministration hooks;
    return hooks;
}

QDialog *enclosingDialog(QWidget *widget)
{
    // The walk starts at the widget itself, so a dialog passed in finds itself. A null widget
    // skips the loop and gives nullptr.
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (auto *dialog = qobject_cast<QDialog *>(w))
            return dialog;
    return nullptr;
}
} // namespace

QString POSSetupViewController::identifyingText()
{
    return QStringLiteral("Identifying...");
}

QString POSSetupViewController::successMessage()
{
    return QStringLiteral("Congratulations! Your system has been setup successfully.");
}

void POSSetupViewController::setTerminalAdministration(TerminalAdministration hooks)
{
    administration() = std::move(hooks);
}

const TerminalAdministration &POSSetupViewController::terminalAdministration()
{
    return administration();
}

// Nothing in here suspends, so the model is filled and the listeners told by the time the call
// returns; callers await it only because it is a task.
QCoro::Task<void> POSSetupViewController::initPlatformState()
{
    model.deviceMap = DeviceFacts::read();
    setDerivedFields();
    std::fprintf(stdout, "POS SETUP: device map %s\n",
                 qPrintable(compactJson(QJsonObject::fromVariantMap(model.deviceMap))));
    std::fprintf(stdout, "POS SETUP: deviceName=%s deviceID=%s os=%s osBuild=%s\n", qPrintable(model.deviceName),
                 qPrintable(model.deviceID), qPrintable(model.os), qPrintable(model.osBuild));
    notifyListeners();
    co_return;
}

// Works from model.deviceMap alone, so the map must be set first.
void POSSetupViewController::setDerivedFields()
{
    const QVariantMap &facts = model.deviceMap;
    // Unreadable facts leave the derived fields empty rather than showing a lone "-".
    if (facts.contains(DeviceFacts::errorKey())) {
        model.os.clear();
        model.osBuild.clear();
        model.deviceID.clear();
        model.deviceName.clear();
        return;
    }
    model.os = factText(facts, "productName");
    model.osBuild = factText(facts, "buildNumber");
    const QString id = factText(facts, "deviceId");
    // Drops the first and last characters, the braces around a Windows GUID: "{AB-12}" becomes
    // "AB-12". The size check keeps the length passed to mid from going negative, where -1 would
    // mean the whole rest of the text; two characters or fewer give an empty ID.
    model.deviceID = id.size() >= 2 ? id.mid(1, id.size() - 2) : QString();
    // User "asha" on computer "TILL1" gives "asha-TILL1".
    model.deviceName = factText(facts, "userName") + QLatin1Char('-') + factText(facts, "computerName");
}

// Mixes derived model fields with raw facts, so initPlatformState must have run, or the device
// entries go out empty. Every value is text, including "cloud", which quick onboarding sends as a
// JSON boolean instead.
FormFields POSSetupViewController::createPosFields() const
{
    const QVariantMap &facts = model.deviceMap;
    FormFields fields;
    fields.insert(QStringLiteral("posName"), model.posName);
    fields.insert(QStringLiteral("deviceName"), model.deviceName);
    fields.insert(QStringLiteral("userName"), factText(facts, "userName"));
    fields.insert(QStringLiteral("numberOfCores"), factText(facts, "numberOfCores"));
    fields.insert(QStringLiteral("majorVersion"), factText(facts, "majorVersion"));
    fields.insert(QStringLiteral("minorVersion"), factText(facts, "minorVersion"));
    fields.insert(QStringLiteral("registeredOwner"), factText(facts, "registeredOwner"));
    fields.insert(QStringLiteral("deviceID"), model.deviceID);
    fields.insert(QStringLiteral("displayVersion"), factText(facts, "displayVersion"));
    fields.insert(QStringLiteral("memory"), factText(facts, "systemMemoryInMegabytes"));
    fields.insert(QStringLiteral("os"), model.os);
    fields.insert(QStringLiteral("uuid"), SessionContext::machineUUID);
    fields.insert(QStringLiteral("osBuild"), model.osBuild);
    fields.insert(QStringLiteral("cloud"), QStringLiteral("true"));
    return fields;
}

// The name field holds a placeholder while the look-up runs. Each way out must replace it: with
// the known name, or with nothing so that the user can type one.
QCoro::Task<void> POSSetupViewController::getPosByUUIDService(QPointer<QWidget> context, bool edit, int index)
{
    Q_UNUSED(edit)
    Q_UNUSED(index)
    model.posName = identifyingText();
    model.statusText = QStringLiteral("Validating if known device...");
    notifyListeners();
    // The controller can be destroyed during the wait, so this pointer is tested before any member
    // is touched again.
    const QPointer<POSSetupViewController> self(this);
    auto lookUp = POSServices::getPosValidationService(context.data());
    const std::optional<QJsonValue> reply = co_await std::move(lookUp);
    if (!self)
        co_return; // the application is ending
    notifyListeners();

    // Captures the bare this, so it may be called only after the check of self above, with no wait
    // in between.
    const auto notRegistered = [this] {
        model.posName.clear();
        model.statusText.clear();
        notifyListeners();
    };
    if (!context) {
        Logger::writeLog(QStringLiteral("POS SETUP: look-up reply for a closed screen"));
        notRegistered();
        co_return;
    }
    if (!reply || !reply->isObject()) {
        notRegistered();
        co_return;
    }
    const QJsonObject known = reply->toObject();
    const QString posID = jsonText(known.value(QStringLiteral("posID")));
    const QString posName = jsonText(known.value(QStringLiteral("posName")));
    // Without an ID the machine counts as unregistered, even if the reply carries a name.
    if (posID.isEmpty()) {
        notRegistered();
        co_return;
    }
    // The session and headers take the known ID before the submit, so the requests that follow
    // already carry it.
    useTerminal(posID);
    SessionContext::currentPosName = posName;
    model.posName = posName;
    model.statusText.clear();
    notifyListeners();
    // The facts are read when the screen opens, before the look-up starts; read them now
    // should this run on its own.
    if (model.deviceMap.isEmpty())
        co_await initPlatformState();
    // A known machine goes through the same registration as a new one, with edit false, so
    // createPOS is sent for it too. If the service returned an empty name, the form check stops
    // here with "Field is required" and the user has to enter one.
    auto submitting = onPressSubmit(context, false, 0);
    co_await std::move(submitting);
    if (self)
        notifyListeners();
}

QCoro::Task<void> POSSetupViewController::onPressSubmit(QPointer<QWidget> context, bool edit, int index)
{
    // Assigned on every press, so a message from an earlier attempt disappears once the name is
    // filled in. Only a completely empty name fails here; one made of spaces is caught by
    // submitWithoutFormValidation.
    model.posNameError = model.posName.isEmpty() ? QStringLiteral("Field is required") : QString();
    notifyListeners();
    if (!model.posNameError.isEmpty())
        co_return;
    auto submitting = submitWithoutFormValidation(context, edit, index);
    co_await std::move(submitting);
}

QCoro::Task<void> POSSetupViewController::submitWithoutFormValidation(QPointer<QWidget> context, bool edit, int index)
{
    const QString name = model.posName.trimmed();
    // This method is public and can be reached without the form check, so it tests the name
    // itself. Comparing with the placeholder stops a press during the look-up from registering a
    // terminal called "Identifying...".
    if (name.isEmpty() || name == identifyingText()) {
        showWarningFlashBar(context.data(), QStringLiteral("POS Name cannot be empty"));
        co_return;
    }
    if (model.busy)
        co_return; // one request at a time; a second press does nothing
    // Set before the first wait, so a second press during the request already sees it.
    model.busy = true;
    model.statusText = QStringLiteral("Your store specific Sales, Purchase, Inventory sync in progress...");
    notifyListeners();
    const QPointer<POSSetupViewController> self(this);
    // Holds a QPointer rather than this, because it runs after the wait, when the controller may
    // no longer exist.
    const auto done = [self] {
        if (!self)
            return; // the application is ending
        self->model.busy = false;
        self->model.statusText.clear();
        self->notifyListeners();
    };
    // Both outcomes must reach done(); a busy flag left set by an exception would make every later
    // press return without effect. The exception still goes on to the caller.
    try {
        auto step = edit ? updateTerminal(context, index) : registerTerminal(context);
        co_await std::move(step);
    } catch (...) {
        done();
        throw;
    }
    done();
}

// A missing reply or one without a usable ID ends quietly, leaving session and screen as they
// were; the caller then clears the busy state.
QCoro::Task<void> POSSetupViewController::registerTerminal(QPointer<QWidget> context)
{
    const QPointer<POSSetupViewController> self(this);
    auto creating = POSServices::createPOS(context.data(), createPosFields());
    const std::optional<QJsonValue> reply = co_await std::move(creating);
    if (!self)
        co_return;
    // Only a non-empty JSON string counts as an ID; a number here is treated as no registration.
    const QJsonValue posID = reply && reply->isObject() ? reply->toObject().value(QStringLiteral("posID")) : QJsonValue();
    if (!posID.isString() || posID.toString().isEmpty())
        co_return;
    // Recorded before the screen is checked: the service has already registered the machine, so
    // the session must know it even if the user has closed the form.
    useTerminal(posID.toString());
    SessionContext::currentPosName = model.posName.trimmed();
    notifyListeners();
    if (!context) {
        Logger::writeLog(QStringLiteral("POS SETUP: registered as ") + posID.toString() + QStringLiteral(" after the screen closed"));
        co_return;
    }

    // A store whose migration is completed goes straight to sales. Any other has its status
    // written as completed first and then returns through the splash screen.
    if (SessionContext::currentMigrationStatus == QLatin1String("completed")) {
        if (Navigator *nav = GlobalKeyService::navigator())
            nav->replaceCurrent(ScreenFactory::create(QString::fromLatin1(ViewsTransitionController::kSalesScreenRedirection)));
    } else {
        StoreStatusWrite status;
        status.storeID = SessionContext::currentStoreID;
        status.uuid = SessionContext::machineUUID;
        status.fields.insert(QStringLiteral("migrationStatus"), QStringLiteral("completed"));
        status.fields.insert(QStringLiteral("posID"), SessionContext::currentPosID);
        // Without a local server the writer raises the alert; the splash follows either way.
        auto writing = MongoStatusWriter::instance().writeStoreStatus(context, status);
        co_await std::move(writing);
        if (!self || !context) {
            Logger::writeLog(QStringLiteral("POS SETUP: status written after the screen closed"));
            co_return;
        }
        if (Navigator *nav = GlobalKeyService::navigator())
            nav->replaceCurrent(
                ScreenFactory::create(QStringLiteral("SplashScreenView"), {true, successMessage(), QString()}));
    }
    showSuccessFlashBar(context.data(), QStringLiteral("POS setup successfully!"));
}

// The row index is resolved to a terminal before the request, and the ID and name are copied, so
// later edits to the list or the form do not change what is renamed.
QCoro::Task<void> POSSetupViewController::updateTerminal(QPointer<QWidget> context, int index)
{
    const TerminalAdministration &hooks = administration();
    const std::optional<TerminalAdministration::Terminal> terminal =
        hooks.terminalAt ? hooks.terminalAt(index) : std::nullopt;
    if (!terminal || !hooks.rename) {
        Logger::writeLog(QStringLiteral("POS SETUP: no terminal at row ") + QString::number(index));
        co_return;
    }
    const QString posID = terminal->posID;
    const QString posName = model.posName;
    const QPointer<POSSetupViewController> self(this);
    auto renaming = hooks.rename(posID, posName, context.data());
    const bool renamed = co_await std::move(renaming);
    if (!self || !renamed)
        co_return;
    // Any row can be renamed, so the session's name changes only when the row is this machine's
    // own terminal.
    if (posID == SessionContext::currentPosID)
        SessionContext::currentPosName = posName;
    // Cleared before the dialog closes and the screen is replaced; the caller's done() clears it
    // again if the controller survives that.
    model.busy = false;
    notifyListeners();
    if (!context) {
        Logger::writeLog(QStringLiteral("POS SETUP: terminal renamed after the dialog closed"));
        co_return;
    }
    // The administration screen takes the place of the dialog; the message shows in the
    // window under it, as the dialog is closing.
    QPointer<QWidget> window = context->window();
    // The target window is taken from the dialog's parent before done() runs, since closing may
    // destroy the dialog. A dialog without a parent leaves the window null.
    if (QDialog *dialog = enclosingDialog(context.data())) {
        window = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
        dialog->done(QDialog::Accepted);
    }
    showSuccessFlashBar(window.data(), QStringLiteral("POS updated successfully!"));
    if (Navigator *nav = GlobalKeyService::navigator())
        nav->replaceCurrent(ScreenFactory::create(QStringLiteral("AdminDetailedScreen"), {true}));
}
