/*
 * Converts between location texts and RouteSnapshot values, and gives extra objects a shared
 * lifetime. makeLocation encodes the query and parse decodes it, so both must agree on how '+' and
 * the reserved characters are written. The adopt half keeps one table of weak handles. A raw extra
 * has to enter through adopt and not through a new QSharedPointer, or two unrelated owners would
 * each delete it.
 */
#include "app/ui/router/route_snapshot.h"

#include <QHash>
#include <QQmlEngine>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Every character that could end or split a query value is encoded; what
// QUrlQuery leaves alone by default ('&', '=', '#', '+') included.
QString encodeComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

QString RouteSnapshot::makeLocation(const QString &path, const QMap<QString, QString> &queryParameters)
{
    if (queryParameters.isEmpty())
        return path;
    QStringList pairs;
    for (auto it = queryParameters.cbegin(); it != queryParameters.cend(); ++it)
        pairs << encodeComponent(it.key()) + u'=' + encodeComponent(it.value());
    return path + u'?' + pairs.join(u'&');
}

QString RouteSnapshot::location() const
{
    return makeLocation(path, queryParameters);
}

RouteSnapshot RouteSnapshot::parse(const QString &location)
{
    RouteSnapshot snapshot;
    const qsizetype mark = location.indexOf(u'?');
    QString path = mark < 0 ? location : location.left(mark);
    const qsizetype hash = path.indexOf(u'#');
    if (hash >= 0)
        path.truncate(hash);
    // Without a leading slash the query is dropped as well, and the caller gets a default
    // snapshot.
    if (!path.startsWith(u'/'))
        return snapshot;
    snapshot.path = QUrl::fromPercentEncoding(path.toUtf8());
    if (mark >= 0) {
        QString query = location.mid(mark + 1);
        const qsizetype fragment = query.indexOf(u'#');
        if (fragment >= 0)
            query.truncate(fragment);
        // '+' stands for a space in a form-encoded query; a literal plus was
        // written as %2B by makeLocation.
        query.replace(u'+', QStringLiteral("%20"));
        // For "/file-info?resource=%2Fa%2Bb+c" the text is now "resource=%2Fa%2Bb%20c", and the
        // value decodes to "/a+b c". Replacing '+' after decoding would turn the real plus into a
        // space too.
        const QUrlQuery parsed(query);
        // A key given twice keeps its last value, as insert overwrites.
        for (const auto &[key, value] : parsed.queryItems(QUrl::FullyDecoded))
            snapshot.queryParameters.insert(key, value);
    }
    return snapshot;
}

QString RouteSnapshot::toString() const
{
    QStringList entries;
    for (auto it = queryParameters.cbegin(); it != queryParameters.cend(); ++it)
        entries << it.key() + QStringLiteral(": ") + it.value();
    QString extraText = QStringLiteral("null");
    if (extra) {
        extraText = QString::fromLatin1(extra->metaObject()->className());
        if (!extra->objectName().isEmpty())
            extraText += u'(' + extra->objectName() + u')';
    }
    return QStringLiteral("RouteSnapshot(path: %1, queryParameters: {%2}, extra: %3)")
        .arg(path, entries.join(QStringLiteral(", ")), extraText);
}

size_t qHash(const RouteSnapshot &snapshot, size_t seed) noexcept
{
    // Each part hashed on its own and combined by exclusive or; the map is
    // ordered, so equal maps hash equally whatever order they were filled in.
    size_t query = 0;
    for (auto it = snapshot.queryParameters.cbegin(); it != snapshot.queryParameters.cend(); ++it)
        query ^= qHashMulti(0, it.key(), it.value());
    return qHash(snapshot.path, seed) ^ query ^ qHash(static_cast<const void *>(snapshot.extra.data()), seed);
}

namespace routeextras {

namespace {
// Weak pointers, so that an entry alone does not keep its object alive.
QHash<QObject *, QWeakPointer<QObject>> &handles()
{
    static QHash<QObject *, QWeakPointer<QObject>> table;
    return table;
}
} // namespace

QSharedPointer<QObject> adopt(QObject *extra)
{
    if (!extra)
        return {};
    auto &table = handles();
    if (QSharedPointer<QObject> existing = table.value(extra).toStrongRef())
        return existing;
    QQmlEngine::setObjectOwnership(extra, QQmlEngine::CppOwnership);
    // A parent would delete the object together with itself while handles still point to it.
    if (extra->parent())
        extra->setParent(nullptr);
    // Dropping the entry keeps expired pointers from piling up in the table. deleteLater puts the
    // deletion off to the event loop, so a handler of the object that is still running can return
    // first.
    QSharedPointer<QObject> handle(extra, [](QObject *object) {
        handles().remove(object);
        object->deleteLater();
    });
    table.insert(extra, handle.toWeakRef());
    return handle;
}

} // namespace routeextras
