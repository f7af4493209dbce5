/*
 * Presents the player on D-Bus as an MPRIS object. Incoming calls arrive at handleMessage(), which
 * answers introspection itself, passes property access to handleProperties() and player methods to
 * handleCall(), and leaves the rest to Qt. Requests that ask the player to do something become a
 * coroutine that answerLater() runs on the thread that made the object, replying when it ends. The
 * property values live in m_values under m_lock; the application changes them through setValue(),
 * which also announces them, while a Set from the bus only calls the handler. Signals go out only
 * while a connection is set.
 */
#include "mpris/media_player2.h"

#include "mpris/mpris_dictionary.h"
#include "mpris/mpris_metadata.h"
#include "platform/address.h"
#include "platform/async.h"
#include "platform/memory_release.h"

#include <QDBusError>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>
#include <QUrl>

#include <cmath>

Q_LOGGING_CATEGORY(lcMpris, "sonarell.mpris")

using namespace std::chrono;

namespace {

constexpr QLatin1StringView kPropertiesInterface{"org.freedesktop.DBus.Properties"};
constexpr QLatin1StringView kIntrospectableInterface{"org.freedesktop.DBus.Introspectable"};
constexpr QLatin1StringView kPeerInterface{"org.freedesktop.DBus.Peer"};

// Error names defined by D-Bus. Clients tell failures apart by them, since replyError() sends them
// without a text.
constexpr QLatin1StringView kUnknownMethod{"org.freedesktop.DBus.Error.UnknownMethod"};
constexpr QLatin1StringView kUnknownInterface{"org.freedesktop.DBus.Error.UnknownInterface"};
constexpr QLatin1StringView kUnknownProperty{"org.freedesktop.DBus.Error.UnknownProperty"};
constexpr QLatin1StringView kInvalidArgs{"org.freedesktop.DBus.Error.InvalidArgs"};
constexpr QLatin1StringView kPropertyReadOnly{"org.freedesktop.DBus.Error.PropertyReadOnly"};
constexpr QLatin1StringView kFailed{"org.freedesktop.DBus.Error.Failed"};

// The methods of the two interfaces with their input signatures.
struct Method
{
    QLatin1StringView interface;
    QLatin1StringView name;
    // The D-Bus type codes of the input arguments in a row: "ox" is an object path followed by a
    // 64-bit integer. handleCall() compares it whole with the signature of the call, which is what
    // makes its later arguments.at() calls valid.
    QLatin1StringView signature;
};

// A new method needs a row here, its lines in interfacesXml() and a branch in handleCall(). With
// the row but no branch, the call would be answered as a success without doing anything. The list
// is static, so the pointers findMethod() gives out stay valid.
const QList<Method> &methods()
{
    static const QList<Method> list{
        {MediaPlayer2::kRootInterface, QLatin1StringView("Raise"), QLatin1StringView("")},
        {MediaPlayer2::kRootInterface, QLatin1StringView("Quit"), QLatin1StringView("")},
        {MediaPlayer2::kPlayerInterface, QLatin1StringView("Next"), QLatin1StringView("")},
        {MediaPlayer2::kPlayerInterface, QLatin1StringView("Previous"), QLatin1StringView("")},
        {MediaPlayer2::kPlayerInterface, QLatin1StringView("Pause"), QLatin1StringView("")},
        {MediaPlayer2::kPlayerInterface, QLatin1StringView("PlayPause"), QLatin1StringView("")},
        {MediaPlayer2::kPlayerInterface, QLatin1StringView("Stop"), QLatin1StringView("")},
        {MediaPlayer2::kPlayerInterface, QLatin1StringView("Play"), QLatin1StringView("")},
        {MediaPlayer2::kPlayerInterface, QLatin1StringView("Seek"), QLatin1StringView("x")},
        {MediaPlayer2::kPlayerInterface, QLatin1StringView("SetPosition"), QLatin1StringView("ox")},
        {MediaPlayer2::kPlayerInterface, QLatin1StringView("OpenUri"), QLatin1StringView("s")},
    };
    return list;
}

// D-Bus allows a call without an interface; then the name alone decides. That is unambiguous as
// long as no name occurs in both interfaces.
const Method *findMethod(const QString &interface, const QString &name)
{
    for (const Method &method : methods()) {
        if (method.name == name && (interface.isEmpty() || method.interface == interface))
            return &method;
    }
    return nullptr;
}

// The introspection of the two interfaces (the bus client adds its own
// standard ones in front).
QString interfacesXml()
{
    // Builds the property lines from the same table that Get, GetAll and Set use, so the
    // description cannot drift away from what is served.
    auto propertiesOf = [](QLatin1StringView interface) {
        QString xml;
        for (const MediaPlayer2::Property &property : MediaPlayer2::properties()) {
            if (property.interface != interface)
                continue;
            xml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"%3\"/>\n")
                       .arg(property.name, property.signature,
                            property.writable ? QStringLiteral("readwrite") : QStringLiteral("read"));
        }
        return xml;
    };
    QString xml;
    xml += QStringLiteral("  <interface name=\"%1\">\n").arg(MediaPlayer2::kRootInterface);
    xml += QStringLiteral("    <method name=\"Raise\"/>\n"
                          "    <method name=\"Quit\"/>\n");
    xml += propertiesOf(MediaPlayer2::kRootInterface);
    xml += QStringLiteral("  </interface>\n");
    xml += QStringLiteral("  <interface name=\"%1\">\n").arg(MediaPlayer2::kPlayerInterface);
    // Unlike the properties, the methods are written out by hand, because their arguments have
    // names that methods() does not hold. The type attributes must agree with the signatures
    // there: SetPosition has "o" and "x" here and "ox" in the table.
    xml += QStringLiteral(
        "    <method name=\"Next\"/>\n"
        "    <method name=\"Previous\"/>\n"
        "    <method name=\"Pause\"/>\n"
        "    <method name=\"PlayPause\"/>\n"
        "    <method name=\"Stop\"/>\n"
        "    <method name=\"Play\"/>\n"
        "    <method name=\"Seek\">\n"
        "      <arg name=\"Offset\" type=\"x\" direction=\"in\"/>\n"
        "    </method>\n"
        "    <method name=\"SetPosition\">\n"
        "      <arg name=\"TrackId\" type=\"o\" direction=\"in\"/>\n"
        "      <arg name=\"Position\" type=\"x\" direction=\"in\"/>\n"
        "    </method>\n"
        "    <method name=\"OpenUri\">\n"
        "      <arg name=\"Uri\" type=\"s\" direction=\"in\"/>\n"
        "    </method>\n"
        "    <signal name=\"Seeked\">\n"
        "      <arg name=\"Position\" type=\"x\" direction=\"out\"/>\n"
        "    </signal>\n");
    xml += propertiesOf(MediaPlayer2::kPlayerInterface);
    xml += QStringLiteral("  </interface>\n");
    return xml;
}

