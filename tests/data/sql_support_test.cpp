// Connection strings and named parameters, the parts of the SQL data set a
// server is not needed to check.

#include "data/sql_support_p.h"
#include "data_test_support.h"

using namespace vorel;
using namespace vorel::test;

namespace {

TEST(ConnectionString, EachSpellingGivesDriverDatabaseAndOptions)
{
    struct Case {
        QString Text;
        bool ReadOnly;
        QString Driver, Database, Host, User, Password, Options;
        int Port;
    };
    const Case cases[] = {
        {u"sqlite:/data/shop.db"_qs, true, u"QSQLITE"_qs, u"/data/shop.db"_qs, {}, {}, {},
         u"QSQLITE_OPEN_READONLY"_qs, -1},
        {u"sqlite:///data/shop.db"_qs, false, u"QSQLITE"_qs, u"/data/shop.db"_qs, {}, {}, {}, {}, -1},
        {u"SQLite:rel/shop.db"_qs, true, u"QSQLITE"_qs, u"rel/shop.db"_qs, {}, {}, {}, u"QSQLITE_OPEN_READONLY"_qs, -1},
        {u"sqlite::memory:"_qs, true, u"QSQLITE"_qs, u":memory:"_qs, {}, {}, {}, {}, -1},
        {u"postgresql://ann:s%40cret@db.example:5433/sales?sslmode=require&connect_timeout=5"_qs, true,
         u"QPSQL"_qs, u"sales"_qs, u"db.example"_qs, u"ann"_qs, u"s@cret"_qs,
         u"sslmode=require;connect_timeout=5"_qs, 5433},
        {u"postgres://localhost/app"_qs, true, u"QPSQL"_qs, u"app"_qs, u"localhost"_qs, {}, {}, {}, -1},
        {u"QODBC:database=DSN1;user=sa;password=x;port=1433;Driver={SQL Server}"_qs, true, u"QODBC"_qs,
         u"DSN1"_qs, {}, u"sa"_qs, u"x"_qs, u"Driver={SQL Server}"_qs, 1433},
    };
    for (const Case& c : cases) {
        TSqlConnectionSpec spec;
        QString error;
        ASSERT_TRUE(ParseConnectionString(c.Text, c.ReadOnly, spec, error)) << c.Text.toStdString();
        EXPECT_EQ(spec.Driver, c.Driver) << c.Text.toStdString();
        EXPECT_EQ(spec.DatabaseName, c.Database) << c.Text.toStdString();
        EXPECT_EQ(spec.Host, c.Host) << c.Text.toStdString();
        EXPECT_EQ(spec.User, c.User) << c.Text.toStdString();
        EXPECT_EQ(spec.Password, c.Password) << c.Text.toStdString();
        EXPECT_EQ(spec.Options, c.Options) << c.Text.toStdString();
        EXPECT_EQ(spec.Port, c.Port) << c.Text.toStdString();
    }
    for (const QString& bad : {u""_qs, u"sqlite:"_qs, u"mysql-ish"_qs, u"odbc:dsn"_qs}) {
        TSqlConnectionSpec spec;
        QString error;
        EXPECT_FALSE(ParseConnectionString(bad, true, spec, error)) << bad.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(NamedParams, OnlyNamesOutsideTextIdentifiersAndCommentsCount)
{
    struct Case {
        QString Sql;
        QString Text;
        QStringList Occurrences;
        QStringList Names;
    };
    const Case cases[] = {
        {u"SELECT * FROM t WHERE a = :a AND b = :B_2"_qs, u"SELECT * FROM t WHERE a = ? AND b = ?"_qs,
         {u"a"_qs, u"B_2"_qs}, {u"a"_qs, u"B_2"_qs}},
        {u"SELECT ':no', \":no\", [:no], `:no` FROM t WHERE x = :yes"_qs,
         u"SELECT ':no', \":no\", [:no], `:no` FROM t WHERE x = ?"_qs, {u"yes"_qs}, {u"yes"_qs}},
        {u"SELECT 'it''s :no' -- :no\n/* :no */ FROM t WHERE x::int = :v OR y = :V"_qs,
         u"SELECT 'it''s :no' -- :no\n/* :no */ FROM t WHERE x::int = ? OR y = ?"_qs, {u"v"_qs, u"V"_qs},
         {u"v"_qs}},
        {u"SELECT 1 WHERE 'a' = ':x"_qs, u"SELECT 1 WHERE 'a' = ':x"_qs, {}, {}},
        {u"SELECT :1"_qs, u"SELECT :1"_qs, {}, {}},
    };
    for (const Case& c : cases) {
        TParsedSql parsed;
        QString error;
        ASSERT_TRUE(ParseNamedParams(c.Sql, parsed, error)) << c.Sql.toStdString();
        EXPECT_EQ(parsed.Text, c.Text);
        EXPECT_EQ(parsed.Occurrences, c.Occurrences) << c.Sql.toStdString();
        EXPECT_EQ(parsed.Names, c.Names) << c.Sql.toStdString();
    }
    TParsedSql parsed;
    QString error;
    EXPECT_FALSE(ParseNamedParams(u"SELECT * FROM t WHERE a = ?"_qs, parsed, error));
    EXPECT_TRUE(error.contains(u"positional"));
}

TEST(DeclaredTypes, SizesComeFromTheDeclaration)
{
    int size = 0;
    bool known = false;
    EXPECT_EQ(FieldTypeFromDeclared(u"varchar(40)"_qs, size, known), ftWideString);
    EXPECT_EQ(size, 40);
    EXPECT_EQ(FieldTypeFromDeclared(u"NUMERIC(10,2)"_qs, size, known), ftBCD);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(FieldTypeFromDeclared(u"UNSIGNED BIG INT"_qs, size, known), ftLargeint);
    EXPECT_EQ(FieldTypeFromDeclared(u"json"_qs, size, known), ftWideString);
    EXPECT_TRUE(known);
    EXPECT_EQ(FieldTypeFromDeclared(u""_qs, size, known), ftUnknown);
    EXPECT_FALSE(known);
}

} // namespace
