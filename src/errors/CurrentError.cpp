/*
 * Keeps the one failure being handled in a function-local static, which three free functions read,
 * replace and reset.
 */
#include "errors/CurrentError.h"

namespace fp {

namespace {
CurrentError& storage() {
    static CurrentError error;
    return error;
}
} // namespace

const CurrentError& currentError() {
    return storage();
}
void setCurrentError(CurrentError error) {
    storage() = std::move(error);
}
void clearCurrentError() {
    storage() = {};
}

} // namespace fp
