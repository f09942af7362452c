#pragma once
// Precompiled for every app source; keep to stable Qt and standard headers.
#include <QtCore>
#include <QtGui>
#include <QtWidgets>
#include <QtNetwork>
#include <QCoroTask>
#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QCoroSignal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