// The whole introspection of the object: the standard interfaces first,
// then the two of the player.
QString documentXml()
{
    // Complete with document type and node element, because this text is the direct answer to an
    // Introspect call; nothing is wrapped around it afterwards.
    return QStringLiteral(
               "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
               "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
               "<node>\n"
               "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
               "    <method name=\"Introspect\">\n"
               "      <arg name=\"xml_data\" type=\"s\" direction=\"out\"/>\n"
               "    </method>\n"
               "  </interface>\n"
               "  <interface name=\"org.freedesktop.DBus.Peer\">\n"
               "    <method name=\"Ping\"/>\n"
               "    <method name=\"GetMachineId\">\n"
               "      <arg name=\"machine_uuid\" type=\"s\" direction=\"out\"/>\n"
               "    </method>\n"
               "  </interface>\n"
               "  <interface name=\"org.freedesktop.DBus.Properties\">\n"
               "    <method name=\"Get\">\n"
               "      <arg name=\"interface_name\" type=\"s\" direction=\"in\"/>\n"
               "      <arg name=\"property_name\" type=\"s\" direction=\"in\"/>\n"
               "      <arg name=\"value\" type=\"v\" direction=\"out\"/>\n"
               "    </method>\n"
               "    <method name=\"GetAll\">\n"
               "      <arg name=\"interface_name\" type=\"s\" direction=\"in\"/>\n"
               "      <arg name=\"properties\" type=\"a{sv}\" direction=\"out\"/>\n"
               "    </method>\n"
               "    <method name=\"Set\">\n"
               "      <arg name=\"interface_name\" type=\"s\" direction=\"in\"/>\n"
               "      <arg name=\"property_name\" type=\"s\" direction=\"in\"/>\n"
               "      <arg name=\"value\" type=\"v\" direction=\"in\"/>\n"
               "    </method>\n"
               "    <signal name=\"PropertiesChanged\">\n"
               "      <arg name=\"interface_name\" type=\"s\"/>\n"
               "      <arg name=\"changed_properties\" type=\"a{sv}\"/>\n"
               "      <arg name=\"invalidated_properties\" type=\"as\"/>\n"
               "    </signal>\n"
               "  </interface>\n")
        + interfacesXml() + QStringLiteral("</node>\n");
}

