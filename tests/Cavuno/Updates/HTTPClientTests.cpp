#include "Platform/Linux/Web/QtHTTPClient.h"
#include "QtLoop.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace Platform {
namespace {

/// Fetches from a server that gives the `responses` in turn, word for word. One that ends in "…" goes on for ever.
Base::Task<std::string> fetch(QByteArrayList responses) {
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        const auto respond = [socket, response = responses.size() > 1 ? responses.takeFirst() : responses.first()] {
            socket->readAll();
            socket->write(response);
            if (response.endsWith("…")) {
                QObject::connect(socket, &QTcpSocket::bytesWritten, [socket] { socket->write(QByteArray(4096, 'x')); });
            } else {
                socket->disconnectFromHost();
            }
        };
        QObject::connect(socket, &QTcpSocket::readyRead, socket, respond, Qt::SingleShotConnection);
    });
    QtHTTPClient http;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.serverPort());
    co_return std::string(Base::asText(co_await http.get({.url = url, .maxLength = 100'000})));
}

QByteArray redirectTo(const QByteArray& location) {
    return "HTTP/1.1 302 Found\r\nConnection: close\r\nContent-Length: 5\r\nLocation: " + location + "\r\n\r\nmoved";
}

TEST(HTTPClient, GivesOnlyTheBodyAtTheEndOfARedirect) {
    EXPECT_EQ(Testing::awaitWithQt(fetch({redirectTo("/mirror"), "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody"})),
              "body");
}

TEST(HTTPClient, BreaksOffAnEndlessBody) {
    EXPECT_THROW(Testing::awaitWithQt(fetch({"HTTP/1.1 200 OK\r\n\r\n…"})), HTTPClient::TooLong);
}

TEST(HTTPClient, NeverTakesAFailureForABody) {
    for (const QByteArray& response : QByteArrayList{
             "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\ncut short",
             "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone",
             "HTTP/1.1 206 Partial Content\r\nContent-Length: 4\r\n\r\nsome",
             redirectTo("file:///etc/passwd"),
             redirectTo("/in-circles"),
         }) {
        EXPECT_THROW(Testing::awaitWithQt(fetch({response})), std::runtime_error) << response.toStdString();
    }
    QtHTTPClient http;
    EXPECT_THROW(Testing::awaitWithQt(http.get({.url = "file:///etc/passwd", .maxLength = 100'000})),
                 std::runtime_error);
}

} // namespace
} // namespace Platform
