#pragma once

#include "platform/Launcher.h"

#include <QList>
#include <QStringList>

namespace fp::test {

// Records launches (verb, file, parameters, folder) instead of starting anything; installed
// for the life of the object.
class RecordingLauncher final : public platform::ILauncher {
public:
    RecordingLauncher() : m_scope(*this) {}
    int execute(const QString& verb, const QString& file, const QString& parameters,
                const QString& folder) override {
        launches.append({verb, file, parameters, folder});
        return result;
    }
    QList<QStringList> launches;
    int result = Launched;

private:
    platform::ScopedService<platform::ILauncher> m_scope;
};

} // namespace fp::test