// An address OpenUri takes: a "file:" address of an absolute local path,
// or an address with a host of one of the advertised network schemes. What
// the path names (a file, a folder, nothing) is the handler's to find out
// and to answer.
bool isOpenable(const QUrl &uri)
{
    if (!uri.isValid() || uri.scheme().isEmpty())
        return false;
    // The list of schemes is in lower case, so the scheme is folded before the lookup.
    const QString scheme = uri.scheme().toLower();
    if (!MediaPlayer2::supportedUriSchemes().contains(scheme))
        return false;
    if (scheme == QLatin1StringView("file")) {
        const QString path = uri.toLocalFile();
        return !path.isEmpty() && uri.host().isEmpty() && QFileInfo(path).isAbsolute();
    }
    // A network scheme without a host, as in "http:/a.mp3", leads nowhere and is refused.
    return !uri.host().isEmpty();
}

// Gives the value only if it has exactly the type T. QVariant::value() alone would convert, so
// that the text "true" would pass as a boolean or an integer as a double; a client sending the
// wrong type gets an error instead.
template<typename T>
std::optional<T> argumentAs(const QVariant &argument)
{
    if (argument.metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return argument.value<T>();
}

} // namespace

// The one table of what can be read, set and announced: interface, name, D-Bus signature and
// whether Set is allowed. setValue() refuses names that are not in it. The signature only goes
// into the introspection and is not enforced, so the stored value must have the matching type by
// itself. A writable row also needs a branch in handleProperties(), or a Set would be answered as
// done without effect.
const QList<MediaPlayer2::Property> &MediaPlayer2::properties()
{
    using L = QLatin1StringView;
    static const QList<Property> list{
        {kRootInterface, L("CanQuit"), L("b"), false},
        {kRootInterface, L("Fullscreen"), L("b"), true},
        {kRootInterface, L("CanSetFullscreen"), L("b"), false},
        {kRootInterface, L("CanRaise"), L("b"), false},
        {kRootInterface, L("HasTrackList"), L("b"), false},
        {kRootInterface, L("Identity"), L("s"), false},
        {kRootInterface, L("DesktopEntry"), L("s"), false},
        {kRootInterface, L("SupportedUriSchemes"), L("as"), false},
        {kRootInterface, L("SupportedMimeTypes"), L("as"), false},
        {kPlayerInterface, L("PlaybackStatus"), L("s"), false},
        {kPlayerInterface, L("LoopStatus"), L("s"), true},
        {kPlayerInterface, L("Rate"), L("d"), true},
        {kPlayerInterface, L("Shuffle"), L("b"), true},
        {kPlayerInterface, L("Metadata"), L("a{sv}"), false},
        {kPlayerInterface, L("Volume"), L("d"), true},
        {kPlayerInterface, L("Position"), L("x"), false},
        {kPlayerInterface, L("MinimumRate"), L("d"), false},
        {kPlayerInterface, L("MaximumRate"), L("d"), false},
        {kPlayerInterface, L("CanGoNext"), L("b"), false},
        {kPlayerInterface, L("CanGoPrevious"), L("b"), false},
        {kPlayerInterface, L("CanPlay"), L("b"), false},
        {kPlayerInterface, L("CanPause"), L("b"), false},
        {kPlayerInterface, L("CanSeek"), L("b"), false},
        {kPlayerInterface, L("CanControl"), L("b"), false},
    };
    return list;
}

// Both the advertised property and the filter for OpenUri, so a scheme added here is also accepted
// there. Entries must be in lower case, as isOpenable() looks them up that way.
const QStringList &MediaPlayer2::supportedUriSchemes()
{
    static const QStringList list{QStringLiteral("ftp"),  QStringLiteral("file"), QStringLiteral("rtmp"),
                                  QStringLiteral("rtsp"), QStringLiteral("http"), QStringLiteral("https")};
    return list;
}

