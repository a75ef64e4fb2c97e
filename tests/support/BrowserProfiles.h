#pragma once

// Browser profiles made by the tests: a Firefox profile with its places.sqlite, built with
// SQLite from the tables and columns a places database really has (those the import reads),
// and Chromium "Bookmarks" documents.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace fp::test {

// Writes a file, making its folders first.
inline void writeWithFolders(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// One open SQLite connection of the test's own, as a browser holds one.
class SqliteConnection {
public:
    explicit SqliteConnection(const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (sqlite3_open(path.toUtf8().constData(), &m_handle) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path.toStdString());
    }
    ~SqliteConnection() { sqlite3_close(m_handle); }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    void exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(m_handle, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error("SQL failed: " + text);
        }
    }

private:
    sqlite3* m_handle = nullptr;
};

// The tables and columns of a places database that the import reads.
inline constexpr char kPlacesSchema[] =
    "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR);"
    "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT "
    "NULL, parent INTEGER, position INTEGER, title LONGVARCHAR, guid TEXT);";

// A profile's bookmarks: folders, a separator, a query, a tag, bookmarks in the menu, the
// toolbar, the other bookmarks and the mobile ones, positions not in the order of their ids.
// Types: 1 bookmark, 2 folder, 3 separator.
inline constexpr char kPlacesContent[] =
    "INSERT INTO moz_places VALUES"
    " (1, 'https://www.debian.org/', 'Debian'), (2, 'https://news.bbc.co.uk/', 'BBC'),"
    " (3, 'https://www.heise.de/', 'heise'), (4, 'place:type=6&sort=14', NULL),"
    " (5, 'https://www.wikipedia.org/', 'Wikipedia'), (6, 'https://www.qt.io/', 'Qt'),"
    " (7, 'https://github.com/', 'GitHub'), (8, 'http://192.168.1.1/', 'Router'),"
    " (9, 'https://m.example.org/', 'Mobile');"
    "INSERT INTO moz_bookmarks VALUES"
    " (1, 2, NULL, 0, 0, '', 'root________'),"
    " (2, 2, NULL, 1, 0, 'menu', 'menu________'),"
    " (3, 2, NULL, 1, 1, 'toolbar', 'toolbar_____'),"
    " (4, 2, NULL, 1, 2, 'tags', 'tags________'),"
    " (5, 2, NULL, 1, 3, 'unfiled', 'unfiled_____'),"
    " (6, 2, NULL, 1, 4, 'mobile', 'mobile______'),"
    " (10, 1, 5, 2, 4, 'Wikipedia', 'bm10'),"
    " (11, 1, 1, 2, 0, 'Debian', 'bm11'),"
    " (12, 3, NULL, 2, 1, NULL, 'sep12'),"
    " (13, 2, NULL, 2, 2, 'News', 'fold13'),"
    " (14, 1, 4, 2, 3, 'Recent Tags', 'query14'),"
    " (15, 1, 2, 13, 0, 'BBC News', 'bm15'),"
    " (16, 2, NULL, 13, 1, 'Tech', 'fold16'),"
    " (17, 1, 3, 16, 0, 'heise online', 'bm17'),"
    " (20, 1, 7, 3, 1, 'GitHub', 'bm20'),"
    " (21, 1, 6, 3, 0, 'Qt', 'bm21'),"
    " (30, 2, NULL, 4, 0, 'linux', 'tag30'),"
    " (31, 1, 1, 30, 0, NULL, 'tagged31'),"
    " (40, 1, 8, 5, 0, 'Router', 'bm40'),"
    " (50, 1, 9, 6, 0, 'Mobile', 'bm50');";

// Builds a places database with the schema and the given content.
inline void makePlacesDatabase(const QString& path, const char* content = kPlacesContent) {
    QFile::remove(path);
    SqliteConnection connection(path);
    connection.exec(kPlacesSchema);
    connection.exec(content);
}

