#pragma once

#include <QCoroTask>

// Whether a network connection is up, asked once of the platform's
// connectivity service; false when there is no such service.
QCoro::Task<bool> stateOfNetwork();