// Only advertised to clients. OpenUri looks at the form of an address and does not compare its
// content with this list.
const QStringList &MediaPlayer2::supportedMimeTypes()
{
    static const QStringList list = [] {
        static const char *const types[] = {
    "application/ogg", "application/x-ogg", "audio/ogg", "audio/vorbis", "audio/x-vorbis", "audio/x-vorbis+ogg",
    "video/ogg", "video/x-ogm", "video/x-ogm+ogg", "video/x-theora+ogg", "video/x-theora", "audio/x-speex",
    "audio/opus", "application/x-flac", "audio/flac", "audio/x-flac", "audio/x-ms-asf", "audio/x-ms-asx",
    "audio/x-ms-wax", "audio/x-ms-wma", "video/x-ms-asf", "video/x-ms-asf-plugin", "video/x-ms-asx", "video/x-ms-wm",
    "video/x-ms-wmv", "video/x-ms-wmx", "video/x-ms-wvx", "video/x-msvideo", "audio/x-pn-windows-acm", "video/divx",
    "video/msvideo", "video/vnd.divx", "video/avi", "video/x-avi", "application/vnd.rn-realmedia",
    "application/vnd.rn-realmedia-vbr", "audio/vnd.rn-realaudio", "audio/x-pn-realaudio",
    "audio/x-pn-realaudio-plugin", "audio/x-real-audio", "audio/x-realaudio", "video/vnd.rn-realvideo", "audio/mpeg",
    "audio/mpg", "audio/mp1", "audio/mp2", "audio/mp3", "audio/x-mp1", "audio/x-mp2", "audio/x-mp3", "audio/x-mpeg",
    "audio/x-mpg", "video/mp2t", "video/mpeg", "video/mpeg-system", "video/x-mpeg", "video/x-mpeg2",
    "video/x-mpeg-system", "application/mpeg4-iod", "application/mpeg4-muxcodetable", "application/x-extension-m4a",
    "application/x-extension-mp4", "audio/aac", "audio/m4a", "audio/mp4", "audio/x-m4a", "audio/x-aac", "video/mp4",
    "video/mp4v-es", "video/x-m4v", "application/x-quicktime-media-link", "application/x-quicktimeplayer",
    "video/quicktime", "application/x-matroska", "audio/x-matroska", "video/x-matroska", "video/webm", "audio/webm",
    "audio/3gpp", "audio/3gpp2", "audio/AMR", "audio/AMR-WB", "video/3gp", "video/3gpp", "video/3gpp2",
    "x-scheme-handler/mms", "x-scheme-handler/mmsh", "x-scheme-handler/rtsp", "x-scheme-handler/rtp",
    "x-scheme-handler/rtmp", "x-scheme-handler/icy", "x-scheme-handler/icyx", "application/x-cd-image",
    "x-content/video-vcd", "x-content/video-svcd", "x-content/video-dvd", "x-content/audio-cdda",
    "x-content/audio-player", "application/ram", "application/xspf+xml", "audio/mpegurl", "audio/x-mpegurl",
    "audio/scpls", "audio/x-scpls", "text/google-video-pointer", "text/x-google-video-pointer", "video/vnd.mpegurl",
    "application/vnd.apple.mpegurl", "application/vnd.ms-asf", "application/vnd.ms-wpl", "application/sdp",
    "audio/dv", "video/dv", "audio/x-aiff", "audio/x-pn-aiff", "video/x-anim", "video/x-nsv", "video/fli",
    "video/flv", "video/x-flc", "video/x-fli", "video/x-flv", "audio/wav", "audio/x-pn-au", "audio/x-pn-wav",
    "audio/x-wav", "audio/x-adpcm", "audio/ac3", "audio/eac3", "audio/vnd.dts", "audio/vnd.dts.hd",
    "audio/vnd.dolby.heaac.1", "audio/vnd.dolby.heaac.2", "audio/vnd.dolby.mlp", "audio/basic", "audio/midi",
    "audio/x-ape", "audio/x-gsm", "audio/x-musepack", "audio/x-tta", "audio/x-wavpack", "audio/x-shorten",
    "application/x-shockwave-flash", "application/x-flash-video", "misc/ultravox", "image/vnd.rn-realpix",
    "audio/x-it", "audio/x-mod", "audio/x-s3m", "audio/x-xm", "application/mxf"
        };
        QStringList list;
        for (const char *type : types)
            list << QString::fromLatin1(type);
        return list;
    }();
    return list;
}

// m_home is a bare QObject made here so that it belongs to the constructing thread; answerLater()
// uses it to find that thread again. The D-Bus types are registered before a value can be sent.
MediaPlayer2::MediaPlayer2(QObject *parent) : QDBusVirtualObject(parent), m_home(std::make_unique<QObject>())
{
    mpris::registerDBusTypes();
    // Fills m_values without the lock and without signals, as nothing else can see the object yet.
    // Each row of properties() needs a value here, since Get and GetAll send what the map holds.
    // The C++ type decides the type on the bus: 1.0 goes out as "d", and Position needs a
    // qlonglong to go out as the "x" the table declares.
    const auto set = [this](const char *name, const QVariant &value) { m_values.insert(QString::fromLatin1(name), value); };
    set("CanQuit", true);
    set("Fullscreen", false);
    set("CanSetFullscreen", true);
    set("CanRaise", true);
    set("HasTrackList", false);
    set("Identity", QStringLiteral("Sonarell"));
    set("DesktopEntry", QStringLiteral("sonarell"));
    set("SupportedUriSchemes", supportedUriSchemes());
    set("SupportedMimeTypes", supportedMimeTypes());
    set("PlaybackStatus", toBusText(MPRISPlaybackStatus::paused));
    set("LoopStatus", toBusText(MPRISLoopStatus::none));
    set("Rate", 1.0);
    set("Shuffle", false);
    set("Metadata", QVariant::fromValue(MPRISMetadata{QUrl(QStringLiteral("default"))}.toDictionary()));
    set("Volume", 1.0);
    set("Position", QVariant::fromValue(qlonglong(0)));
    set("MinimumRate", 1.0);
    set("MaximumRate", 1.0);
    set("CanGoNext", true);
    set("CanGoPrevious", true);
    set("CanPlay", true);
    set("CanPause", true);
    set("CanSeek", true);
    set("CanControl", true);
}

