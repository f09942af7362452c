/*
 * Answers from the live session values and stores just the sales permission itself.
 */
#include "core/session/pos_terminal_state.h"

#include "core/session/session_context.h"

QString PosTerminalState::posID()
{
    return SessionContext::currentPosID;
}

QString PosTerminalState::posName()
{
    return SessionContext::currentPosName;
}

bool PosTerminalState::isThisTerminal(const QString &id)
{
    // Without the empty check, a blank ID would match before sign-in.
    return !id.isEmpty() && id == SessionContext::currentPosID;
}

void PosTerminalState::setAllowSmallSales(bool allowed)
{
    m_allowSmallSales = allowed;
    notifyListeners();
}