// A store made to hang its reader: moz_bookmarks is a view over a query without end, whose
// rows carry no text.
inline constexpr char kEndlessBookmarksView[] =
    "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR);"
    "CREATE VIEW moz_bookmarks AS WITH RECURSIVE n(id) AS (SELECT 10 UNION ALL SELECT id + 1 "
    "FROM n) SELECT id, 1 AS type, NULL AS fk, 2 AS parent, id AS position, NULL AS title, "
    "'g' || id AS guid FROM n;";

// Builds a database from the given statements alone.
inline void makeDatabase(const QString& path, const char* statements) {
    QFile::remove(path);
    SqliteConnection connection(path);
    connection.exec(statements);
}

// A places database of many bookmarks, as a browser's user keeps them: a folder in the menu
// for every 50 bookmarks, each holding its bookmarks in reverse order of their ids, the site
// "www.siteN" followed by `domain`. Made by SQLite itself, so that millions of rows are quick.
inline void makeLargePlacesDatabase(const QString& path, int bookmarks,
                                    const QByteArray& domain = ".example.com") {
    const QByteArray n = QByteArray::number(bookmarks);
    const QByteArray folders = QByteArray::number((bookmarks + 49) / 50);
    makePlacesDatabase(
        path, ("BEGIN;"
               "INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 0, '', 'root________'),"
               " (2, 2, NULL, 1, 0, 'menu', 'menu________');"
               "WITH RECURSIVE f(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM f WHERE i + 1 < " +
               folders +
               ") INSERT INTO moz_bookmarks SELECT 10 + i, 2, NULL, 2, i, 'Folder', 'f' || i "
               "FROM f;"
               "WITH RECURSIVE b(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM b WHERE i + 1 < " +
               n + ") INSERT INTO moz_places SELECT i, 'https://www.site' || i || '" + domain +
               "/path/page.html?ref=bookmarks', 'Site' FROM b;"
               "INSERT INTO moz_bookmarks SELECT 10 + " +
               folders +
               " + id, 1, id, 10 + id / 50, 49 - id % 50, 'Site ' || id || ' - a page with a "
               "title', 'b' || id FROM moz_places;"
               "COMMIT;")
                  .constData());
}

// A profiles.ini of two profiles, the second one the default of an install section while
// the first is marked as the default of old.
inline constexpr char kProfilesIni[] = "[Profile1]\r\n"
                                       "Name=default\r\n"
                                       "IsRelative=1\r\n"
                                       "Path=abcd1234.default\r\n"
                                       "Default=1\r\n"
                                       "\r\n"
                                       "[Profile0]\r\n"
                                       "Name=default-release\r\n"
                                       "IsRelative=1\r\n"
                                       "Path=Profiles/wxyz5678.default-release\r\n"
                                       "\r\n"
                                       "[General]\r\n"
                                       "StartWithLastProfile=1\r\n"
                                       "Version=2\r\n"
                                       "\r\n"
                                       "[Install4F96D1932A9F858E]\r\n"
                                       "Default=Profiles/wxyz5678.default-release\r\n"
                                       "Locked=1\r\n";

// Makes a Firefox installation's profiles below the home folder; returns the path of the
// default profile's places.sqlite.
inline QString makeFirefoxProfile(const QString& home,
                                  const QString& folder = QStringLiteral(".mozilla/firefox")) {
    const QString root = home + QLatin1Char('/') + folder;
    writeWithFolders(root + QStringLiteral("/profiles.ini"), kProfilesIni);
    // The profile of old holds a database of its own that must not be read.
    makePlacesDatabase(root + QStringLiteral("/abcd1234.default/places.sqlite"),
                       "INSERT INTO moz_places VALUES (1, 'https://old.example.com/', 'Old');"
                       "INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 0, '', 'root________'),"
                       " (2, 2, NULL, 1, 0, 'menu', 'menu________'),"
                       " (3, 1, 1, 2, 0, 'Old', 'bm3');");
    const QString places =
        root + QStringLiteral("/Profiles/wxyz5678.default-release/places.sqlite");
    makePlacesDatabase(places);
    return places;
}