MediaPlayer2::~MediaPlayer2() = default;

// This connection serves only the signals; replies use the one that came with the call. m_lock
// does not cover it, so setting, clearing and signalling belong on one thread.
void MediaPlayer2::setConnection(const QDBusConnection &connection)
{
    m_connection = connection;
}

// Afterwards setValue() still stores values but tells nobody, and emitSeeked() does nothing.
void MediaPlayer2::clearConnection()
{
    m_connection.reset();
}

// Replaces the whole set of callbacks at once. A request already under way keeps the callbacks it
// copied before.
void MediaPlayer2::setEventHandler(MPRISEventHandler handler)
{
    const QMutexLocker locker(&m_lock);
    m_handler = std::move(handler);
}

// The copy lets the callbacks run without m_lock held. A callback that reports its result through
// setValue() takes that lock itself and would otherwise block.
MPRISEventHandler MediaPlayer2::handlerCopy() const
{
    const QMutexLocker locker(&m_lock);
    return m_handler;
}

// Returns a copy, so the caller needs no lock. A name without a stored value gives an invalid
// QVariant.
QVariant MediaPlayer2::storedValue(const QString &name) const
{
    const QMutexLocker locker(&m_lock);
    return m_values.value(name);
}

QVariant MediaPlayer2::value(QLatin1StringView name) const
{
    return storedValue(QString(name));
}

// Returns true only if the stored value changed; an unknown name and an equal value both give
// false. Setting Volume to 0.5 twice therefore sends one signal, not two.
bool MediaPlayer2::setValue(QLatin1StringView name, const QVariant &value, bool announce)
{
    const Property *property = findProperty(QString(), QString(name));
    if (!property)
        return false;
    {
        const QMutexLocker locker(&m_lock);
        QVariant &stored = m_values[QString(name)];
        // Compared with what is stored, not with what was last announced: a value first stored
        // with announce off and then set again with announce on sends nothing.
        if (stored == value)
            return false;
        stored = value;
    }
    // Outside the block above, so that m_lock is already released when the message is sent.
    if (announce && m_connection) {
        QDBusMessage signal =
            QDBusMessage::createSignal(QString(kPath), QString(kPropertiesInterface), QStringLiteral("PropertiesChanged"));
        mpris::Dictionary changed;
        changed.insert(QString(name), value);
        // The last argument lists properties that changed without their value being given. It
        // stays empty because the new value is always sent along.
        signal << QString(property->interface) << QVariant::fromValue(changed) << QStringList();
        m_connection->send(signal);
    }
    return true;
}

// Tells clients that playback jumped, in microseconds. It leaves the stored Position as it is, so
// a client that reads Position afterwards gets whatever setValue() stored last.
void MediaPlayer2::emitSeeked(microseconds position)
{
    if (!m_connection)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString(kPath), QString(kPlayerInterface), QStringLiteral("Seeked"));
    signal << qlonglong(position.count());
    m_connection->send(signal);
}

// Gives the inner part only, for Qt to build into its own document. Other paths get an empty text,
// so nothing is described below the player's object.
QString MediaPlayer2::introspect(const QString &path) const
{
    if (path != kPath)
        return {};
    return interfacesXml();
}

// With an empty interface the name alone decides, which setValue() uses. Calls from the bus must
// name the interface, and handleProperties() refuses an empty one.
const MediaPlayer2::Property *MediaPlayer2::findProperty(const QString &interface, const QString &name) const
{
    for (const Property &property : properties()) {
        if (property.name == name && (interface.isEmpty() || property.interface == interface))
            return &property;
    }
    return nullptr;
}

