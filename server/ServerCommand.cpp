#include "ServerCommand.h"

#include "DataFolder.h"

#include <QFile>
#include <QHostAddress>

using namespace Qt::StringLiterals;

namespace {

// The value of "--opt VALUE" or "--opt=VALUE" at `i`; advances `i`.
std::optional<QString> optionValue(const QStringList& args, qsizetype& i, const QString& name,
                                   QString* error) {
    const QString& arg = args.at(i);
    if (arg.startsWith(name + u'='))
        return arg.mid(name.size() + 1);
    if (i + 1 >= args.size()) {
        *error = name + u" needs a value"_s;
        return std::nullopt;
    }
    return args.at(++i);
}

// A whole number from 1 to `most` for the option `name`.
std::optional<int> countValue(const QString& text, const QString& name, int most, QString* error) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > most || text.startsWith(u'+')) {
        *error =
            u"%1 needs a whole number from 1 to %2, not \"%3\""_s.arg(name).arg(most).arg(text);
        return std::nullopt;
    }
    return value;
}

// The options taking a whole number, with their largest values.
struct CountOption {
    QLatin1StringView name;
    std::optional<int> ServerCommand::*field;
    int most;
};
constexpr CountOption countOptions[] = {
    {"--max-connections"_L1, &ServerCommand::maxConnections, 1000000},
    {"--idle-timeout"_L1, &ServerCommand::idleTimeoutSeconds, 86400},
    {"--drain-timeout"_L1, &ServerCommand::drainTimeoutSeconds, 3600},
    {"--workers"_L1, &ServerCommand::workers, 64},
};

const CountOption* countOption(const QString& arg) {
    for (const CountOption& o : countOptions) {
        if (arg == o.name || (arg.startsWith(o.name) && arg.mid(o.name.size()).startsWith(u'=')))
            return &o;
    }
    return nullptr;
}

} // namespace

QString ServerCommand::usage() {
    return u"Usage:\n"
           "  zevra-server [--data DIR] [--database URL] [--listen HOST:PORT]\n"
           "               [--max-connections N] [--idle-timeout SECONDS]\n"
           "               [--drain-timeout SECONDS] [--tls-cert FILE --tls-key FILE]\n"
           "               [--workers N]\n"
           "      Serve the tracking API (default 127.0.0.1:8080, at most 1000\n"
           "      connections at once, idle ones closed after 30 s); HTTPS with a\n"
           "      PEM certificate and key, reloaded on SIGHUP. API requests are\n"
           "      answered by N threads with a database connection each (4 on\n"
           "      PostgreSQL, 2 on SQLite). SIGTERM or SIGINT stops accepting and\n"
           "      exits once the requests under way are answered, after 25 s at most.\n"
           "  zevra-server [--data DIR] [--database URL] create-admin NAME\n"
           "      Create an administrator and print their API key.\n"
           "  zevra-server [--data DIR] [--database URL] publish VERSION ZIP [--notes TEXT]\n"
           "      Publish a release archive for the update check.\n"
           "  zevra-server [--data DIR] [--database URL] migrate-to URL\n"
           "      Copy every record into another, empty database (into PostgreSQL\n"
           "      with the data folder's pictures; release archives stay there).\n"
           "  zevra-server [--data DIR] [--database URL] backup FILE [--force]\n"
           "      Write a consistent copy of the SQLite database, also while it is\n"
           "      served; --force replaces an existing FILE.\n"
           "\n"
           "The data folder defaults to $XDG_DATA_HOME/zevra-server. The database is\n"
           "sqlite:PATH (by default zevra.sqlite in the data folder) or\n"
           "postgresql://USER[:PASSWORD]@HOST[:PORT]/NAME. Keep a URL with a password\n"
           "off the command line: --database-file FILE reads it from FILE, and\n"
           "without either option it is taken from $ZEVRA_DATABASE.\n"_s;
}

bool ServerCommand::parseListen(const QString& text, QString& host, quint16& port) {
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    QString h = text.left(colon);
    const QString p = text.mid(colon + 1);
    if (h.startsWith(u'[') && h.endsWith(u']'))
        h = h.mid(1, h.size() - 2);
    else if (h.contains(u':'))
        return false; // a bare IPv6 address needs brackets
    bool ok = false;
    const uint number = p.toUInt(&ok);
    if (!ok || number > 65535 || p.isEmpty() || p.startsWith(u'+'))
        return false;
    if (h != "localhost"_L1 && QHostAddress(h).isNull())
        return false;
    host = h;
    port = quint16(number);
    return true;
}

