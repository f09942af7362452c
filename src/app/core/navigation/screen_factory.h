#pragma once

#include <QString>
#include <QVariantList>
#include <QWidget>
#include <functional>

// Builds the screens of every subsystem by name, so the core can switch to a
// screen without depending on the folder that owns it. A subsystem registers
// its screens (see ScreenRegistration); a name nobody registered yet gets a
// plain page that names the module.
class ScreenFactory {
public:
    using Builder = std::function<QWidget *(const QVariantList &args)>;

    static bool registerScreen(const QString &screenClass, Builder builder);
    static bool isRegistered(const QString &screenClass);
    static QWidget *create(const QString &screenClass, const QVariantList &args = {});
};

// Place one at namespace scope in the screen's .cpp:
//   static const ScreenRegistration reg("PurchaseHomeView", [](const QVariantList &) { return new PurchaseHomeView; });
struct ScreenRegistration {
    ScreenRegistration(const QString &screenClass, ScreenFactory::Builder builder)
    {
        ScreenFactory::registerScreen(screenClass, std::move(builder));
    }
};