// The return value decides who answers: true means that a reply has been sent or will be sent by
// answerLater(), false hands the message to Qt. Returning true without a reply would leave the
// caller waiting until its timeout. The order of the checks matters, as the later ones rely on the
// standard interfaces having been sorted out.
bool MediaPlayer2::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QString interface = message.interface();
    if (interface == kPropertiesInterface)
        return handleProperties(message, connection);
    // A call may leave out the interface. Introspect must be caught here even then, or it would
    // fall through to Qt and get a different document.
    if (interface == kIntrospectableInterface || (interface.isEmpty() && message.member() == QLatin1StringView("Introspect"))) {
        // Answered here, so that the standard interfaces come first and carry
        // no annotations of the bus client.
        if (message.member() != QLatin1StringView("Introspect"))
            replyError(connection, message, kUnknownMethod);
        else if (!message.signature().isEmpty())
            replyError(connection, message, kInvalidArgs);
        else
            reply(connection, message.createReply(documentXml()), message);
        return true;
    }
    if (interface == kPeerInterface)
        return false; // answered by the bus client
    // Only names from methods() go on without an interface: "Next" is handled here, "Ping" is left
    // to Qt.
    if (interface.isEmpty() && !findMethod(interface, message.member()))
        return false; // the bus client's standard members, or its error
    // What remains names an interface. If it is neither of the player's two, the error speaks of
    // the interface and not of the method.
    if (!interface.isEmpty() && interface != kRootInterface && interface != kPlayerInterface) {
        replyError(connection, message, kUnknownInterface);
        return true;
    }
    handleCall(message, connection, interface);
    return true;
}

// Checks the call, then turns it into a function in "work" that answerLater() starts. The
// interface may be empty here, but only if handleMessage() has already found the member by its
// name.
void MediaPlayer2::handleCall(const QDBusMessage &message, const QDBusConnection &connection, const QString &interface)
{
    const QString member = message.member();
    const Method *method = findMethod(interface, member);
    if (!method) {
        replyError(connection, message, kUnknownMethod);
        return;
    }
    // Count and types of the arguments are settled by this single comparison; the branches below
    // read them without further checks.
    if (message.signature() != method->signature) {
        replyError(connection, message, kInvalidArgs);
        return;
    }
    const QVariantList arguments = message.arguments();
    const MPRISEventHandler h = handlerCopy();
    // Stays empty when there is nothing to run, either for Stop or because the handler has no such
    // callback. Both are answered as a success further down.
    std::function<QCoro::Task<>()> work;
    if (member == QLatin1StringView("Raise")) {
        work = h.raise;
    } else if (member == QLatin1StringView("Quit")) {
        work = h.quit;
    } else if (member == QLatin1StringView("Next")) {
        work = h.next;
    } else if (member == QLatin1StringView("Previous")) {
        work = h.previous;
    } else if (member == QLatin1StringView("Pause")) {
        work = h.pause;
    } else if (member == QLatin1StringView("PlayPause")) {
        work = h.playPause;
    } else if (member == QLatin1StringView("Play")) {
        work = h.play;
    } else if (member == QLatin1StringView("Stop")) {
        // Nothing: the player has no stopped state of its own.
    } else if (member == QLatin1StringView("Seek")) {
        // Tested before wrapping: a lambda around an empty callback would make "work" look filled,
        // and calling it would throw and turn into an error reply instead of an empty success.
        if (h.seek) {
            // The offset is signed and in microseconds, so -5000000 asks for five seconds back.
            const microseconds offset(arguments.at(0).toLongLong());
            // The callback and the offset are captured by value, because the function may run
            // after handleCall() has returned and its locals are gone.
            work = [seek = h.seek, offset] { return seek(offset); };
        }
    } else if (member == QLatin1StringView("SetPosition")) {
        if (h.setPosition) {
            const QString trackId = arguments.at(0).value<QDBusObjectPath>().path();
            QUrl uri = MPRISMetadata::uriFromTrackId(trackId);
            if (uri.isEmpty()) {
                // The digest id of a long address names the current item
                // when it is the current item's id.
                const auto metadata = storedValue(QStringLiteral("Metadata")).value<mpris::Dictionary>();
                // Such an id cannot be turned back into an address, so it is compared with the id
                // in the stored Metadata, and the address is taken from there on a match. Without
                // a match uri stays empty and is passed on so; the callback has to expect that.
                if (metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path() == trackId)
                    uri = QUrl(metadata.value(QStringLiteral("xesam:url")).toString(), QUrl::StrictMode);
            }
            const microseconds position(arguments.at(1).toLongLong());
            work = [setPosition = h.setPosition, uri, position] { return setPosition(uri, position); };
        }
    } else if (member == QLatin1StringView("OpenUri")) {
        const QString text = arguments.at(0).toString();
        // Comes before parsing, so an overlong text costs no more than this comparison.
        if (text.size() > platform::kMaximumAddressLength) {
            reply(connection,
                  message.createErrorReply(QString(kInvalidArgs),
                                           QStringLiteral("The address is longer than %1 characters.")
                                               .arg(platform::kMaximumAddressLength)),
                  message);
            return;
        }
        // Strict mode makes an address with forbidden characters invalid, which isOpenable() then
        // refuses. The default mode would quietly correct it, and the player would open something
        // other than what was given.
        const QUrl uri(text, QUrl::StrictMode);
        if (!isOpenable(uri)) {
            // What was given is shown as plain text, cut short.
            constexpr qsizetype kShown = 200;
            // Up to 200 characters are shown whole. A text of 500 becomes its first 197 and "...",
            // 200 in all.
            const QString shown = text.size() > kShown ? text.left(kShown - 3) + QStringLiteral("...") : text;
            QStringList network = supportedUriSchemes();
            // The message already mentions "file:" with its own condition, so only the network
            // schemes are listed.
            network.removeAll(QStringLiteral("file"));
            reply(connection,
                  message.createErrorReply(
                      QString(kInvalidArgs),
                      QStringLiteral("Not an address this player opens: \"%1\" (it opens a file: address of an "
                                     "absolute path, or an address with a host of %2).")
                          .arg(shown, network.join(QStringLiteral(", ")))),
                  message);
            return;
        }
        if (h.openUri)
            work = [openUri = h.openUri, uri] { return openUri(uri); };
    }
    // An empty reply, not an error: the request was valid, there is just nothing to do for it.
    if (!work) {
        reply(connection, message.createReply(), message);
        return;
    }
    answerLater(message, connection, std::move(work));
}

