#pragma once

#include <QObject>

// Base of the change-notifying state objects: views connect to changed().
class ChangeNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void notifyListeners() { Q_EMIT changed(); }
Q_SIGNALS:
    void changed();
};
