#include "host/app/options.h"

AppOptions parseOptions(const QStringList &args, const QStringList &pageIds)
{
    AppOptions o;
    auto takeValue = [&](int &i, const QString &name) -> std::optional<QString> {
        if (i + 1 >= args.size() || args.at(i + 1).startsWith(QLatin1String("--"))) {
            o.error = QStringLiteral("%1 needs a value").arg(name);
            return std::nullopt;
        }
        return args.at(++i);
    };
    for (int i = 1; i < args.size() && o.error.isEmpty(); ++i) {
        const QString a = args.at(i);
        if (a == QLatin1String("--page")) {
            if (auto v = takeValue(i, a)) {
                if (!pageIds.contains(*v))
                    o.error = QStringLiteral("unknown page id: %1").arg(*v);
                o.page = *v;
            }
        } else if (a == QLatin1String("--theme")) {
            if (auto v = takeValue(i, a)) {
                if (*v != QLatin1String("light") && *v != QLatin1String("dark"))
                    o.error = QStringLiteral("--theme takes light or dark");
                o.theme = *v;
            }
        } else if (a == QLatin1String("--nav")) {
            if (auto v = takeValue(i, a)) {
                if (!QStringList{"left", "right", "top", "bottom"}.contains(*v))
                    o.error = QStringLiteral("--nav takes left, right, top or bottom");
                o.nav = *v;
            }
        } else if (a == QLatin1String("--overlay")) {
            o.overlay = true;
        } else if (a == QLatin1String("--service")) {
            if (auto v = takeValue(i, a))
                o.serviceUrl = *v;
        } else if (a == QLatin1String("--demo")) {
            o.demo = QStringLiteral("small");
            if (i + 1 < args.size() && !args.at(i + 1).startsWith(QLatin1String("--")))
                o.demo = args.at(++i);
            if (*o.demo != QLatin1String("small") && *o.demo != QLatin1String("large"))
                o.error = QStringLiteral("--demo takes small or large");
        } else if (a == QLatin1String("--dump-sheet")) {
            if (auto v = takeValue(i, a))
                o.dumpSheet = *v;
        } else if (a == QLatin1String("--width") || a == QLatin1String("--height")) {
            if (auto v = takeValue(i, a)) {
                bool ok = false;
                const int n = v->toInt(&ok);
                if (!ok || n < 200 || n > 10000)
                    o.error = QStringLiteral("%1 takes a size in pixels").arg(a);
                (a == QLatin1String("--width") ? o.width : o.height) = n;
            }
        } else if (a == QLatin1String("--screenshot")) {
            if (auto v = takeValue(i, a))
                o.screenshot = *v;
        } else if (a == QLatin1String("--screenshot-delay")) {
            if (auto v = takeValue(i, a))
                o.screenshotDelayMs = v->toInt();
        } else if (a == QLatin1String("--self-test")) {
            o.selfTest = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.error = QStringLiteral("help");
        } else {
            o.error = QStringLiteral("unknown option: %1").arg(a);
        }
    }
    return o;
}

QString usageText()
{
    return QStringLiteral(
        "usage: kavri-crm [--service URL] [--demo [small|large]] [--dump-sheet FILE]\n"
        "                 [--page ID] [--theme light|dark] [--nav POS] [--overlay]\n"
        "                 [--width W --height H] [--self-test]\n"
        "                 [--screenshot FILE.png]\n"
        "  --service URL      account service to use (also KAVRI_SERVICE_URL); without it the\n"
        "                     service runs inside the program with data in the user's folder\n"
        "  --demo SIZE        a fresh demo studio (small or large) on a temporary folder\n"
        "  --dump-sheet FILE  print what the student import reads from FILE as JSON\n"
        "  --page ID          open on this page (development)\n"
        "  --theme NAME       start with this theme (development)\n"
        "  --nav POS          put the navigation left, right, top or bottom (development)\n"
        "  --overlay          open the navigation's \"Ещё\" overlay (development)\n"
        "  --width/--height   initial window size (development, screenshots)\n"
        "  --self-test        load the interface, answer each kind of dialog, quit; non-zero on errors\n"
        "  --screenshot FILE  save the window as PNG once drawn, then quit (development)\n");
}