// Serves Get, GetAll and Set. As in handleMessage(), true means answered and false leaves the
// message to Qt, which happens for any other member. The signature is checked first in each
// branch, since the arguments are then read by position.
bool MediaPlayer2::handleProperties(const QDBusMessage &message, const QDBusConnection &connection)
{
    const QString member = message.member();
    const QVariantList arguments = message.arguments();
    if (member == QLatin1StringView("Get")) {
        if (message.signature() != QLatin1StringView("ss")) {
            replyError(connection, message, kInvalidArgs);
            return true;
        }
        const Property *property = findProperty(arguments.at(0).toString(), arguments.at(1).toString());
        // findProperty() would accept an empty interface and go by the name alone; Get insists on
        // a named one.
        if (!property || arguments.at(0).toString().isEmpty()) {
            replyError(connection, message, kUnknownProperty);
            return true;
        }
        // QDBusVariant wraps the value so that the reply has the type "v" which Get promises, and
        // not the bare type of the value.
        QDBusMessage answer =
            message.createReply(QVariant::fromValue(QDBusVariant(storedValue(QString(property->name)))));
        reply(connection, answer, message);
        return true;
    }
    if (member == QLatin1StringView("GetAll")) {
        if (message.signature() != QLatin1StringView("s")) {
            replyError(connection, message, kInvalidArgs);
            return true;
        }
        const QString interface = arguments.at(0).toString();
        mpris::Dictionary all;
        {
            // One lock over the whole loop gives a snapshot of a single moment. Calling
            // storedValue() for each name could mix values from before and after a change.
            const QMutexLocker locker(&m_lock);
            for (const Property &property : properties()) {
                if (property.interface == interface)
                    all.insert(QString(property.name), m_values.value(QString(property.name)));
            }
        }
        // An interface without properties here gives an empty dictionary rather than an error.
        reply(connection, message.createReply(QVariant::fromValue(all)), message);
        return true;
    }
    if (member == QLatin1StringView("Set")) {
        if (message.signature() != QLatin1StringView("ssv")) {
            replyError(connection, message, kInvalidArgs);
            return true;
        }
        const QString interface = arguments.at(0).toString();
        // An empty interface is treated like an unknown property, the same outcome as in Get.
        const Property *property = interface.isEmpty() ? nullptr : findProperty(interface, arguments.at(1).toString());
        if (!property) {
            replyError(connection, message, kUnknownProperty);
            return true;
        }
        // Comes before the value is looked at, so a read-only property gives this error whatever
        // the client sent.
        if (!property->writable) {
            replyError(connection, message, kPropertyReadOnly);
            return true;
        }
        const QVariant value = arguments.at(2).value<QDBusVariant>().variant();
        const MPRISEventHandler h = handlerCopy();
        // As in handleCall(), it stays empty if the handler has no callback. "valid" is kept apart
        // from it, so that a bad value is reported even when nobody would receive it.
        std::function<QCoro::Task<>()> work;
        bool valid = true;
        if (property->name == QLatin1StringView("LoopStatus")) {
            const std::optional<QString> text = argumentAs<QString>(value);
            // Two ways to fail end in the same nullopt: a value that is not text, and a text that
            // names no known loop status.
            const std::optional<MPRISLoopStatus> status = text ? loopStatusFromBusText(*text) : std::nullopt;
            valid = status.has_value();
            if (valid && h.loopStatus)
                work = [loopStatus = h.loopStatus, status = *status] { return loopStatus(status); };
        } else if (property->name == QLatin1StringView("Rate") || property->name == QLatin1StringView("Volume")) {
            const std::optional<double> number = argumentAs<double>(value);
            // NaN and infinity are refused here. The range is not checked, so a Volume of 2.0 or
            // -1.0 reaches the callback as it is.
            valid = number && std::isfinite(*number);
            // Refers into h, which lives until this function ends; the lambda below copies the
            // callback, so it can run later.
            const auto &callback = property->name == QLatin1StringView("Rate") ? h.rate : h.volume;
            if (valid && callback)
                work = [callback, number = *number] { return callback(number); };
        } else if (property->name == QLatin1StringView("Shuffle") || property->name == QLatin1StringView("Fullscreen")) {
            const std::optional<bool> flag = argumentAs<bool>(value);
            valid = flag.has_value();
            const auto &callback = property->name == QLatin1StringView("Shuffle") ? h.shuffle : h.fullscreen;
            if (valid && callback)
                work = [callback, flag = *flag] { return callback(flag); };
        }
        if (!valid) {
            replyError(connection, message, kInvalidArgs);
            return true;
        }
        // Success without a callback leaves the stored value as it was. Set never writes m_values
        // itself: the new value becomes visible once the application reports it through
        // setValue().
        if (!work) {
            reply(connection, message.createReply(), message);
            return true;
        }
        answerLater(message, connection, std::move(work));
        return true;
    }
    return false; // the bus client answers anything else
}

