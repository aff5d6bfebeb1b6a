#pragma once
// The connection string in SQL Server's own keyword form, as the settings
// screen holds it, and its translation into the ODBC driver's form.
//
// Keywords ignore letter case and have synonyms; values may be quoted with " or '
// (a doubled quote stands for itself); the last occurrence of a keyword counts.
// Keywords that mean nothing to this client (pooling, failover, packet size...)
// are accepted and ignored, so strings copied from other tools still work; an
// unknown keyword fails. A malformed string fails with a SqlException whose
// message never holds the password.

#include <QList>
#include <QString>

namespace ZOLT::Win10::Core::Helpers {

struct SqlConnectionString
{
    QString host;  // "localhost" for "." and "(local)"
    QString instance;  // from "host\instance"
    int port = 0;  // from "host,port"; 0 = the driver's default
    QString database;
    QString userId;
    QString password;
    int connectTimeout = 15;  // seconds; 0 waits for ever
    int commandTimeout = 30;  // seconds a command may run; 0 waits for ever
    bool encrypt = false;  // true: TLS is required, else it is asked for but optional
    bool trustServerCertificate = false;  // with encrypt: the certificate is not checked
    QString serverCertificate;  // a file with the certificate (or its authority) to trust instead of the system's
    QString hostNameInCertificate;  // the name the certificate must carry, when it is not the host's
    QString applicationName;
    QString language;  // "Current Language"
    bool readOnlyIntent = false;  // ApplicationIntent=ReadOnly

    static SqlConnectionString parse(const QString& text);

    // Whether the server's certificate is checked (Encrypt without TrustServerCertificate).
    bool checksCertificate() const { return encrypt && !trustServerCertificate; }

    // The driver's connection string; the server and encryption settings come from
    // the driver configuration section named. It holds the password: never log or
    // show it. Throws SqlException when a value holds "};", which the driver cannot take.
    QString toOdbc(const QString& section) const;

    // Where the values of the password keywords (Password, PWD) stand in text,
    // quotes included, in order: what a screen hides before it shows the
    // string. Reads malformed text as far as it goes; a piece that follows a
    // password and is no keyword of ours counts as part of that password (the
    // rest of an unquoted password that holds ';').
    struct Span
    {
        qsizetype start = 0;
        qsizetype length = 0;
        bool operator==(const Span&) const = default;
    };
    static QList<Span> passwordSpans(const QString& text);
};

}  // namespace ZOLT::Win10::Core::Helpers
