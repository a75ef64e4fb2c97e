#pragma once

#include <QByteArrayView>

#include <memory>

namespace fp::platform {

// A fast digest of content (XXH3, 128 bits): it tells two versions of a file apart at the speed
// of memory. It is no defence against someone who makes collisions on purpose. Values are
// kept on disk (the journal of a write in place), so they stay XXH3-128 with no seed.
class ContentDigest {
public:
    struct Value {
        quint64 low = 0;
        quint64 high = 0;
        friend bool operator==(const Value&, const Value&) = default;
    };

    ContentDigest();
    ~ContentDigest();
    ContentDigest(const ContentDigest&) = delete;
    ContentDigest& operator=(const ContentDigest&) = delete;

    void add(QByteArrayView bytes);
    Value value() const;

    static Value of(QByteArrayView bytes);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace fp::platform
