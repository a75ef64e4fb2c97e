/*
 * Builds the exception with the description as its what() text, keeping both number and
 * description.
 */
#include "platform/RuntimeError.h"

namespace fp {

RuntimeError::RuntimeError(std::int32_t number, QString description)
    : std::runtime_error(description.toStdString()), m_number(number),
      m_description(std::move(description)) {}

} // namespace fp
