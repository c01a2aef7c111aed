#pragma once
// A small HTTP proxy on 127.0.0.1 in front of the real service that breaks requests on
// purpose: drops the connection, holds the reply back, cuts it in the middle, answers
// 500, 413 or something that is not JSON, a reply of 50 MB, or refuses a difference
// (422). One request per connection ("Connection: close"), which is all the client needs.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

class FaultProxy : public QObject {
public:
    enum class Fault {
        None,       // forwarded as it is
        Drop,       // the connection is closed before anything is sent to the service
        Hold,       // forwarded, but the reply waits until release()
        CutReply,   // forwarded (the service acts on it); the reply stops half-way
        Error500,
        Unavailable, // 503 with an `error` and Retry-After, as the service answers while its
                     // database is away
        NotJson,
        TooLarge,   // 413 with an HTML body, as a front server would answer
        Huge,       // a 50 MB reply
        Misfit,     // a save sent as a difference gets 422, as when it does not fit the
                    // stored document; anything else is forwarded
    };

    explicit FaultProxy(quint16 servicePort, QObject *parent = nullptr);
    quint16 port() const { return m_server.serverPort(); }
    void setServicePort(quint16 port) { m_servicePort = port; }

    // Which fault a request meets, by method and path; None when unset.
    std::function<Fault(const QByteArray &method, const QString &path)> rule;
    // Sends the replies held back so far.
    void release();
    int held() const { return int(m_held.size()); }

    // Every request that reached the proxy: "METHOD /path".
    QStringList seen;

private:
    struct Held {
        QPointer<QTcpSocket> client;
        QByteArray reply;
    };
    void serve(QTcpSocket *client, const QByteArray &request, const QByteArray &method,
               const QString &path);
    static void answer(QTcpSocket *client, const QByteArray &reply);   // null: gone

    QTcpServer m_server;
    quint16 m_servicePort;
    QList<Held> m_held;
};
