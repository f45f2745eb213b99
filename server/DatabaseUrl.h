#pragma once

#include <QString>

#include <optional>

// Where the server keeps its records: "sqlite:PATH" or
// "postgresql://user[:password]@host[:port]/dbname[?option=value&...]".
struct DatabaseUrl {
    enum class Engine { SQLite, PostgreSQL };

    Engine engine = Engine::SQLite;
    // SQLite: the file.
    QString path;
    // PostgreSQL: the server and database; options are passed to libpq as
    // they are (such as sslmode=require).
    QString user;
    QString password;
    QString host;
    int port = 5432;
    QString name;
    QString options;

    static std::optional<DatabaseUrl> parse(const QString& text, QString* error);
    static DatabaseUrl sqlite(const QString& path);
    // The URL, for messages and logs without the password.
    QString display(bool withPassword = false) const;
};
