#include "import/ChromiumBookmarks.h"

#include "platform/JsonEvents.h"
#include "platform/Paths.h"
#include "platform/RuntimeError.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace fp::bookmarks {

namespace {

constexpr const char* kRoots[] = {"bookmark_bar", "other", "synced"};
constexpr int kRootCount = 3;
const QString kDefaultProfile = QStringLiteral("Default");

// Follows a "Bookmarks" document as it is read, keeping only the bookmarks of the shown roots:
// the document is never held whole. A node's keys come in any order (Chromium writes
// "children" before "type"), so what a node's children gave is dropped at the node's end
// when it turns out not to be a folder. Each bookmark is kept once and dropped at most once,
// so the work stays linear in the document, however deep its folders.
class BookmarkEvents final : public platform::json::Events {
public:
    explicit BookmarkEvents(std::stop_token stop) : m_stop(std::move(stop)) {
        m_frames.append(Frame(Place::Document, Slot::Top));
    }

    bool beginObject() override { return open(true); }
    bool beginArray() override { return open(false); }
    bool key(QByteArrayView name) override {
        Frame& frame = m_frames.last();
        frame.slot = slotOf(frame, name);
        return going();
    }
    bool endObject() override {
        close();
        return going();
    }
    bool endArray() override {
        m_frames.removeLast();
        return going();
    }
    bool text(QByteArrayView value) override {
        setField(m_frames.last(), value);
        return going();
    }
    bool otherValue() override {
        setField(m_frames.last(), {});
        return going();
    }

    // The bookmarks of the roots in the order the browser shows them.
    QList<Bookmark> bookmarks() && {
        QList<Bookmark> found = std::move(m_roots[0]);
        for (int root = 1; root < kRootCount; ++root)
            found.append(std::move(m_roots[root]));
        return found;
    }

private:
    // Where a container stands in the document.
    enum class Place { Document, Top, Roots, Node, Children, Ignored };
    // What the next value in a container is.
    enum class Slot { Ignored, Top, Roots, Root, Node, Children, Type, Url, Name };

    struct Frame {
        explicit Frame(Place at, Slot next = Slot::Ignored) : place(at), slot(next) {}

        Place place;
        Slot slot;
        int root = 0;        // the root whose bookmarks a node, or the next root, adds to
        bool isRoot = false; // a root's own node: its children count whatever its type
        qsizetype mark = 0;  // how many bookmarks its root had when the node began
        QByteArray type;
        QString url;
        QString name;
    };

    bool going() const { return !m_stop.stop_requested(); }

    static Slot slotOf(Frame& frame, QByteArrayView name) {
        switch (frame.place) {
        case Place::Top:
            return name == "roots" ? Slot::Roots : Slot::Ignored;
        case Place::Roots:
            for (int root = 0; root < kRootCount; ++root)
                if (name == kRoots[root]) {
                    frame.root = root;
                    return Slot::Root;
                }
            return Slot::Ignored;
        case Place::Node:
            if (name == "children")
                return Slot::Children;
            if (name == "type")
                return Slot::Type;
            if (name == "url")
                return Slot::Url;
            if (name == "name")
                return Slot::Name;
            return Slot::Ignored;
        default:
            return Slot::Ignored;
        }
    }

    // A field given anything but a string reads empty, as a missing one does.
    static void setField(Frame& frame, QByteArrayView value) {
        switch (frame.slot) {
        case Slot::Type:
            frame.type = value.toByteArray();
            break;
        case Slot::Url:
            frame.url = QString::fromUtf8(value);
            break;
        case Slot::Name:
            frame.name = QString::fromUtf8(value);
            break;
        default:
            break;
        }
    }

    bool open(bool object) {
        Frame& parent = m_frames.last();
        setField(parent, {});
        Frame frame(Place::Ignored);
        frame.root = parent.root;
        if (object && parent.slot == Slot::Top) {
            frame.place = Place::Top;
        } else if (object && parent.slot == Slot::Roots) {
            frame.place = Place::Roots;
        } else if (object && (parent.slot == Slot::Root || parent.slot == Slot::Node)) {
            frame.place = Place::Node;
            frame.isRoot = parent.slot == Slot::Root;
            frame.mark = m_roots[frame.root].size();
        } else if (!object && parent.slot == Slot::Children) {
            frame.place = Place::Children;
            frame.slot = Slot::Node;
        }
        m_frames.append(std::move(frame));
        return going();
    }

    void close() {
        Frame node = m_frames.takeLast();
        if (node.place != Place::Node || node.isRoot)
            return;
        QList<Bookmark>& found = m_roots[node.root];
        if (node.type != "folder")
            found.resize(node.mark);
        if (node.type == "url" && !node.url.isEmpty())
            found.append({std::move(node.url), std::move(node.name)});
    }

    std::stop_token m_stop;
    QList<Frame> m_frames;
    QList<Bookmark> m_roots[kRootCount];
};

// A profile's name as a single folder name: never a path that leads elsewhere.
bool isFolderName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

// "Local State" of a browser with many profiles and extensions runs to a few hundred KB.
constexpr qint64 kMaxLocalStateBytes = 16LL * 1024 * 1024;

QString profileOf(const QString& browserFolder) {
    const QString localState = platform::joinPath(browserFolder, QStringLiteral("Local State"));
    if (!platform::files::isPresent(localState))
        return kDefaultProfile;
    try {
        return lastUsedProfile(readBrowserFile(localState, Found::InHome, kMaxLocalStateBytes));
    } catch (const RuntimeError&) {
        return kDefaultProfile;
    }
}

} // namespace

QList<Bookmark> chromiumBookmarks(QByteArrayView json, const QString& source) {
    BookmarkEvents events({});
    platform::json::read(json, events, source);
    return std::move(events).bookmarks();
}

QString lastUsedProfile(QByteArrayView localState) {
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(localState.data(), localState.size()));
    const QString lastUsed = document.object()
                                 .value(QLatin1String("profile"))
                                 .toObject()
                                 .value(QLatin1String("last_used"))
                                 .toString();
    return isFolderName(lastUsed) ? lastUsed : kDefaultProfile;
}

QStringList findChromiumBookmarkFiles() {
    QStringList files;
    for (const BrowserPlace& browser : kChromiumBrowsers) {
        const QString folder = inHome(browser.folder);
        if (!platform::files::folderExists(folder))
            continue;
        QString bookmarks = platform::joinPath(platform::joinPath(folder, profileOf(folder)),
                                               QStringLiteral("Bookmarks"));
        // A last used profile that has gone (removed since) leaves the default one.
        if (!platform::files::isPresent(bookmarks))
            bookmarks = platform::joinPath(platform::joinPath(folder, kDefaultProfile),
                                           QStringLiteral("Bookmarks"));
        if (platform::files::isPresent(bookmarks))
            files.append(bookmarks);
    }
    return files;
}

QString findOperaBookmarkFile() {
    const QString bookmarks = inHome(kOperaBookmarks);
    return platform::files::isPresent(bookmarks) ? bookmarks : QString();
}

QList<Bookmark> readChromiumBookmarks(const QString& path, Found found, std::stop_token stop) {
    platform::files::OpenedFile file = openBrowserFile(path, found);
    BookmarkEvents events(std::move(stop));
    if (!platform::json::read(browserFilePieces(file, path), events, path))
        return {};
    return std::move(events).bookmarks();
}

} // namespace fp::bookmarks