std::optional<ServerCommand> ServerCommand::parse(const QStringList& args, QString* errorOut) {
    QString ignored;
    QString& error = errorOut ? *errorOut : ignored;
    ServerCommand c;
    QStringList positional;
    bool serveOnly = false;
    std::optional<QString> databaseText;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == "--help"_L1 || arg == "-h"_L1) {
            c.kind = Kind::Help;
            return c;
        }
        if (arg == "--version"_L1) {
            c.kind = Kind::Version;
            return c;
        }
        if (arg == "--data"_L1 || arg.startsWith("--data="_L1)) {
            const std::optional<QString> v = optionValue(args, i, u"--data"_s, &error);
            if (!v)
                return std::nullopt;
            if (v->isEmpty()) {
                error = u"--data needs a folder"_s;
                return std::nullopt;
            }
            c.dataPath = *v;
        } else if (arg == "--listen"_L1 || arg.startsWith("--listen="_L1)) {
            const std::optional<QString> v = optionValue(args, i, u"--listen"_s, &error);
            if (!v)
                return std::nullopt;
            if (!parseListen(*v, c.host, c.port)) {
                error = u"--listen needs HOST:PORT, such as 127.0.0.1:8080, not \"%1\""_s.arg(*v);
                return std::nullopt;
            }
            serveOnly = true;
        } else if (arg == "--database"_L1 || arg.startsWith("--database="_L1) ||
                   arg == "--database-file"_L1 || arg.startsWith("--database-file="_L1)) {
            const bool file = arg.startsWith("--database-file"_L1);
            const std::optional<QString> v =
                optionValue(args, i, file ? u"--database-file"_s : u"--database"_s, &error);
            if (!v)
                return std::nullopt;
            if (databaseText) {
                error = u"give the database once, with --database or --database-file"_s;
                return std::nullopt;
            }
            databaseText = *v;
            if (file) {
                QFile f(*v);
                if (!f.open(QIODevice::ReadOnly)) {
                    error = u"cannot read the database file %1: %2"_s.arg(*v, f.errorString());
                    return std::nullopt;
                }
                databaseText = QString::fromUtf8(f.readAll()).trimmed();
            }
        } else if (arg == "--tls-cert"_L1 || arg.startsWith("--tls-cert="_L1) ||
                   arg == "--tls-key"_L1 || arg.startsWith("--tls-key="_L1)) {
            const bool cert = arg.startsWith("--tls-cert"_L1);
            const std::optional<QString> v =
                optionValue(args, i, cert ? u"--tls-cert"_s : u"--tls-key"_s, &error);
            if (!v)
                return std::nullopt;
            (cert ? c.tlsCertPath : c.tlsKeyPath) = *v;
            serveOnly = true;
        } else if (const CountOption* option = countOption(arg)) {
            const QString name = option->name;
            const std::optional<QString> v = optionValue(args, i, name, &error);
            const std::optional<int> n =
                v ? countValue(*v, name, option->most, &error) : std::nullopt;
            if (!n)
                return std::nullopt;
            c.*(option->field) = n;
            serveOnly = true;
        } else if (arg == "--force"_L1) {
            c.force = true;
        } else if (arg == "--notes"_L1 || arg.startsWith("--notes="_L1)) {
            const std::optional<QString> v = optionValue(args, i, u"--notes"_s, &error);
            if (!v)
                return std::nullopt;
            c.notes = *v;
        } else if (arg.startsWith(u'-') && arg.size() > 1) {
            error = u"unknown option %1"_s.arg(arg);
            return std::nullopt;
        } else {
            positional.append(arg);
        }
    }
    if (c.dataPath.isEmpty())
        c.dataPath = DataFolder::defaultPath();
    if (!databaseText && !qEnvironmentVariableIsEmpty("ZEVRA_DATABASE"))
        databaseText = qEnvironmentVariable("ZEVRA_DATABASE");
    if (databaseText) {
        c.database = DatabaseUrl::parse(*databaseText, &error);
        if (!c.database)
            return std::nullopt;
    }
    if (c.tlsCertPath.isEmpty() != c.tlsKeyPath.isEmpty()) {
        error = u"--tls-cert and --tls-key go together"_s;
        return std::nullopt;
    }

    const QString command = positional.value(0);
    if (command.isEmpty()) {
        c.kind = Kind::Serve;
    } else if (command == "create-admin"_L1) {
        if (positional.size() != 2 || positional.at(1).trimmed().isEmpty()) {
            error = u"create-admin needs exactly one NAME"_s;
            return std::nullopt;
        }
        c.kind = Kind::CreateAdmin;
        c.name = positional.at(1).trimmed();
    } else if (command == "publish"_L1) {
        if (positional.size() != 3) {
            error = u"publish needs VERSION and ZIP"_s;
            return std::nullopt;
        }
        c.kind = Kind::Publish;
        c.version = positional.at(1);
        c.zipPath = positional.at(2);
    } else if (command == "migrate-to"_L1) {
        if (positional.size() != 2) {
            error = u"migrate-to needs the URL of the new database"_s;
            return std::nullopt;
        }
        const std::optional<DatabaseUrl> target = DatabaseUrl::parse(positional.at(1), &error);
        if (!target)
            return std::nullopt;
        c.kind = Kind::MigrateTo;
        c.target = *target;
    } else if (command == "backup"_L1) {
        if (positional.size() != 2 || positional.at(1).isEmpty()) {
            error = u"backup needs the FILE to write"_s;
            return std::nullopt;
        }
        c.kind = Kind::Backup;
        c.backupPath = positional.at(1);
    } else {
        error = u"unknown command \"%1\""_s.arg(command);
        return std::nullopt;
    }
    if (c.notes && c.kind != Kind::Publish) {
        error = u"--notes is only used with publish"_s;
        return std::nullopt;
    }
    if (serveOnly && c.kind != Kind::Serve) {
        error = u"--listen, --max-connections, the time-outs and the TLS files are only used "
                "when serving"_s;
        return std::nullopt;
    }
    if (c.force && c.kind != Kind::Backup) {
        error = u"--force is only used with backup"_s;
        return std::nullopt;
    }
    return c;
}
