/*
 * Turns tag operations on one file into frames for the helper process, and the replies into values
 * or exceptions. The constructor starts the process if needed and posts an open under a new
 * handle. An operation then builds a request with that handle and awaits call(), which refuses
 * disposed or unstarted writers, sends the frame and passes the reply's status through checked().
 * What remains is the payload, decoded field by field in the order it was sent and closed by
 * requireEnd(). The handle and generation fixed at construction tie the writer to a single
 * process.
 */
#include "tags/tag_writer.h"

#include "tags/helper_protocol.h"
#include "tags/running_saves.h"
#include "tags/tag_helper.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

namespace tags {
namespace {

Q_LOGGING_CATEGORY(lcWriter, "sonarell.tags.writer", QtInfoMsg)

using helper::Decoder;
using helper::Encoder;
using helper::Op;
using helper::Status;

std::string utf8(const QString &text) { return text.toStdString(); }
QString text(const std::string &utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }
// File names take the encoding the file system calls expect, which need not be UTF-8, so paths go
// through here and tag texts through utf8().
std::string nativePath(const QString &path) { return QFile::encodeName(path).toStdString(); }

// Starts every frame with the operation byte and the file handle; callers append the operation's
// own fields after them.
Encoder request(Op op, std::uint32_t handle)
{
    Encoder e;
    e.u8(std::uint8_t(op)).u32(handle);
    return e;
}

// Turns a reply's status into the writer's exception; returns the rest.
std::string checked(const TagHelper::Reply &reply)
{
    // There is no default case: a status number outside the enum falls through to the throw at the
    // end.
    switch (Status(reply.status)) {
    case Status::Ok:
        return reply.payload;
    case Status::InvalidFile:
    case Status::Unreadable: // not sent to a writer; an open failure all the same
        throw InvalidFileException();
    case Status::SaveFailed:
        throw SaveException(text(Decoder(reply.payload).bytes()));
    case Status::ReadOnly:
        throw ReadOnlyFileException(text(Decoder(reply.payload).bytes()));
    case Status::DiskFull:
        throw DiskFullException(text(Decoder(reply.payload).bytes()));
    case Status::Changed:
        throw FileChangedException(text(Decoder(reply.payload).bytes()));
    case Status::UnreadTags:
        throw UnreadTagsException(text(Decoder(reply.payload).bytes()));
    case Status::UnknownLength:
        throw UnknownAudioLengthException(text(Decoder(reply.payload).bytes()));
    case Status::CoverRefused:
        throw SetCoverException();
    case Status::CoverNotRemoved:
        throw RemoveCoverException();
    case Status::PropertyRefused:
        throw PropertyRefusedException(text(Decoder(reply.payload).bytes()));
    case Status::IoError:
        throw TagWriterIoException(Decoder(reply.payload).bytes());
    case Status::BadRequest:
        throw TagWriterIoException("the tag helper refused the request: " + Decoder(reply.payload).bytes());
    }
    throw TagWriterIoException("the tag helper sent an unknown status");
}

// Called after the last read: a payload that ran short and one with bytes left over both fail, so
// no partly decoded value is returned.
void requireEnd(const Decoder &in)
{
    if (!in.ok() || !in.atEnd())
        throw TagWriterIoException("the tag helper sent a malformed reply");
}

} // namespace

TagWriter::TagWriter(const QString &path) : TagWriter(path, TagHelper::create()) {}

TagWriter::TagWriter(const QString &path, std::shared_ptr<TagHelper> helper,
                     std::optional<std::chrono::milliseconds> timeout)
    : m_path(QDir::cleanPath(path)), m_helper(std::move(helper)), m_timeout(timeout)
{
    try {
        m_generation = m_helper->ensureStarted();
        // Writers sharing a helper get different handles, which keeps their open files apart.
        m_handle = m_helper->newHandle();
        // Its answer reaches every later operation: the helper answers them
        // with InvalidFile when the open failed.
        m_helper->post(request(Op::Open, m_handle).bytes(nativePath(m_path)).finish(), m_generation, m_timeout);
    } catch (const TagHelperError &) {
        // Kept instead of thrown, so construction succeeds and call() reports the failure on each
        // operation.
        m_startError = std::current_exception();
    }
}

TagWriter::~TagWriter()
{
    // Posts a close only if dispose() has not sent one and the process that opened the file still
    // runs; in a newer generation this handle would mean nothing.
    if (!m_disposed && !m_startError && m_helper->isRunning() && m_helper->generation() == m_generation)
        m_helper->post(request(Op::Close, m_handle).finish(), m_generation);
}

QCoro::Task<std::string> TagWriter::call(Encoder request, bool checkDisposed)
{
    co_return co_await call(std::move(request), checkDisposed, m_timeout);
}

QCoro::Task<std::string> TagWriter::call(Encoder request, bool checkDisposed,
                                         std::optional<std::chrono::milliseconds> timeout)
{
    // Checked before the start error, so a disposed writer reports DisposedException even if its
    // helper never started.
    if (checkDisposed && m_disposed)
        throw DisposedException();
    if (m_startError) {
        try {
            std::rethrow_exception(m_startError);
        } catch (const std::exception &e) {
            throw TagWriterIoException(e.what());
        }
    }
    // The local copy keeps the helper alive while this coroutine is suspended; no member is used
    // after the wait.
    auto helper = m_helper;
    TagHelper::Reply reply;
    try {
        reply = co_await helper->request(request.finish(), m_generation, timeout);
    } catch (const TagHelperError &e) {
        // m_generation is never renewed, so once the process is gone later calls end here too,
        // even if another writer has started a new one.
        throw TagWriterIoException(e.what());
    }
    co_return checked(reply);
}

QCoro::Task<PropertyMap> TagWriter::getProperties()
{
    const auto payload = co_await call(request(Op::GetProperties, m_handle));
    Decoder in(payload);
    PropertyMap map;
    const auto count = in.u32();
    // Testing ok() bounds the loop: a count of 1000 over a payload holding two entries stops at
    // the first failed read, and requireEnd() then rejects it.
    for (std::uint32_t i = 0; i < count && in.ok(); ++i) {
        const QString key = text(in.bytes());
        QStringList values;
        for (const auto &v : in.list())
            values.append(text(v));
        if (!key.isEmpty() && !values.isEmpty())
            map.insert(key, values);
    }
    requireEnd(in);
    co_return map;
}

QCoro::Task<> TagWriter::setProperty(QString key, QStringList values)
{
    helper::StringList list;
    for (const auto &v : values)
        list.push_back(utf8(v));
    co_await call(request(Op::SetProperty, m_handle).bytes(utf8(key)).list(list));
}

QCoro::Task<> TagWriter::removeProperty(QString key)
{
    co_await call(request(Op::RemoveProperty, m_handle).bytes(utf8(key)));
}

QCoro::Task<std::optional<CoverData>> TagWriter::getCover()
{
    const auto payload = co_await call(request(Op::GetCover, m_handle));
    Decoder in(payload);
    std::optional<CoverData> cover;
    // A zero byte means no picture, and nothing may follow it.
    if (in.u8()) {
        const auto p = in.picture();
        cover = CoverData{QByteArray(p.data.data(), qsizetype(p.data.size())), text(p.mimeType), text(p.description),
                          text(p.pictureType)};
    }
    requireEnd(in);
    co_return cover;
}

QCoro::Task<> TagWriter::setCover(CoverData cover)
{
    helper::Picture p{cover.data.toStdString(), utf8(cover.mimeType), utf8(cover.description), utf8(cover.pictureType)};
    co_await call(request(Op::SetCover, m_handle).picture(p));
}

QCoro::Task<bool> TagWriter::saveCover(QString path)
{
    // The target path is resolved by the helper process, so it is cleaned and encoded like the
    // audio file's own.
    const auto payload = co_await call(request(Op::SaveCover, m_handle).bytes(nativePath(QDir::cleanPath(path))));
    Decoder in(payload);
    const bool written = in.u8() != 0;
    requireEnd(in);
    co_return written;
}

QCoro::Task<> TagWriter::removeCover()
{
    co_await call(request(Op::RemoveCover, m_handle));
}

QCoro::Task<> TagWriter::save()
{
    // Both objects live in the coroutine frame and so span the whole wait for the reply.
    const RunningSaves::Scope running;
    RunningSaves::Note note(m_path);
    // Never cut short by a time-out: a big file takes its time to copy.
    std::string payload;
    // The catch goes by type, so IoError and BadRequest replies, which checked() throws as the
    // same exception, keep the note as well.
    try {
        payload = co_await call(request(Op::Save, m_handle), true, std::nullopt);
    } catch (const TagWriterIoException &) {
        // The helper stopped: its copy may be left; the next start removes it.
        note.keep();
        throw;
    }
    Decoder in(payload);
    QStringList dropped;
    for (const auto &frame : in.list())
        dropped.append(text(frame));
    requireEnd(in);
    if (dropped.isEmpty())
        qCInfo(lcWriter).noquote() << "TagWriter: saved" << m_path;
    else
        qCInfo(lcWriter).noquote() << "TagWriter: saved" << m_path
                                   << "as ID3v2.4, dropping the frames it has no place for:"
                                   << dropped.join(QStringLiteral(", "));
}

QCoro::Task<SaveCheck> TagWriter::checkSave()
{
    const auto payload = co_await call(request(Op::CheckSave, m_handle));
    Decoder in(payload);
    const auto scope = helper::SaveScope(in.u8());
    SaveCheck check;
    check.reason = text(in.bytes());
    requireEnd(in);
    // Only partial refusals arrive here; when every save would be refused, the reply's status has
    // already made call() throw.
    check.refused = scope == helper::SaveScope::Tags  ? SaveCheck::Refused::Tags
        : scope == helper::SaveScope::Cover           ? SaveCheck::Refused::Cover
                                                      : SaveCheck::Refused::None;
    co_return check;
}

QCoro::Task<> TagWriter::dispose()
{
    if (m_disposed)
        throw DisposedException();
    // Set before the wait, so an operation begun while the close is under way is refused and the
    // destructor sends no second close. call() must then skip its disposed check, hence the false.
    m_disposed = true;
    co_await call(request(Op::Close, m_handle), false);
}

} // namespace tags
