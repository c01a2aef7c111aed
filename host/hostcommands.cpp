/*
 * Runs a host command by its exact name: invoke() compares the name with the known ones, checks
 * the JSON arguments, does the work and reports through `done`. Each path ends in one call of
 * `done`, except the save dialog, which hands it to the chooser's callback. A null Dialogs or
 * Notifier gives an error answer for the commands that need it.
 */
#include "host/hostcommands.h"

#include "host/platform/desktop.h"
#include "host/platform/dialogs.h"
#include "host/platform/notifier.h"

namespace {

HostCommands::Result fail(QString text)
{
    return {false, {}, std::move(text)};
}

HostCommands::Result success(QJsonValue v)
{
    return {true, std::move(v), {}};
}

// The standard argument error: it names the command and the argument.
HostCommands::Result badArgument(const QString &command, const QString &arg, const char *what)
{
    // For `greet` without a name this gives "invalid args `name` for command `greet`: command
    // greet missing required key name".
    return fail(QStringLiteral("invalid args `%1` for command `%2`: %3").arg(arg, command, QLatin1String(what)));
}

} // namespace

void HostCommands::invoke(const QString &name, const QJsonObject &args, Done done) const
{
    if (name == QLatin1String("greet")) {
        const QJsonValue n = args.value(QLatin1String("name"));
        // A missing key reads as undefined, while an explicit null is a value and gets the
        // "expected a string" answer below.
        if (n.isUndefined())
            return done(badArgument(name, QStringLiteral("name"), "command greet missing required key name"));
        if (!n.isString())
            return done(badArgument(name, QStringLiteral("name"), "expected a string"));
        return done(success(QStringLiteral("Hello, %1! You've been greeted from Kavri CRM!").arg(n.toString())));
    }
    // A string in options.defaultPath wins, even an empty one; the top-level defaultPath counts
    // only when that is missing or not a string.
    if (name == QLatin1String("plugin:dialog|save")) {
        // Answers the chosen path, or null when the user cancels.
        const QString suggested = args.value(QLatin1String("options")).toObject().value(QLatin1String("defaultPath")).toString(
            args.value(QLatin1String("defaultPath")).toString());
        if (!m_dialogs)
            return done(fail(QStringLiteral("dialog unavailable")));
        // The callback keeps its own copy of `done`, because invoke() returns before the user has
        // answered. The empty file type offers all files.
        m_dialogs->chooseSaveFile(suggested, QString(), [done](std::optional<QString> path) {
            done(success(path ? QJsonValue(*path) : QJsonValue(QJsonValue::Null)));
        });
        return;
    }
    if (name == QLatin1String("plugin:fs|write_text_file")) {
        const QJsonValue path = args.value(QLatin1String("path"));
        const QJsonValue contents = args.value(QLatin1String("contents"));
        if (!path.isString() || path.toString().isEmpty())
            return done(badArgument(name, QStringLiteral("path"), "expected a string"));
        // Empty contents are a valid string and write an empty file; only the path must not be
        // empty.
        if (!contents.isString())
            return done(badArgument(name, QStringLiteral("contents"), "expected a string"));
        QString error;
        if (!files::writeTextFile(path.toString(), contents.toString(), &error))
            return done(fail(error));
        return done(success(QJsonValue::Null));
    }
    if (name == QLatin1String("plugin:notification|is_permission_granted")) {
        if (!m_notifier)
            return done(fail(QStringLiteral("notifications unavailable")));
        return done(success(m_notifier->permission() == QLatin1String("granted")));
    }
    // An unknown name is answered too, so the caller is not left waiting.
    done(fail(QStringLiteral("command %1 not found").arg(name)));
}
