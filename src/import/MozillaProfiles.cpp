#include "import/MozillaProfiles.h"

#include "import/BookmarkText.h"
#include "platform/Paths.h"
#include "platform/RuntimeError.h"

#include <QList>

namespace fp::bookmarks {

namespace {

// A profiles.ini is a few hundred bytes; a megabyte is plenty for hundreds of profiles.
constexpr qint64 kMaxProfilesIniBytes = 1024 * 1024;

struct Profile {
    QString path;
    bool isDefault = false;
};

struct ProfilesIni {
    QList<Profile> profiles;
    QString installDefault; // the first [Install...] section's Default=
};

ProfilesIni parse(QByteArrayView ini) {
    ProfilesIni parsed;
    enum class Section { Other, Profile, Install } section = Section::Other;
    forEachLine(ini, [&](QByteArrayView line) {
        line = line.trimmed();
        if (line.startsWith('[') && line.endsWith(']')) {
            const QByteArrayView name = line.sliced(1, line.size() - 2);
            section = name.startsWith("Profile")   ? Section::Profile
                      : name.startsWith("Install") ? Section::Install
                                                   : Section::Other;
            if (section == Section::Profile)
                parsed.profiles.append(Profile{});
            return true;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0 || section == Section::Other)
            return true;
        const QByteArrayView key = line.first(equals).trimmed();
        const QString value = decodeText(line.sliced(equals + 1).trimmed());
        if (section == Section::Install) {
            if (key == "Default" && parsed.installDefault.isEmpty())
                parsed.installDefault = value;
        } else if (key == "Path") {
            parsed.profiles.last().path = value;
        } else if (key == "Default") {
            parsed.profiles.last().isDefault = value == QLatin1String("1");
        }
        return true;
    });
    return parsed;
}

// A profile's folder: an absolute path as it stands, any other below the profiles.ini's folder,
// even one marked absolute (IsRelative=0), so that it never depends on the current folder.
QString folderOf(const QString& path, const QString& iniFolder) {
    if (path.isEmpty())
        return {};
    if (path.startsWith(QLatin1Char('/')))
        return path;
    return platform::joinPath(iniFolder, path);
}

// The folder a browser keeps its profiles in, as the browser itself picks it.
QString profilesFolder(const MozillaPlace& browser) {
    const QString legacy = inHome(browser.legacy);
    if (!browser.xdg || platform::files::isPresent(legacy))
        return legacy;
    return inHome(browser.xdg);
}

} // namespace

QString defaultProfileFolder(QByteArrayView ini, const QString& iniFolder) {
    const ProfilesIni parsed = parse(ini);
    // An install section names its default by the profile's path.
    if (!parsed.installDefault.isEmpty())
        return folderOf(parsed.installDefault, iniFolder);
    for (const Profile& profile : parsed.profiles)
        if (profile.isDefault)
            return folderOf(profile.path, iniFolder);
    if (parsed.profiles.size() == 1)
        return folderOf(parsed.profiles.first().path, iniFolder);
    return {};
}

QString findPlacesDatabase() {
    for (const MozillaPlace& browser : kMozillaBrowsers) {
        const QString folder = profilesFolder(browser);
        const QString iniPath = platform::joinPath(folder, QStringLiteral("profiles.ini"));
        if (!platform::files::isPresent(iniPath))
            continue;
        QByteArray ini;
        try {
            ini = readBrowserFile(iniPath, Found::InHome, kMaxProfilesIniBytes);
        } catch (const RuntimeError&) {
            continue;
        }
        const QString profile = defaultProfileFolder(ini, folder);
        if (profile.isEmpty())
            continue;
        const QString places = platform::joinPath(profile, QStringLiteral("places.sqlite"));
        if (platform::files::isPresent(places))
            return places;
    }
    return {};
}

} // namespace fp::bookmarks
