#include "ctl/QuickList.h"

#include "ctl/Listing.h"
#include "platform/PlainSystem.h"
#include "sites/LineBreaks.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace fp::ctl {

namespace {

using platform::plain::PlainFile;

// The file is read in pieces of this size: smaller than the program's, since a short run pays
// more for the fresh memory of a large buffer than for the calls of a small one.
constexpr long long kPiece = 64 * 1024;

// The format asked for, when the command line is one the quick listing takes.
std::optional<Listing::Format> quickFormat(int argc, const char* const argv[]) {
    const auto is = [&](int at, std::string_view text) { return argv[at] == text; };
    if (argc == 2 && is(1, "list"))
        return Listing::Format::Text;
    if (argc == 3 && is(1, "list") && is(2, "--json"))
        return Listing::Format::Json;
    return std::nullopt;
}

// A line beyond ASCII came: only the full program decodes it as the site list does.
struct DecodingNeeded {};
struct ReadFailed {
    int error;
};
struct WriteFailed {
    int error;
};

void noDecoding(std::string_view, ListedRow&) {
    throw DecodingNeeded{};
}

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

void tell(int err, const std::string& text) {
    platform::plain::writeAll(err, "fleetpathctl: " + text + '\n');
}

void tellWriteFailed(int err, const WriteFailed& failure) {
    tell(err, std::string("the listing could not be written: ") + std::strerror(failure.error));
}

template <class Number> bool readNumber(std::string_view& text, Number& number, char end) {
    const auto [past, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || past == text.data() + text.size() || *past != end)
        return false;
    text.remove_prefix(static_cast<std::size_t>(past - text.data()) + 1);
    return true;
}

} // namespace

std::string describe(const ListedSoFar& listed) {
    return std::to_string(listed.fd) + ':' + std::to_string(listed.offset) + ':' +
           std::to_string(listed.rows) + ';';
}

std::optional<ListedSoFar> listedSoFar(const char* text) {
    if (!text)
        return std::nullopt;
    std::string_view rest(text);
    ListedSoFar listed;
    if (!readNumber(rest, listed.fd, ':') || !readNumber(rest, listed.offset, ':') ||
        !readNumber(rest, listed.rows, ';') || !rest.empty() || listed.fd < 0 ||
        listed.offset < 0 || listed.rows < 0)
        return std::nullopt;
    return listed;
}

HostsPlace hostsPlace(std::string root) {
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root.empty())
        return {"/etc", "hosts"};
    return {root + "/windows", "Hosts"};
}

QuickOutcome quickList(int argc, const char* const argv[], int out, int err) {
    // Only this listing hands the rest of a listing on; a value from elsewhere is nobody's.
    platform::plain::setEnvironment(kListedSoFarVariable, nullptr);
    const std::optional<Listing::Format> format = quickFormat(argc, argv);
    if (!format)
        return QuickOutcome::HandOver;
    std::string folder;
    if (const char* root = std::getenv("FLEETPATH_ROOT"); root && *root) {
        // A sandbox the user may not take is the full program's to refuse, with its reason.
        const platform::plain::SandboxCheck check = platform::plain::checkSandbox(root);
        if (!check.accepted())
            return QuickOutcome::HandOver;
        folder = check.folder;
    }
    const HostsPlace place = hostsPlace(folder);
    std::optional<PlainFile> file = PlainFile::openRegular(place.path());
    if (!file || platform::plain::mayHoldLeftoversOf(place.folder, place.name))
        return QuickOutcome::HandOver;

    bool written = false;
    Listing listing(
        *format,
        [&](std::string_view piece) {
            written = true;
            if (!platform::plain::writeAll(out, piece))
                throw WriteFailed{errno};
        },
        &noDecoding);
    long long lineStart = 0;
    try {
        FileReader reader{*file};
        sites::readLines(
            reader, [](std::string_view) {},
            [&](const sites::LineSpan& line, std::string_view bytes) {
                lineStart = line.start;
                listing.line(bytes.substr(0, static_cast<std::size_t>(line.length())));
            },
            sites::LineBuffer(kPiece));
        listing.finish();
        return QuickOutcome::Listed;
    } catch (const DecodingNeeded&) {
        // The write of what is listed so far may fail too.
        try {
            const std::int64_t rows = listing.suspend();
            const ListedSoFar listed{file->handOn(), lineStart, rows};
            platform::plain::setEnvironment(kListedSoFarVariable, describe(listed).c_str());
            return QuickOutcome::HandOver;
        } catch (const WriteFailed& failure) {
            tellWriteFailed(err, failure);
        }
    } catch (const ReadFailed& failure) {
        if (!written)
            return QuickOutcome::HandOver;
        tell(err, place.path() + ": " + std::strerror(failure.error));
    } catch (const WriteFailed& failure) {
        tellWriteFailed(err, failure);
    }
    return QuickOutcome::Failed;
}

} // namespace fp::ctl
