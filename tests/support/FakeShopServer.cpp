/*
 * Starts fake_sqlserver.py in shop mode with the fixed User and Password, and builds the matching
 * connection string.
 */
#include "FakeShopServer.h"

namespace ZoltTest {

bool FakeShopServer::start(bool seeded)
{
    QStringList args{QStringLiteral("--mode"), QStringLiteral("shop"),       QStringLiteral("--user"),
                     QLatin1String(User),      QStringLiteral("--password"), QLatin1String(Password)};
    // Without this flag the shop database starts empty.
    if (seeded)
        args << QStringLiteral("--seed");
    return m_service.start(QStringLiteral("fake_sqlserver.py"), args);
}

QString FakeShopServer::connectionString() const
{
    return QStringLiteral("Data Source=127.0.0.1,%1;Initial Catalog=shop;User ID=%2;Password=\"%3\"")
        .arg(port())
        .arg(QLatin1String(User), QLatin1String(Password));
}

}  // namespace ZoltTest
