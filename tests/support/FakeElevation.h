#pragma once

#include "platform/Elevation.h"
#include "sites/HostsRequest.h"

#include <QList>

namespace fp::test {

// Stands for the system's hosts file of another owner: every write must be a request.
class FakeElevation final : public platform::IElevation {
public:
    enum Answer { Accept, Refuse, Fail };
    bool needed(const QString&) override { return true; }
    QByteArray send(const QByteArrayList& request) override {
        requests.append(request.join());
        switch (answer) {
        case Refuse:
            throw platform::ElevationRefused();
        case Fail:
            return sites::HostsRequest::errorReply(57, QStringLiteral("Input/output error"))
                .trimmed();
        case Accept:
            break;
        }
        return "OK";
    }
    void endSession() override {}

    Answer answer = Accept;
    QList<QByteArray> requests; // each as the helper reads it
};

} // namespace fp::test
