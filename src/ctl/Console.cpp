/*
 * Writes through the three C streams given at construction. confirm flushes its question first, so
 * the question shows before fgets waits on the input.
 */
#include "ctl/Console.h"

namespace fp::ctl {

void Console::write(QByteArrayView bytes) {
    std::fwrite(bytes.data(), 1, static_cast<size_t>(bytes.size()), m_out);
}

void Console::error(const QString& text) {
    std::fprintf(m_err, "fleetpathctl: %s\n", text.toUtf8().constData());
}

bool Console::confirm(const QString& question) {
    std::fprintf(m_err, "%s [y/N] ", question.toUtf8().constData());
    std::fflush(m_err);
    char answer[64] = {};
    // Only the first byte of the answer decides.
    if (!std::fgets(answer, sizeof answer, m_in))
        return false;
    return answer[0] == 'y' || answer[0] == 'Y';
}

} // namespace fp::ctl
