#pragma once

#include <QString>
#include <QVariantList>
#include <QWidget>
#include <functional>

// Builds the screens of every subsystem by name, so the core can switch to a
// screen without depending on the folder that owns it. A subsystem registers
// its screens (see ScreenRegistration); a name nobody registered yet gets a
// pending page: the one the pending-page builder makes, else a plain page
// that names the module.
class ScreenFactory {
public:
    using Builder = std::function<QWidget *(const QVariantList &args)>;
    // Makes the page for a module not in this build; null leaves the plain page.
    using PendingPageBuilder = std::function<QWidget *(const QString &screenClass, const QVariantList &args)>;

    static bool registerScreen(const QString &screenClass, Builder builder);
    static bool isRegistered(const QString &screenClass);
    static QWidget *create(const QString &screenClass, const QVariantList &args = {});

    // The composition root puts the pending pages inside the application's frame.
    static void setPendingPageBuilder(PendingPageBuilder builder);
    // The plain page that names a module not in this build.
    static QWidget *createPlainPendingPage(const QString &screenClass);
};

// Place one at namespace scope in the screen's .cpp:
//   static const ScreenRegistration reg("PurchaseHomeView", [](const QVariantList &) { return new PurchaseHomeView; });
struct ScreenRegistration {
    ScreenRegistration(const QString &screenClass, ScreenFactory::Builder builder)
    {
        ScreenFactory::registerScreen(screenClass, std::move(builder));
    }
};
