#pragma once

#include "core/platform/machine_identity.h"

#include <QList>
#include <QPair>
#include <optional>

// A command runner for the machine UUID: "wmic" and any other program
// (PowerShell) each print the given text, or fail to start when it is nothing.
// Each call's program and arguments are appended to `calls` when given.
inline CommandRunner fakeCommandRunner(std::optional<QString> wmic, std::optional<QString> other,
                                       QList<QPair<QString, QStringList>> *calls = nullptr)
{
    return [=](QString program, QStringList arguments) -> QCoro::Task<CommandResult> {
        if (calls)
            calls->append({program, arguments});
        const std::optional<QString> out = program == QLatin1String("wmic") ? wmic : other;
        CommandResult r;
        r.ok = out.has_value();
        r.output = out.value_or(QString());
        if (!out)
            r.error = program + QStringLiteral(" could not be started");
        co_return r;
    };
}
