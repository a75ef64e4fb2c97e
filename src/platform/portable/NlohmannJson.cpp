#include "platform/ErrorNumbers.h"
#include "platform/JsonEvents.h"
#include "platform/RuntimeError.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <exception>
#include <iterator>

namespace fp::platform::json {

namespace {

using Json = nlohmann::json;

// The bytes a source hands on, a piece at a time; its failure is kept to be passed on once
// the parser has stopped (the parser sees the end of the document meanwhile).
class Pieces {
public:
    explicit Pieces(const Source& source) : m_source(source), m_buffer(kPieceBytes, '\0') {}

    bool atEnd() { return m_next == m_size && !refill(); }
    char current() const { return m_buffer[m_next]; }
    void advance() { ++m_next; }
    void rethrowFailure() const {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    static constexpr qsizetype kPieceBytes = 64 * 1024;

    bool refill() {
        if (m_ended)
            return false;
        try {
            m_size = m_source(m_buffer.data(), m_buffer.size());
        } catch (...) {
            m_failure = std::current_exception();
            m_size = 0;
        }
        m_next = 0;
        if (m_size <= 0) {
            m_size = 0;
            m_ended = true;
        }
        return !m_ended;
    }

    const Source& m_source;
    QByteArray m_buffer;
    qsizetype m_next = 0;
    qsizetype m_size = 0;
    bool m_ended = false;
    std::exception_ptr m_failure;
};

// The parser's view of the pieces: one pass, every copy sharing the place in the document.
class PieceIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    PieceIterator() = default;
    explicit PieceIterator(Pieces& pieces) : m_pieces(&pieces) {}

    char operator*() const { return m_pieces->current(); }
    PieceIterator& operator++() {
        m_pieces->advance();
        return *this;
    }
    bool operator==(const PieceIterator& other) const { return atEnd() == other.atEnd(); }

private:
    bool atEnd() const { return !m_pieces || m_pieces->atEnd(); }

    Pieces* m_pieces = nullptr;
};

// Passes the parser's events on, keeping count of the nesting and of why the parser stopped.
class Relay final : public Json::json_sax_t {
public:
    explicit Relay(Events& events) : m_events(events) {}

    bool null() override { return m_events.otherValue(); }
    bool boolean(bool) override { return m_events.otherValue(); }
    bool number_integer(number_integer_t) override { return m_events.otherValue(); }
    bool number_unsigned(number_unsigned_t) override { return m_events.otherValue(); }
    bool number_float(number_float_t, const string_t&) override { return m_events.otherValue(); }
    bool string(string_t& value) override { return m_events.text(view(value)); }
    bool binary(binary_t&) override { return m_events.otherValue(); }
    bool start_object(std::size_t) override { return deeper() && m_events.beginObject(); }
    bool key(string_t& name) override { return m_events.key(view(name)); }
    bool end_object() override {
        --m_depth;
        return m_events.endObject();
    }
    bool start_array(std::size_t) override { return deeper() && m_events.beginArray(); }
    bool end_array() override {
        --m_depth;
        return m_events.endArray();
    }
    // The parser's own message quotes the text it stopped in, which may be the whole file:
    // only the place is kept.
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception&) override {
        m_failedAt = static_cast<qint64>(position);
        return false;
    }

    // Why the document is refused, or empty when the events stopped the reading.
    QString damage() const {
        if (m_tooDeep)
            return QStringLiteral("nested deeper than %1 levels").arg(kMaxDepth);
        if (m_failedAt >= 0)
            return QStringLiteral("not valid JSON at byte %1").arg(m_failedAt);
        return {};
    }

private:
    static QByteArrayView view(const string_t& text) {
        return QByteArrayView(text.data(), static_cast<qsizetype>(text.size()));
    }
    bool deeper() {
        if (++m_depth <= kMaxDepth)
            return true;
        m_tooDeep = true;
        return false;
    }

    Events& m_events;
    int m_depth = 0;
    bool m_tooDeep = false;
    qint64 m_failedAt = -1;
};

// The outcome of a parse: true when the document was read to its end, false when the events
// stopped it; a refusal naming the document otherwise.
bool outcome(bool parsed, const Relay& relay, const QString& shownAs) {
    if (parsed)
        return true;
    const QString damage = relay.damage();
    if (damage.isEmpty())
        return false;
    throw RuntimeError(err::InvalidFileFormat,
                       QStringLiteral("%1: %2 is damaged (%3)")
                           .arg(err::description(err::InvalidFileFormat), shownAs, damage));
}

} // namespace

bool read(QByteArrayView document, Events& events, const QString& shownAs) {
    Relay relay(events);
    return outcome(Json::sax_parse(document.begin(), document.end(), &relay), relay, shownAs);
}

bool read(const Source& source, Events& events, const QString& shownAs) {
    Pieces pieces(source);
    Relay relay(events);
    const bool parsed = Json::sax_parse(PieceIterator(pieces), PieceIterator(), &relay);
    pieces.rethrowFailure();
    return outcome(parsed, relay, shownAs);
}

} // namespace fp::platform::json
