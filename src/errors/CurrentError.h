#pragma once

#include <QString>

#include <cstdint>

namespace fp {

// The failure being handled: what the procedure's handler hands on to `HandleError`.
struct CurrentError {
    std::int32_t number = 0;
    QString description;
    std::int32_t statement = 0;
};

const CurrentError& currentError();
void setCurrentError(CurrentError error);
void clearCurrentError();

} // namespace fp