// A Chromium "Bookmarks" document: nested folders in the bookmarks bar, the other and the
// mobile bookmarks, an empty folder, written as Chromium writes it.
inline constexpr char kChromiumBookmarks[] = R"({
   "checksum": "9f2c3e1d0b7a6f5e4d3c2b1a09f8e7d6",
   "roots": {
      "bookmark_bar": {
         "children": [ {
            "date_added": "13300000000000000", "guid": "a1", "id": "5", "name": "GitHub",
            "type": "url", "url": "https://github.com/"
         }, {
            "children": [ {
               "guid": "a3", "id": "7", "name": "Qt for Linux", "type": "url",
               "url": "https://doc.qt.io/qt-6/linux.html"
            }, {
               "children": [ {
                  "guid": "a5", "id": "9", "name": "cppreference", "type": "url",
                  "url": "https://en.cppreference.com/w/"
               } ],
               "guid": "a4", "id": "8", "name": "Deeper", "type": "folder"
            }, {
               "guid": "a6", "id": "10", "name": "Debian", "type": "url",
               "url": "https://www.debian.org/"
            } ],
            "guid": "a2", "id": "6", "name": "Docs", "type": "folder"
         }, {
            "guid": "a7", "id": "11", "name": "DER SPIEGEL", "type": "url",
            "url": "https://www.spiegel.de/"
         } ],
         "guid": "0bc5d13f-2cba-5d74-951f-3f233fe6c908", "id": "1",
         "name": "Bookmarks bar", "type": "folder"
      },
      "other": {
         "children": [ {
            "guid": "b1", "id": "12", "name": "Router", "type": "url",
            "url": "http://192.168.1.1/"
         }, {
            "children": [ ], "guid": "b2", "id": "13", "name": "Empty", "type": "folder"
         } ],
         "guid": "82b081ec-3dd3-529c-8475-ab6c344590dd", "id": "2",
         "name": "Other bookmarks", "type": "folder"
      },
      "synced": {
         "children": [ {
            "guid": "c1", "id": "14", "name": "Mobile", "type": "url",
            "url": "https://m.example.org/"
         } ],
         "guid": "4cf2e351-0e85-532b-bb37-df045d8f8d0f", "id": "3",
         "name": "Mobile bookmarks", "type": "folder"
      }
   },
   "version": 1
}
)";

// A Chromium "Bookmarks" document of many bookmarks, as a browser's user keeps them: a folder
// every 50 bookmarks, three levels deep, the site "www.siteN" followed by `domain`. About 230
// bytes a bookmark.
inline QByteArray chromiumDocument(int bookmarks, const QByteArray& domain = ".example.com") {
    QByteArray children;
    for (int i = 0; i < bookmarks; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (i % 50 == 0)
            children += QByteArray(i == 0 ? "" : "]}]}]},") + R"({"type": "folder", "name": "A)" +
                        n +
                        R"(", "children": [{"type": "folder", "name": "B", "children": [)"
                        R"({"type": "folder", "name": "C", "children": [)";
        else
            children += ',';
        children += R"({"date_added": "13300000000000000", "guid": "g)" + n + R"(", "id": ")" + n +
                    R"(", "name": "Site )" + n +
                    R"( - a page with a title", "type": "url", "url": "https://www.site)" + n +
                    domain + R"(/path/page.html?ref=bookmarks"})";
    }
    if (bookmarks > 0)
        children += "]}]}]}";
    return R"({"checksum": "0", "roots": {"bookmark_bar": {"children": [)" + children +
           R"(], "type": "folder"}, "other": {"children": [], "type": "folder"}, "synced": )"
           R"({"children": [], "type": "folder"}}, "version": 1})";
}

// Makes a Chromium-family browser's profile below the home folder with the document above;
// returns the path of its "Bookmarks".
inline QString makeChromiumProfile(const QString& home,
                                   const QString& folder = QStringLiteral(".config/chromium"),
                                   const QString& profile = QStringLiteral("Default"),
                                   const QByteArray& bookmarks = kChromiumBookmarks) {
    const QString path = home + QLatin1Char('/') + folder + QLatin1Char('/') + profile +
                         QStringLiteral("/Bookmarks");
    writeWithFolders(path, bookmarks);
    return path;
}

} // namespace fp::test
