#pragma once
// The local SMTP sink (smtp_sink.py, aiosmtpd) the mail tests send to: STARTTLS required,
// a password checked, each message written to a file of its own.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

inline const QString kSinkScript = QStringLiteral(KAVRI_SOURCE_DIR "/tests/server/smtp_sink.py");

struct Sink {
    QTemporaryDir dir;
    QProcess process;
    int port = 0;
    QString cert() const { return dir.filePath(QStringLiteral("cert.pem")); }

    // The sink's next line. What it printed may already wait in the buffer (read while a
    // request's answer was awaited), and waiting for more would then wait in vain.
    QByteArray nextLine()
    {
        while (!process.canReadLine() && process.waitForReadyRead(30000)) {
        }
        return process.canReadLine() ? process.readLine() : process.readAll();
    }

    bool start()
    {
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        if (QProcess::execute(QStringLiteral("openssl"),
                              {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert(),
                               "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"})
            != 0)
            return false;
        QDir(dir.path()).mkdir(QStringLiteral("out"));
        process.start(QStringLiteral("/usr/bin/python3"),
                      {kSinkScript, cert(), key, dir.filePath(QStringLiteral("out")), "kavri", "mail-secret"});
        const QByteArray line = nextLine();
        const auto m = QRegularExpression(QStringLiteral("^port (\\d+)")).match(QString::fromLatin1(line));
        if (!m.hasMatch()) {
            ADD_FAILURE() << "the SMTP sink did not start: " << line.toStdString()
                          << process.readAllStandardError().toStdString();
            return false;
        }
        port = m.captured(1).toInt();
        return true;
    }
    // The next message the sink received, or empty after 30 s.
    QByteArray next()
    {
        const QByteArray line = nextLine();
        const auto m = QRegularExpression(QStringLiteral("^message (\\d+)")).match(QString::fromLatin1(line));
        if (!m.hasMatch())
            return {};
        QFile f(dir.filePath(QStringLiteral("out/%1.eml").arg(m.captured(1))));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Every message received so far, in order (each is written before the server's
    // answer, so a delivery that returned is here).
    QList<QByteArray> all() const
    {
        QList<QByteArray> out;
        for (int n = 1;; ++n) {
            QFile f(dir.filePath(QStringLiteral("out/%1.eml").arg(n)));
            if (!f.open(QIODevice::ReadOnly))
                return out;
            out.append(f.readAll());
        }
    }
    ~Sink()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};
