/*
 * Edits the terminals in AdminData::posList and notifies the listeners of a change. The
 * small-sales switch is written to the list at once, while a rename goes through AdminServices
 * first and reaches the list only after a reply came back. A bad row or a missing reply changes
 * nothing and notifies nobody.
 */
#include "setup/controllers/setup_module_provider.h"

#include "core/logging/logger.h"
#include "core/network/http_response.h"
#include "core/session/pos_terminal_state.h"
#include "core/state/shared_states.h"
#include "setup/models/admin_data.h"
#include "setup/services/admin_services.h"

#include <QJsonValue>
#include <QPointer>
#include <QWidget>

QCoro::Task<void> SetupModuleProvider::toggleSystemStatus(int index, bool value, QWidget *context)
{
    Q_UNUSED(context)
    if (index < 0 || index >= AdminData::posList.size()) {
        Logger::writeLog(QStringLiteral("No terminal at row ") + QString::number(index)
                         + QStringLiteral(", small sales not switched"));
        co_return;
    }
    PosAdminData &pos = AdminData::posList[index];
    // Written before the calls below, so whatever they reach already reads the new value in the
    // list.
    pos.allowSmallSales = value;
    // This terminal's record; the sales session puts its compact-sales tab
    // first when the switch goes on.
    if (PosTerminalState::isThisTerminal(pos.posID))
        SharedStates::get<PosTerminalState>()->setAllowSmallSales(value);
    notifyListeners();
}

QCoro::Task<bool> SetupModuleProvider::renameTerminal(QString posID, QString posName, QWidget *context)
{
    FormFields fields;
    fields.insert(QStringLiteral("posID"), posID);
    fields.insert(QStringLiteral("posName"), posName);
    // The provider can be destroyed while the coroutine is suspended; posList is static and can
    // still be updated then.
    const QPointer<SetupModuleProvider> self(this);
    auto updating = AdminServices::updatePosService(fields, context);
    const std::optional<QJsonValue> reply = co_await std::move(updating);
    if (!reply)
        co_return false;
    for (PosAdminData &pos : AdminData::posList)
        if (pos.posID == posID)
            pos.posName = posName;
    if (self)
        notifyListeners();
    co_return true;
}
