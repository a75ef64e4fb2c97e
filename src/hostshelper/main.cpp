// The privileged hosts helper. pkexec starts it as root for an ordinary user's Fleetpath, which
// then sends it requests on its standard input for the rest of the session. It works only on
// the system's hosts file and the other list beside it, takes no path from its caller, checks
// each request whole before it changes anything, and ends when its caller goes away.

#include "hostshelper/Session.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

using namespace fp;

class StandardInput final : public hostshelper::Input {
public:
    qsizetype read(char* buffer, qsizetype capacity) override {
        return static_cast<qsizetype>(std::fread(buffer, 1, static_cast<size_t>(capacity), stdin));
    }
};

void reply(const QByteArray& line) {
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    // pkexec gives the helper a clean environment; a sandbox root is honoured only when the
    // helper was started directly (by the tests), never on behalf of another user.
    if (platform::elevatingUserId() >= 0)
        qunsetenv("FLEETPATH_ROOT");
    QCoreApplication application(argc, argv);
    StandardInput input;
    return hostshelper::serve(input, {reply, platform::logSystemNotice},
                              QString::number(platform::elevatingUserId()));
}
