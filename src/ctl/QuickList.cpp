#include "ctl/QuickList.h"

#include "ctl/Listing.h"
#include "platform/PlainSystem.h"
#include "sites/LineBreaks.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace fp::ctl {

namespace {

using platform::plain::PlainFile;

// The format asked for, when the command line is one the quick listing takes.
std::optional<Listing::Format> quickFormat(int argc, const char* const argv[]) {
    const auto is = [&](int at, std::string_view text) { return argv[at] == text; };
    if (argc == 2 && is(1, "list"))
        return Listing::Format::Text;
    if (argc == 3 && is(1, "list") && is(2, "--json"))
        return Listing::Format::Json;
    return std::nullopt;
}

// True when the bytes hold one beyond ASCII; eight at a time, without an early way out.
bool holdsNonAscii(const char* bytes, std::size_t size) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    std::uint64_t any = 0;
    std::size_t at = 0;
    for (; at + 32 <= size; at += 32) {
        std::uint64_t words[4];
        std::memcpy(words, bytes + at, sizeof words);
        any |= words[0] | words[1] | words[2] | words[3];
    }
    for (; at < size; ++at)
        any |= static_cast<unsigned char>(bytes[at]);
    return (any & kHighBits) != 0;
}

// The file changed between the look at its bytes and the listing: a line beyond ASCII came.
struct DecodingNeeded {};
struct ReadFailed {
    int error;
};
struct WriteFailed {
    int error;
};

// The file as sites::readLines reads it.
struct FileReader {
    PlainFile& file;
    long long read(char* into, long long capacity) {
        const std::ptrdiff_t got = file.read(into, static_cast<std::size_t>(capacity));
        if (got < 0)
            throw ReadFailed{errno};
        return got;
    }
};

void noDecoding(std::string_view, ListedRow&) {
    throw DecodingNeeded{};
}

void tell(int err, const std::string& text) {
    platform::plain::writeAll(err, "fleetpathctl: " + text + '\n');
}

} // namespace

HostsPlace hostsPlace(std::string root) {
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root.empty())
        return {"/etc", "hosts"};
    return {root + "/windows", "Hosts"};
}

QuickOutcome quickList(int argc, const char* const argv[], int out, int err) {
    const std::optional<Listing::Format> format = quickFormat(argc, argv);
    if (!format)
        return QuickOutcome::HandOver;
    const char* root = std::getenv("FLEETPATH_ROOT");
    const HostsPlace place = hostsPlace(root ? root : "");
    std::optional<PlainFile> file = PlainFile::openRegular(place.path());
    if (!file || platform::plain::mayHoldLeftoversOf(place.folder, place.name))
        return QuickOutcome::HandOver;
    sites::LineBuffer buffer; // the look at the bytes reads through the listing's buffer
    try {
        FileReader reader{*file};
        for (std::string_view piece = buffer.readMore(reader); !piece.empty();
             piece = buffer.readMore(reader)) {
            if (holdsNonAscii(piece.data(), piece.size()))
                return QuickOutcome::HandOver;
            buffer.dropBefore(buffer.start() + static_cast<long long>(buffer.bytes().size()));
        }
    } catch (const ReadFailed&) {
        return QuickOutcome::HandOver;
    }
    if (!file->rewind())
        return QuickOutcome::HandOver;
    buffer.restart();

    bool written = false;
    Listing listing(
        *format,
        [&](std::string_view piece) {
            written = true;
            if (!platform::plain::writeAll(out, piece))
                throw WriteFailed{errno};
        },
        &noDecoding);
    try {
        FileReader reader{*file};
        sites::readLines(
            reader, [](std::string_view) {},
            [&](const sites::LineSpan& line, std::string_view bytes) {
                listing.line(bytes.substr(0, static_cast<std::size_t>(line.length())));
            },
            std::move(buffer));
        listing.finish();
        return QuickOutcome::Listed;
    } catch (const ReadFailed& failure) {
        if (!written)
            return QuickOutcome::HandOver;
        tell(err, place.path() + ": " + std::strerror(failure.error));
    } catch (const DecodingNeeded&) {
        if (!written)
            return QuickOutcome::HandOver;
        tell(err, place.path() + " was changed by another program while it was listed; "
                                 "list it again");
    } catch (const WriteFailed& failure) {
        tell(err, std::string("the listing could not be written: ") + std::strerror(failure.error));
    }
    return QuickOutcome::Failed;
}

} // namespace fp::ctl
