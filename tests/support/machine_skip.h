#pragma once

// The one way a test skips. A test skips only for what this machine lacks, and
// says what:
// - SKIP_WITHOUT_PROGRAM(name): a program that scripts/setup.sh installs is not
//   on PATH. Skipped on a developer's machine; under CI (CI set in the
//   environment, as .ci/run has it) it fails, as CI's set-up must have brought it.
// - SKIP_MACHINE_LACKS(what): something no install step brings (a system file
//   of another form, a display): skipped everywhere, CI included.
// A test that no longer applies (a screen now built, a row that cannot run)
// fails or goes; it never skips. tests/root/test_skips holds the rule.
#include <QByteArray>
#include <QString>
#include <QtTest>

namespace MachineSkip {

inline bool underCi()
{
    const QByteArray ci = qgetenv("CI").trimmed().toLower();
    return !ci.isEmpty() && ci != "0" && ci != "false";
}

inline QString withoutProgram(const QString &name)
{
    return QStringLiteral("this machine has no %1 program on PATH").arg(name);
}

inline QString lacks(const QString &what)
{
    return QStringLiteral("this machine lacks ") + what;
}

} // namespace MachineSkip

#define SKIP_WITHOUT_PROGRAM(name)                                                                                     \
    do {                                                                                                               \
        const QString machineSkipReason_ = MachineSkip::withoutProgram(name);                                          \
        if (MachineSkip::underCi())                                                                                    \
            QFAIL(qPrintable(machineSkipReason_ + QStringLiteral(" (scripts/setup.sh installs it; CI must have it)")));  \
        QSKIP(qPrintable(machineSkipReason_));                                                                         \
    } while (false)

#define SKIP_MACHINE_LACKS(what) QSKIP(qPrintable(MachineSkip::lacks(what)))
