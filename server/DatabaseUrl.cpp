#include "DatabaseUrl.h"

#include <QDir>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

DatabaseUrl DatabaseUrl::sqlite(const QString& path) {
    DatabaseUrl url;
    url.path = path;
    return url;
}

std::optional<DatabaseUrl> DatabaseUrl::parse(const QString& text, QString* errorOut) {
    QString ignored;
    QString& error = errorOut ? *errorOut : ignored;
    if (text.startsWith("sqlite:"_L1)) {
        const QString path = text.mid(7);
        if (path.isEmpty()) {
            error = u"sqlite: needs the path of the database file"_s;
            return std::nullopt;
        }
        return sqlite(QDir::cleanPath(QDir(path).absolutePath()));
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != "postgresql"_L1 && url.scheme() != "postgres"_L1)) {
        // Never the text itself: it may carry a password, and messages end up
        // in logs.
        error =
            u"the database must be sqlite:PATH or postgresql://USER[:PASSWORD]@HOST[:PORT]/NAME"_s;
        return std::nullopt;
    }
    DatabaseUrl db;
    db.engine = Engine::PostgreSQL;
    db.user = url.userName(QUrl::FullyDecoded);
    db.password = url.password(QUrl::FullyDecoded);
    db.host = url.host(QUrl::FullyDecoded);
    db.port = url.port(5432);
    db.name = url.path(QUrl::FullyDecoded).mid(1);
    if (db.user.isEmpty() || db.host.isEmpty() || db.name.isEmpty() || db.name.contains(u'/')) {
        error = u"a PostgreSQL database needs postgresql://USER[:PASSWORD]@HOST[:PORT]/NAME"_s;
        return std::nullopt;
    }
    QStringList options;
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (key.isEmpty() || value.contains(u';')) {
            error = u"the database option \"%1\" cannot be passed on"_s.arg(key);
            return std::nullopt;
        }
        options.append(key + u'=' + value);
    }
    db.options = options.join(u';');
    return db;
}

QString DatabaseUrl::display(bool withPassword) const {
    if (engine == Engine::SQLite)
        return u"sqlite:"_s + path;
    QUrl url;
    url.setScheme(u"postgresql"_s);
    url.setUserName(user);
    if (withPassword)
        url.setPassword(password);
    url.setHost(host);
    url.setPort(port);
    url.setPath(u'/' + name);
    if (!options.isEmpty())
        url.setQuery(QString(options).replace(u';', u'&'));
    return url.toString();
}
