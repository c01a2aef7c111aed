#pragma once
// A feed as python3-icalendar reads it (tests/server/ics_check.py), or an empty object and
// a test failure. The test program defines KAVRI_ICS_CHECK as the script's path.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

inline QJsonObject icsParsed(const QByteArray &feed)
{
    QProcess check;
    check.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(KAVRI_ICS_CHECK)});
    check.write(feed);
    check.closeWriteChannel();
    if (!check.waitForFinished(30000) || check.exitCode() != 0) {
        ADD_FAILURE() << "ics check: " << check.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(check.readAllStandardOutput()).object();
}
