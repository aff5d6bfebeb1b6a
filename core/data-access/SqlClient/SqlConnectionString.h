#pragma once
// The connection string in SQL Server's own keyword form, as the settings
// screen holds it, and its translation into the ODBC driver's form.
//
// Keywords ignore letter case and have synonyms; values may be quoted with " or '
// (a doubled quote stands for itself); the last occurrence of a keyword counts.
// A malformed string fails with a SqlException whose message never holds the password.

#include <QString>

namespace ZOLT::Win10::Core::Helpers {

struct SqlConnectionString
{
    QString host;           // "localhost" for "." and "(local)"
    QString instance;       // from "host\instance"
    int port = 0;           // from "host,port"; 0 = the driver's default
    QString database;
    QString userId;
    QString password;
    int connectTimeout = 15;  // seconds; 0 waits for ever
    bool encrypt = false;     // true: TLS is required, else it is asked for but optional
    bool trustServerCertificate = false;
    QString applicationName;

    static SqlConnectionString parse(const QString& text);

    // The driver's connection string. It holds the password: never log or show it.
    // Throws SqlException when a value holds "};", which the driver cannot take.
    QString toOdbc() const;
};

} // namespace ZOLT::Win10::Core::Helpers