// Runs the work on the thread of m_home and replies when it has finished, so the caller learns
// whether the request succeeded and the bus is not held up meanwhile.
void MediaPlayer2::answerLater(const QDBusMessage &message, const QDBusConnection &connection,
                               std::function<QCoro::Task<>()> work)
{
    // A coroutine without captures, with all it needs passed by value. Parameters are copied into
    // the coroutine's own frame, while captures would stay in this lambda object, which is gone
    // once answerLater() returns. It uses nothing of the player object, and holding "work" keeps
    // the callbacks alive while the task is suspended.
    auto run = [](QDBusMessage call, QDBusConnection connection, std::function<QCoro::Task<>()> work) -> QCoro::Task<> {
        bool failed = false;
        QString reason;
        // Whatever the callback throws is caught here, so the client gets an error reply instead
        // of waiting for an answer. An exception that is not a std::exception gives a failure
        // without a reason.
        try {
            co_await work();
        } catch (const std::exception &error) {
            failed = true;
            reason = QString::fromUtf8(error.what());
        } catch (...) {
            failed = true;
        }
        // A burst of requests (skipping through covered tracks) leaves
        // memory the allocator keeps free: given back once they stop.
        platform::FreedMemoryRelease::releaseAfterQuiet();
        if (!failed) {
            reply(connection, call.createReply(), call);
            co_return;
        }
        QString request = call.member();
        // For a Set the member alone would say little, so the property name, the second argument,
        // is added: a throwing volume callback gives "Set Volume failed: " and its reason.
        if (call.interface() == kPropertiesInterface && call.arguments().size() > 1)
            request = QStringLiteral("Set %1").arg(call.arguments().at(1).toString());
        QString text = QStringLiteral("%1 failed").arg(request);
        if (!reason.isEmpty())
            text += QStringLiteral(": ") + reason;
        constexpr qsizetype kLimit = 200;
        // The reason may be of any length. Text over 200 characters is cut to 197 and "...", for
        // the log and the reply alike.
        if (text.size() > kLimit)
            text = text.left(kLimit - 3) + QStringLiteral("...");
        qCWarning(lcMpris).noquote() << "MPRIS:" << text;
        reply(connection, call.createErrorReply(QString(kFailed), text), call);
    };
    // On the thread that made the object, whichever thread answers the bus.
    if (QThread::currentThread() == m_home->thread()) {
        platform::runDetached(run(message, connection, std::move(work)), QStringLiteral("MPRIS: %1").arg(message.member()));
        return;
    }
    // Queued, so the thread that handles the bus does not wait. m_home as the context also ties
    // the call to the object: if the player is destroyed first, Qt drops the call and the work is
    // never started.
    QMetaObject::invokeMethod(
        m_home.get(),
        [run, message, connection, work = std::move(work)]() mutable {
            platform::runDetached(run(message, connection, std::move(work)),
                                  QStringLiteral("MPRIS: %1").arg(message.member()));
        },
        Qt::QueuedConnection);
}

// A caller may mark its call as needing no reply; then nothing is sent, errors included.
void MediaPlayer2::reply(const QDBusConnection &connection, const QDBusMessage &reply, const QDBusMessage &call)
{
    if (call.isReplyRequired())
        connection.send(reply);
}

// For errors whose name says enough; those that need an explanation build their reply with a text
// themselves.
void MediaPlayer2::replyError(const QDBusConnection &connection, const QDBusMessage &call, const QString &name)
{
    reply(connection, call.createErrorReply(name, QString()), call);
}
