#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>

namespace api {

// Parameters as a form query in the given order: UTF-8, percent-encoded, a
// space written as "+".
inline QString formQuery(const QList<QPair<QString, QString>> &parameters)
{
    QByteArray query;
    for (const auto &[name, value] : parameters) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(name, " ").replace(' ', '+');
        query += '=';
        query += QUrl::toPercentEncoding(value, " ").replace(' ', '+');
    }
    return QString::fromLatin1(query);
}

// The request with the form query set on its address.
inline void setFormQuery(QNetworkRequest &request, const QList<QPair<QString, QString>> &parameters)
{
    QUrl address = request.url();
    address.setQuery(formQuery(parameters), QUrl::StrictMode);
    request.setUrl(address);
}

} // namespace api
