#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace fp {

// A run-time failure: a classic run-time error number and its description.
class RuntimeError : public std::runtime_error {
public:
    RuntimeError(std::int32_t number, QString description);

    std::int32_t number() const { return m_number; }
    const QString& description() const { return m_description; }

private:
    std::int32_t m_number;
    QString m_description;
};

} // namespace fp
