#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

// JSON documents read as a stream of events, so that a large document (a browser's bookmarks)
// is never held whole as a tree: the reader of the events keeps only what it wants.
namespace fp::platform::json {

// The deepest nesting of arrays and objects a document may have: a deeper one is refused as
// damaged, so that whoever follows the nesting keeps a bounded stack.
inline constexpr int kMaxDepth = 1024;

// What a document holds, in its order. Texts are UTF-8 (checked), escapes resolved, valid
// only during the call. Each call returns false to stop the reading.
class Events {
public:
    virtual ~Events() = default;

    virtual bool beginObject() = 0;
    virtual bool key(QByteArrayView name) = 0;
    virtual bool endObject() = 0;
    virtual bool beginArray() = 0;
    virtual bool endArray() = 0;
    virtual bool text(QByteArrayView value) = 0;
    // A number, true, false or null.
    virtual bool otherValue() = 0;

protected:
    Events() = default;
    Events(const Events&) = default;
    Events& operator=(const Events&) = default;
};

// Hands on the next bytes of a document: at most `capacity` into `buffer`, how many, 0 at its
// end. A failure it throws ends the reading and is passed on as it is.
using Source = std::function<qsizetype(char* buffer, qsizetype capacity)>;

// Reads a whole document, from memory or piece by piece from a source, handing on its events;
// false when they stopped the reading. A document that is not JSON, or nests deeper than
// kMaxDepth, fails with fp::RuntimeError 321 naming `shownAs` and the byte where it fails.
bool read(QByteArrayView document, Events& events, const QString& shownAs);
bool read(const Source& source, Events& events, const QString& shownAs);

} // namespace fp::platform::json
