#pragma once

#include <QString>

// The computer's identity: on Linux the systemd machine id, formatted as a UUID.
class MachineIdentity {
public:
    // Empty when it cannot be read.
    static QString machineUuid();
};
