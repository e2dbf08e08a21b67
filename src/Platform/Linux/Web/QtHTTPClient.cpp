/*
 * Downloads the body of a web address into memory. Qt's signals wake the coroutine through a
 * stream, and each wake-up checks the reply for failure, takes what has arrived and holds the
 * total to the caller's limit. Failures leave the task as exceptions.
 */
#include "Platform/Linux/Web/QtHTTPClient.h"

#include "Base/AsyncStream.h"
#include "Base/Strings.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace Platform {
namespace {

// Counts from the last progress, not from the start, so a long download goes on as long as bytes
// keep coming.
constexpr std::chrono::milliseconds silenceLimit = 30s;
constexpr qint64 readBufferLength = 1024 * 1024;
constexpr int statusOK = 200;

QNetworkRequest makeRequest(const std::string& url) {
    if (!isWebURL(url)) {
        throw std::runtime_error(Base::localized("The address is not a web address"));
    }
    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, "Cavuno");
    // Keeps Qt from inflating a body, which it would do before our limit applies.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setTransferTimeout(static_cast<int>(silenceLimit.count()));
    return request;
}

// The status goes before Qt's own error, which is also set for answers such as 404 and would hide
// the number. It reads as 0 until an answer has come. A 302 passes while Qt still follows it.
void throwIfFailed(const QNetworkReply& reply) {
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool isRedirecting = status / 100 == 3 && !reply.isFinished();
    if (status != 0 && status != statusOK && !isRedirecting) {
        throw std::runtime_error(Base::localized("The server answered with status {}", status));
    }
    if (reply.error() == QNetworkReply::OperationCanceledError) {
        throw std::runtime_error(Base::localized("The server stopped answering"));
    }
    if (reply.error() != QNetworkReply::NoError) {
        throw std::runtime_error(reply.errorString().toStdString());
    }
}

} // namespace

Base::Task<Base::Bytes> QtHTTPClient::get(Request request) {
    // Requests are rare, so each has a manager of its own, which ends the transfer however this task ends.
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(makeRequest(request.url));
    reply->setReadBufferSize(readBufferLength);

    const Base::AsyncStream<bool> activity(1);
    QObject::connect(reply, &QNetworkReply::readyRead, [activity] { activity.push(true); });
    QObject::connect(reply, &QNetworkReply::finished, [activity] { activity.push(true); });

    Base::Bytes body;
    do {
        co_await activity.next();
        throwIfFailed(*reply);
        const QByteArray chunk = reply->readAll();
        // Checked before the append, so the body never outgrows the limit: with 8 bytes held and a
        // limit of 10, a chunk of 2 passes and one of 3 throws.
        if (body.size() + chunk.size() > request.maxLength) {
            throw TooLong();
        }
        body.insert(body.end(), chunk.begin(), chunk.end());
        if (request.onProgress) {
            request.onProgress(body.size());
        }
    } while (!reply->isFinished());
    co_return body;
}

} // namespace Platform
