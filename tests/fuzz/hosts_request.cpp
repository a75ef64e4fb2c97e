// The privileged helper's reading of a request: any header line is taken or refused with
// error 5, a header taken never asks for more than its operation's payload limit, and any entry
// is taken or refused with error 5 (never anything else).
#include "FuzzCheck.h"
#include "hostshelper/Session.h"
#include "platform/RuntimeError.h"
#include "sites/HostsRequest.h"

#include <QByteArrayView>

using namespace fp;
namespace request = sites::HostsRequest;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, size_t size) {
    const QByteArrayView whole(bytes, static_cast<qsizetype>(size));
    const qsizetype end = whole.indexOf('\n');
    const QByteArrayView line = end < 0 ? whole : whole.first(end);
    try {
        const request::Header header = request::parseHeader(line);
        // A save's payload is its expected-content line, then at most kMaxPayload of content.
        const qsizetype limit = header.operation == request::Operation::Save
                                    ? request::kMaxExpectedLine + request::kMaxPayload
                                    : request::kMaxPayload;
        FUZZ_CHECK(header.length >= 0 && header.length <= limit);
        if (header.operation == request::Operation::Append)
            FUZZ_CHECK(header.length <= request::kMaxEntry);
        // A request encoded again reads back as itself.
        const QByteArray again = request::encode({header.operation, {}}).join();
        FUZZ_CHECK(request::parseHeader(QByteArrayView(again).chopped(1)).operation ==
                   header.operation);
    } catch (const RuntimeError& failure) {
        FUZZ_CHECK(failure.number() == 5);
    }
    try {
        hostshelper::validateEntry(end < 0 ? QByteArrayView() : whole.sliced(end + 1));
    } catch (const RuntimeError& failure) {
        FUZZ_CHECK(failure.number() == 5);
    }
    return 0;
}
