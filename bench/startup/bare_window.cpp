// The yardstick of the start-up benchmark: a bare Qt Quick window of the program's size,
// which reports its first frame and its memory as kavri-crm does (KAVRI_FIRST_FRAME).

#include "host/app/firstframe.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(QByteArrayLiteral("import QtQuick\n"
                                      "Window { width: 1200; height: 800; visible: true; color: \"white\"\n"
                                      "  Text { anchors.centerIn: parent; text: \"Kavri\" } }\n"));
    auto *window = engine.rootObjects().isEmpty() ? nullptr
                                                  : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    if (firstframe::requested())
        firstframe::watch(window);
    return QGuiApplication::exec();
}
