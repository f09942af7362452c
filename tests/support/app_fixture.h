#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

class AppStates;
class Navigator;

// A clean application state for one test: scratch documents folder and
// preferences file, empty session and header map, a fresh store of state
// objects (none created yet), the subsystems wired as at start, and a window
// with a navigator standing in for the root view.
class AppFixture {
public:
    AppFixture();
    ~AppFixture();

    QString scratch() const { return m_dir.path(); }
    Navigator *navigator() const { return m_nav; }
    AppStates *states() const { return m_states.get(); }
    QWidget *window() const { return m_window.get(); }
    // Pushes a plain page and returns it, to serve as a screen's context.
    QWidget *pushPage(const QString &name = QStringLiteral("page"));

    static void resetGlobals(const QString &scratchDir);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<AppStates> m_states;
    std::unique_ptr<QWidget> m_window;
    Navigator *m_nav = nullptr;
};
