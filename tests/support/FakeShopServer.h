#pragma once
// The fake SQL Server in shop-database mode: tests/fakes/fake_sqlserver.py
// answering every DRUFT procedure from a SQLite shop database of its own
// (tests/fakes/shopdb.py), for tests that run whole roads against "the
// database" and for the demo. Empty, or seeded with a small shop's catalogue.

#include "FakeService.h"

namespace ZoltTest {

class FakeShopServer
{
public:
    static constexpr const char* User = "till";
    static constexpr const char* Password = "S3cret;pw";

    // seeded: about 300 products in a category tree, manufacturers, tier
    // prices, products sold by weight and a few customers.
    bool start(bool seeded = false);
    void stop() { m_service.stop(); }
    quint16 port() const { return m_service.port(0); }
    QString error() const { return m_service.error(); }

    // "Data Source=127.0.0.1,<port>;Initial Catalog=shop;User ID=till;Password=..."
    QString connectionString() const;

private:
    FakeService m_service;
};

}  // namespace ZoltTest
