#pragma once

#include "core/change_notifier.h"

#include <QString>

// The terminal this machine is signed in as: its ID and name (session values
// of the sign-in and the terminal set-up) and whether compact sales is allowed
// on it. Store administration switches the permission; sales watches it.
// Made anew for each signed-in session: the next store's terminal starts with
// compact sales off until it is switched on.
class PosTerminalState : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    static QString posID();
    static QString posName();
    // Whether the row of a terminal list names this terminal.
    static bool isThisTerminal(const QString &posID);

    bool allowSmallSales() const { return m_allowSmallSales; }
    // Notifies on every write, also when the value stays: a switch the clerk
    // flipped is answered even when it was already in that state.
    void setAllowSmallSales(bool allowed);

private:
    bool m_allowSmallSales = false;
};
